// SPDX-License-Identifier: MIT
#include "shop/order_records.h"

#include "common/line_total.h"
#include "record/csv_fields.h"
#include "shop/record_rules.h"

namespace kavri {

namespace {

template <typename Each>
void forEachRecord(const EncodedRows<ArticleRow>& rows, const ListedOrder& order, bool openOnly, Each&& each) {
    rows.forEach([&](const ArticleRow& row) {
        if (openOnly && quantityValue(row.delivered) >= quantityValue(row.ordered)) return;
        const std::string_view preis = extractNumber(row.price);
        const std::string gesamtwert = calculateTotal(row.ordered, preis);
        each(Record{order.nr, order.date, row.articleNr, row.description, row.colour, row.size, row.ordered, row.open,
                    row.delivered, row.invoiced, row.cancelled, preis, gesamtwert});
    });
}

}  // namespace

bool orderRecords(const EncodedRows<ArticleRow>& rows, const ListedOrder& order, bool openOnly, std::size_t limit,
                  const RecordSink& each) {
    // The number and date from the list go into every record, so an order's records can take far
    // more in the file than its page's rows. They are counted before any is handed on, since what
    // the writers have taken they cannot give back: each record is built once for the count and
    // once for the writers.
    std::size_t bytes = 0;
    forEachRecord(rows, order, openOnly, [&](const Record& record) {
        if (bytes <= limit) bytes += csvRecordSize(record);
    });
    if (bytes > limit) return false;
    forEachRecord(rows, order, openOnly, each);
    return true;
}

}  // namespace kavri
