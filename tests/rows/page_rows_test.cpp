// SPDX-License-Identifier: MIT
#include "rows/page_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kavri {
namespace {

using ::testing::ElementsAre;

// Checks how rows travel as bytes: RowEncoder puts a four-byte length before each field,
// EncodedRows::check accepts or rejects the whole payload, and forEach then hands out rows whose
// fields are views. This helper copies the views into "nr|date" strings that can be compared. The
// last test covers the size limit computed for a page's output.
std::vector<std::string> nrs(const EncodedRows<ListRow>& rows) {
    std::vector<std::string> out;
    rows.forEach([&](const ListRow& row) { out.push_back(std::string(row.nr) + "|" + std::string(row.date)); });
    return out;
}

TEST(PageRows, CrossInTheirEncodedFormAndAreReadInPlace) {
    RowEncoder encoder(1000);
    ASSERT_TRUE(encoder.add(ListRow{"A-1", "05.01.25"}));
    // The explicit length keeps the leading NUL, which would end a plain literal at once; neither
    // it nor the 0xff byte may be lost on the way.
    ASSERT_TRUE(encoder.add(ListRow{std::string_view("\0\xff", 2), ""}));
    const std::string payload = encoder.take();
    // Two rows of two fields make four lengths of 4 bytes, then 3, 8, 2 and 0 bytes of text: 29 in
    // all.
    EXPECT_EQ(payload.size(), 4 * 4 + 3 + 8 + 2);
    const auto rows = EncodedRows<ListRow>::check(payload);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 2u);
    EXPECT_THAT(nrs(*rows), ElementsAre("A-1|05.01.25", std::string("\0\xff|", 3)));

    const ArticleRow article{"A", "Rad", "rot", "M", "2", "1", "0", "0", "0", "10,00 EUR"};
    RowEncoder articles(1000);
    ASSERT_TRUE(articles.add(article));
    const std::string encoded = articles.take();
    // These views point into `encoded`, which therefore has to outlive them.
    std::vector<std::string_view> read;
    EncodedRows<ArticleRow>::check(encoded).value().forEach([&](const ArticleRow& row) {
        for (const std::string_view field : fieldsOf(row)) read.push_back(field);
    });
    EXPECT_THAT(read, ElementsAre("A", "Rad", "rot", "M", "2", "1", "0", "0", "0", "10,00 EUR"));
}

TEST(PageRows, TheEncoderStopsAtItsLimitCountedInEncodedBytes) {
    // Exactly the first row: two lengths of 4 bytes and 3 + 8 bytes of text, 19 in all. Even an
    // empty row then costs 8 bytes too many.
    RowEncoder encoder(4 * 2 + 3 + 8);
    EXPECT_TRUE(encoder.add(ListRow{"A-1", "05.01.25"}));
    EXPECT_TRUE(encoder.withinLimit());
    EXPECT_FALSE(encoder.add(ListRow{"", ""}));
    EXPECT_FALSE(encoder.withinLimit());
}

TEST(PageRows, AcceptOnlyWholeFieldsAndWholeRows) {
    RowEncoder encoder(1000);
    ASSERT_TRUE(encoder.add(ListRow{"A-1", ""}));
    const std::string oneListRow = encoder.take();
    EXPECT_EQ(EncodedRows<ListRow>::check("").value().size(), 0u);
    struct Case {
        const char* name;
        std::string payload;
    };
    // Cutting four bytes removes the length of the empty second field and leaves one field of two.
    // The others announce more than follows, such as 5 bytes before "abc", or end within the
    // length itself.
    const Case malformed[] = {
        {"half a row", oneListRow.substr(0, oneListRow.size() - 4)},
        {"a length past the end", std::string("\x05\0\0\0abc", 7)},
        {"a length cut short", std::string("\x01\0", 2)},
        {"a huge length", std::string("\xff\xff\xff\xff", 4)},
    };
    for (const Case& c : malformed) EXPECT_FALSE(EncodedRows<ListRow>::check(c.payload).has_value()) << c.name;
    EXPECT_FALSE(EncodedRows<ArticleRow>::check(oneListRow).has_value()) << "two fields are no article row";
}

TEST(PageRows, TheOutputLimitGrowsWithThePageUpToACeiling) {
    EXPECT_EQ(pageOutputLimit(PageKind::OrderDetails, 0), 64u << 10);
    // 64 KiB plus eight times the page, until the ceiling of its kind: 16 MiB for details, 1 MiB
    // for the list. A list page of 100 KiB gets 864 KiB; one of 1 MiB would get over 8 MiB and is
    // held at 1 MiB.
    EXPECT_EQ(pageOutputLimit(PageKind::OrderDetails, 1 << 20), (64u << 10) + (8u << 20));
    EXPECT_EQ(pageOutputLimit(PageKind::OrderDetails, std::size_t{1} << 40), 16u << 20);
    EXPECT_EQ(pageOutputLimit(PageKind::OrderList, 100 << 10), (64u << 10) + (800u << 10));
    EXPECT_EQ(pageOutputLimit(PageKind::OrderList, 1 << 20), 1u << 20);
}

}  // namespace
}  // namespace kavri
