// SPDX-License-Identifier: MIT
// The orders' detail pages turned into CSV records.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "export/csv_writer.h"
#include "shop/page_worker.h"
#include "shop/session.h"

namespace kavri {

// An order as the list shows it.
struct ListedOrder {
    std::string nr;
    std::string date;  // DD.MM.YY
};

// The records of an order from the cells of its article rows (kArticleCells to a row); in the mode
// "offen" without the fully delivered ones. Nothing when they would take more than `limit` bytes of
// CSV.
[[nodiscard]] std::optional<std::vector<CsvRecord>> orderRecords(
    const std::vector<std::string>& articleCells, const ListedOrder& order, std::string_view listType,
    std::size_t limit = std::numeric_limits<std::size_t>::max());

// Announces each order, asks the shop for its detail page and appends its records to `csvFile`, in
// the order given. The worker reads one order's page while the next one's is being fetched. A page
// that cannot be fetched is skipped in silence; one that the worker refuses, or whose records would
// be too large, is named in one line.
void fetchOrderDetails(Session& client, PageWorker& worker, CsvWriter& csvFile, const LineSink& lines,
                       std::string_view listType, const std::vector<ListedOrder>& orders);

}  // namespace kavri
