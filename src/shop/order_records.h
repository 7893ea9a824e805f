// SPDX-License-Identifier: MIT
// An order's records: the article rows of its detail page turned into CSV records, and where they go.
#pragma once

#include <cstddef>
#include <functional>

#include "record/record.h"
#include "rows/page_rows.h"
#include "shop/order_list.h"

namespace kavri {

// Where the crawl's records go, one at a time; their fields lie in the page's rows, and live only
// for the call.
using RecordSink = std::function<void(const Record&)>;

// Hands each record of an order, built from the article rows of its detail page, to `each` in
// order; with `openOnly` (the mode "offen"), not the fully delivered ones. Together the records
// take at most `limit` bytes in the file: where they would take more, none is handed on, and the
// result is false.
[[nodiscard]] bool orderRecords(const EncodedRows<ArticleRow>& rows, const ListedOrder& order, bool openOnly,
                                std::size_t limit, const RecordSink& each);

}  // namespace kavri
