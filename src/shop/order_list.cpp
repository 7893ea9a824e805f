// SPDX-License-Identifier: MIT
#include "shop/order_list.h"

namespace kavri {

bool parseOrderList(const EncodedRows<ListRow>& rows, int64_t untilYear,
                    const std::function<void(const ListedOrder&)>& inRange) {
    bool stop = false;
    rows.forEach([&](const ListRow& row) {
        const auto date = parseOrderDate(row.date);
        if (!date) return;
        // The cut-off is 00:00 on 1 January of the start year, so the year alone decides.
        if (date->year < untilYear) {
            stop = true;
            return;
        }
        inRange({row.nr, row.date});
    });
    return stop;
}

}  // namespace kavri
