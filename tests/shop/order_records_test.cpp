// SPDX-License-Identifier: MIT
#include "shop/order_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/csv_record.h"

namespace kavri {
namespace {

using ::testing::ElementsAre;

// Checks how an order's article rows become records of the written file. Rows made by row() are
// encoded, checked and passed through orderRecords() by records(), which collects what the
// callback receives. The tests then compare the records' fields, which rows count as open, and the
// limit on the bytes the records take in the file.
ArticleRow row(std::string_view article, std::string_view ordered = "2", std::string_view delivered = "0") {
    return {article, "Rad", "rot", "M", ordered, "1", delivered, "0", "0", "10,00 EUR"};
}

// The records of order 4711 made from `rows`, as a detail page's reader gives them, within
// `limit` bytes of the file; with `openOnly` as in the mode "offen".
std::vector<test::CsvRecord> records(const std::vector<ArticleRow>& rows, bool openOnly = false,
                                     std::size_t limit = 1 << 20) {
    RowEncoder encoder(1 << 20);
    for (const ArticleRow& article : rows) EXPECT_TRUE(encoder.add(article));
    const std::string payload = encoder.take();
    std::vector<test::CsvRecord> found;
    const bool within = orderRecords(EncodedRows<ArticleRow>::check(payload).value(), {"4711", "05.01.25"}, openOnly,
                                     limit, [&](const Record& record) { found.push_back(test::ownedRecord(record)); });
    // The result is false where the limit stopped the records, so false must go with nothing
    // handed on; an order without rows still counts as within.
    EXPECT_EQ(within, !found.empty() || rows.empty());
    return found;
}

TEST(OrderDetails, BuildsTheRecordFromTheOrderAndTheRow) {
    // The first price literal is split because \xA0 would otherwise take the E of EUR as a further
    // hex digit.
    const auto found = records({{"A-1", "Rennrad \"Blitz\"; 28\xC2\xA0Zoll", "rot", "56 cm", "3", "1", "2", "2", "0",
                                 "12,50\xC2\xA0"
                                 "EUR"},
                                {"B", "", "", "", "1", "", "0", "", "", "\xE2\x82\xAC 9,99"}});
    ASSERT_EQ(found.size(), 2u);
    // The price loses its currency, and the total is the ordered quantity times the price: 3 x
    // 12,50 = 37,50. Quotes and semicolon are still unescaped here.
    EXPECT_THAT(found[0], ElementsAre("4711", "05.01.25", "A-1", "Rennrad \"Blitz\"; 28\xC2\xA0Zoll", "rot", "56 cm",
                                      "3", "1", "2", "2", "0", "12,50", "37,50"));
    EXPECT_EQ(found[1][11], "9,99");
    EXPECT_EQ(found[1][12], "9,99");
}

TEST(OrderDetails, InModeOffenSkipsFullyDeliveredRows) {
    // A row is open while delivered is less than ordered: 3 of 5 stays, and so does -2 of -1. Both
    // "5 Stk" and "" count as 0, and 0 of 0 is not open.
    const std::vector<ArticleRow> rows = {row("done", "5", "5"), row("open", "5", "3"), row("units", "5 Stk", "3 Stk"),
                                          row("empty", "", ""),  row("over", "5", "7"), row("negative", "-1", "-2")};
    std::vector<std::string> open;
    for (const test::CsvRecord& record : records(rows, true)) open.push_back(record[2]);
    EXPECT_THAT(open, ElementsAre("open", "negative"));
    EXPECT_EQ(records(rows, false).size(), 6u);
}

TEST(OrderDetails, RecordsThatWouldTakeMoreThanTheLimitInTheFileAreNotHandedOn) {
    // The order's number and date go into each record: the limit counts the file's bytes, quotes
    // included, not the rows'.
    const std::vector<ArticleRow> rows = {row("A;1"), row("B")};
    std::size_t fileBytes = 0;
    for (const test::CsvRecord& record : records(rows)) fileBytes += csvRecordSize(test::fieldsOf(record));
    const std::string withoutArticle = "4711;05.01.25;;Rad;rot;M;2;1;0;0;0;10,00;20,00\n";
    // 2 x 47 bytes, plus 5 for the quoted article and 1 for B, make 100.
    EXPECT_EQ(fileBytes, 2 * withoutArticle.size() + std::string("\"A;1\"").size() + std::string("B").size());
    EXPECT_EQ(records(rows, false, fileBytes).size(), 2u);
    // With 99 bytes not even the first record is handed on, though its 52 would fit.
    EXPECT_TRUE(records(rows, false, fileBytes - 1).empty());
}

}  // namespace
}  // namespace kavri
