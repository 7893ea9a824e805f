// SPDX-License-Identifier: MIT
// The crawl of the shop's order list, newest orders first, back to the start year.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/date.h"
#include "export/csv_writer.h"
#include "shop/order_details.h"
#include "shop/page_worker.h"
#include "shop/session.h"

namespace kavri {

inline constexpr int kOrderListPages = 20;

// A strict "DD.MM.YY": two-digit day and month, a day that exists in that month, and YY as 19YY
// for 69 to 99, else 20YY.
[[nodiscard]] std::optional<Date> parseOrderDate(std::string_view text);

struct OrderListPage {
    bool stop = false;                 // an order before 1 January of the start year stands on the page
    std::vector<ListedOrder> inRange;  // in document order
};

// What the order rows of one list page (kListRowCells to a row: number and date) mean for the
// crawl. Rows without a valid date are left out.
[[nodiscard]] OrderListPage parseOrderList(const std::vector<std::string>& rowCells, int64_t untilYear);

// Walks list pages 0 to 19 and exports every order in range, until a page shows an older order.
// When the last page still lists orders in range and none older, a line says that the list was cut
// off there.
void fetchOrders(Session& client, PageWorker& worker, CsvWriter& csvFile, const LineSink& lines, int64_t untilYear,
                 std::string_view listType);

}  // namespace kavri
