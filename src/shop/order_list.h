// SPDX-License-Identifier: MIT
// The shop's order list: which orders a list page names, and which of them lie in range.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/date.h"
#include "rows/page_rows.h"

namespace kavri {

inline constexpr int kOrderListPages = 20;

// An order as the list shows it. The texts lie in the list page's rows, which outlive it.
struct ListedOrder {
    std::string_view nr;
    std::string_view date;  // DD.MM.YY
};

// What one list page says to the crawl: the orders dated on or after 1 January of the start year,
// in document order, and whether an older one stands on it, which ends the crawl.
struct OrderListPage {
    std::vector<ListedOrder> inRange;
    bool olderSeen = false;
};

// Reads the order rows of one list page for the start year `untilYear`; rows without a valid date
// are left out. The orders are views of `rows`.
[[nodiscard]] OrderListPage parseOrderList(const EncodedRows<ListRow>& rows, int64_t untilYear);

}  // namespace kavri
