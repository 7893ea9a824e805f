// SPDX-License-Identifier: MIT
#include "shop/order_details.h"

#include "shop/record_rules.h"

namespace kavri {

// Builds one record per article row and passes it to `each` in row order; the total comes from the
// ordered quantity and the number extracted from the price.
void orderRecords(const EncodedRows<ArticleRow>& rows, const ListedOrder& order, bool openOnly,
                  const RecordSink& each) {
    rows.forEach([&](const ArticleRow& row) {
        // Equal values count as delivered: 3 of 3 is dropped, 2 of 3 stays.
        if (openOnly && quantityValue(row.delivered) >= quantityValue(row.ordered)) return;
        const std::string_view preis = extractNumber(row.price);
        const std::string gesamtwert = calculateTotal(row.ordered, preis);
        each({order.nr, order.date, row.articleNr, row.description, row.colour, row.size, row.ordered, row.open,
              row.delivered, row.invoiced, row.cancelled, preis, gesamtwert});
    });
}

}  // namespace kavri
