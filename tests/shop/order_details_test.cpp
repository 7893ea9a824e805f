// SPDX-License-Identifier: MIT
#include "shop/order_details.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/csv_record.h"

namespace kavri {
namespace {

using ::testing::ElementsAre;

// With the defaults, 2 ordered and 0 delivered, the row is still open.
ArticleRow row(std::string_view article, std::string_view ordered = "2", std::string_view delivered = "0") {
    return {article, "Rad", "rot", "M", ordered, "1", delivered, "0", "0", "10,00 EUR"};
}

// The records of order 4711 made from `rows`, as a detail page's reader gives them; with
// `openOnly` as in the mode "offen".
std::vector<test::CsvRecord> records(const std::vector<ArticleRow>& rows, bool openOnly = false) {
    RowEncoder encoder(1 << 20);
    // A row that the encoder does not take fails the test here, instead of merely being absent
    // from the records.
    for (const ArticleRow& article : rows) EXPECT_TRUE(encoder.add(article));
    const std::string payload = encoder.take();
    std::vector<test::CsvRecord> found;
    // The fields are copied in the callback, so the records returned do not depend on `payload`,
    // which ends with this function.
    orderRecords(EncodedRows<ArticleRow>::check(payload).value(), {"4711", "05.01.25"}, openOnly,
                 [&](const CsvFields& record) { found.push_back(test::ownedRecord(record)); });
    return found;
}

TEST(OrderDetails, BuildsTheRecordFromTheOrderAndTheRow) {
    // The total is 3 times 12,50, so 37,50. The price loses its currency, while the name keeps its
    // no-break space. The price literal is split because the E of EUR would otherwise be read as
    // part of the hex escape.
    const auto found = records({{"A-1", "Rennrad \"Blitz\"; 28\xC2\xA0Zoll", "rot", "56 cm", "3", "1", "2", "2", "0",
                                 "12,50\xC2\xA0"
                                 "EUR"},
                                {"B", "", "", "", "1", "", "0", "", "", "\xE2\x82\xAC 9,99"}});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_THAT(found[0], ElementsAre("4711", "05.01.25", "A-1", "Rennrad \"Blitz\"; 28\xC2\xA0Zoll", "rot", "56 cm",
                                      "3", "1", "2", "2", "0", "12,50", "37,50"));
    // The currency sign may also stand in front; 1 times 9,99 leaves the total equal to the price.
    EXPECT_EQ(found[1][11], "9,99");
    EXPECT_EQ(found[1][12], "9,99");
}

TEST(OrderDetails, InModeOffenSkipsFullyDeliveredRows) {
    // Open means fewer delivered than ordered: 3 of 5, and also -2 against -1. Equal, higher and
    // empty amounts are left out, as are those with a unit, although 3 is less than 5.
    const std::vector<ArticleRow> rows = {row("done", "5", "5"), row("open", "5", "3"), row("units", "5 Stk", "3 Stk"),
                                          row("empty", "", ""),  row("over", "5", "7"), row("negative", "-1", "-2")};
    std::vector<std::string> open;
    for (const test::CsvRecord& record : records(rows, true)) open.push_back(record[2]);
    EXPECT_THAT(open, ElementsAre("open", "negative"));
    EXPECT_EQ(records(rows, false).size(), 6u);
}

}  // namespace
}  // namespace kavri
