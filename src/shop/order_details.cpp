// SPDX-License-Identifier: MIT
#include "shop/order_details.h"

#include "pages/cell_text.h"

namespace kavri {

void orderRecords(const EncodedRows<ArticleRow>& rows, const ListedOrder& order, bool openOnly,
                  const RecordSink& each) {
    rows.forEach([&](const ArticleRow& row) {
        if (openOnly && quantityValue(row.delivered) >= quantityValue(row.ordered)) return;
        std::string preis = extractNumber(row.price);
        std::string gesamtwert = calculateTotal(row.ordered, preis);
        each({std::string(order.nr), std::string(order.date), std::string(row.articleNr), std::string(row.description),
              std::string(row.colour), std::string(row.size), std::string(row.ordered), std::string(row.open),
              std::string(row.delivered), std::string(row.invoiced), std::string(row.cancelled), std::move(preis),
              std::move(gesamtwert)});
    });
}

}  // namespace kavri
