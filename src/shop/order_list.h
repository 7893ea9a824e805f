// SPDX-License-Identifier: MIT
// The shop's order list: which orders a list page names, and which of them lie in range.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "common/date.h"
#include "rows/page_rows.h"

namespace kavri {

inline constexpr int kOrderListPages = 20;

// An order as the list shows it. The texts lie in the list page's rows, which outlive it.
struct ListedOrder {
    std::string_view nr;
    std::string_view date;  // DD.MM.YY
};

// What the order rows of one list page mean for the crawl: each order dated on or after 1 January
// of `untilYear` goes to `inRange`, in document order; rows without a valid date are left out.
// True when an older order stands on the page, which ends the crawl.
[[nodiscard]] bool parseOrderList(const EncodedRows<ListRow>& rows, int64_t untilYear,
                                  const std::function<void(const ListedOrder&)>& inRange);

}  // namespace kavri
