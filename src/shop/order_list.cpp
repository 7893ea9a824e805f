// SPDX-License-Identifier: MIT
#include "shop/order_list.h"

namespace kavri {

OrderListPage parseOrderList(const EncodedRows<ListRow>& rows, int64_t untilYear) {
    OrderListPage page;
    rows.forEach([&](const ListRow& row) {
        const auto date = parseOrderDate(row.date);
        if (!date) return;
        // The cut-off is 00:00 on 1 January of the start year, so the year alone decides.
        if (date->year < untilYear) {
            page.olderSeen = true;
            return;
        }
        page.inRange.push_back({row.nr, row.date});
    });
    return page;
}

}  // namespace kavri
