// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the export's reading of a page's rows, as a worker gone wrong might send
// them: nothing may crash, rows that pass the check must encode back to the same bytes, the
// records made of article rows keep to the record's form, and the table's sums take any of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/line_total.h"
#include "record/csv_fields.h"
#include "rows/page_rows.h"
#include "shop/order_records.h"
#include "shop/record_rules.h"
#include "table/order_sums.h"

namespace {

template <typename Row>
void roundTrip(std::string_view payload) {
    const auto rows = kavri::EncodedRows<Row>::check(payload);
    if (!rows) return;
    kavri::RowEncoder encoder(payload.size());
    rows->forEach([&](const Row& row) {
        if (!encoder.add(row)) std::abort();
    });
    if (encoder.take() != payload) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    roundTrip<kavri::ListRow>(payload);
    roundTrip<kavri::ArticleRow>(payload);
    if (const auto rows = kavri::EncodedRows<kavri::ArticleRow>::check(payload)) {
        for (const bool openOnly : {false, true}) {
            std::size_t written = 0;
            kavri::OrderSums sums;
            const bool within = kavri::orderRecords(*rows, {"4711", "02.01.26"}, openOnly, payload.size(),
                                                    [&](const kavri::Record& record) {
                                                        if (record[0] != "4711") std::abort();
                                                        written += kavri::csvRecordSize(record);
                                                        sums.add(record);
                                                    });
            if (written > payload.size() || (!within && written != 0)) std::abort();
            if (sums.withoutValue > sums.positions) std::abort();
        }
    }
    const std::size_t half = payload.size() / 2;
    (void)kavri::calculateTotal(payload.substr(0, half), kavri::extractNumber(payload.substr(half)));
    (void)kavri::quantityValue(payload);
    return 0;
}
