// SPDX-License-Identifier: MIT
#include "pages/page_reading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kavri {
namespace {

using ::testing::ElementsAre;

// Feeds small hand-written detail pages through readPage and compares the article rows that come
// back, so these tests cover the selection of rows as well as the text of their cells. The path is
// the full one: HTML goes in, an encoded payload comes out, EncodedRows<ArticleRow>::check decodes
// it, and fieldsOf turns each article into ten fields. Tests of cell text compare whole rows,
// while tests of row selection look at the first field alone, for which the row builder takes the
// article number as its argument.
std::string row(const std::string& article, int extraCells = 0) {
    std::string html = "<tr><td>" + article +
                       "</td><td>Rad</td><td>rot</td><td>M</td><td>2</td><td>1</td><td>0</td><td>0</td><td>0</td>"
                       "<td>10,00 EUR</td>";
    // Added behind the ten regular cells, so row("T", 2) has twelve and must still be read.
    for (int i = 0; i < extraCells; ++i) html += "<td>extra</td>";
    return html + "</tr>";
}

// The article rows that the reader gives for the detail page `html`, each as its ten fields.
std::vector<std::vector<std::string>> articleRows(const std::string& html) {
    const std::string payload = readPage(PageKind::OrderDetails, html, 1 << 20).value();
    std::vector<std::vector<std::string>> rows;
    EncodedRows<ArticleRow>::check(payload).value().forEach([&](const ArticleRow& article) {
        const auto fields = fieldsOf(article);
        // Copies the fields into strings of their own, because the payload they were decoded from
        // ends with this function.
        rows.emplace_back(fields.begin(), fields.end());
    });
    return rows;
}

// The article numbers of the rows that the reader gives for `html`.
std::vector<std::string> articles(const std::string& html) {
    std::vector<std::string> numbers;
    for (const auto& fields : articleRows(html)) numbers.push_back(fields[0]);
    return numbers;
}

// Runs of spaces, tabs and line breaks become one space and the ends are trimmed. A no-break space
// is trimmed at the ends too, but stays inside the text, as in "28 Zoll". The literals are split
// after \xA0 because a hex escape would swallow the digits of "12,50" and the E of "EUR".
TEST(DetailPageRows, AreTheFirstTenCellsWithTheirTextNormalised) {
    const auto rows = articleRows(
        "<table id=\"order_tracking_pos_1\"><tbody><tr><td>\n A-1 </td><td> Rennrad\t \"Blitz\"; 28\xC2\xA0Zoll</td>"
        "<td>rot</td><td>56 cm</td><td> 3 </td><td>1</td><td>2</td><td>2</td><td>0</td>"
        "<td>\xC2\xA0"
        "12,50&nbsp;EUR</td><td>ignored</td><td>ignored</td></tr></tbody></table>");
    ASSERT_EQ(rows.size(), 1u);
    // ElementsAre also fixes the count: twelve cells went in, and the two marked as ignored must
    // not appear.
    EXPECT_THAT(rows[0],
                ElementsAre("A-1", "Rennrad \"Blitz\"; 28\xC2\xA0Zoll", "rot", "56 cm", "3", "1", "2", "2", "0",
                            "12,50\xC2\xA0"
                            "EUR"));
}

TEST(DetailPageRows, AreTheRowsThatTheSelectorRulesName) {
    struct Case {
        const char* name;
        std::string html;
        std::vector<std::string> expected;
    };
    // In the nested case the outer row has eleven descendant cells, its own and the ten inside, so
    // it passes the minimum of ten. Its first field is the joined text of the whole inner row. The
    // inner row then comes once for each of the two tables around it. The tables named b and a
    // show that the order is that of the page, not of the ids.
    const Case cases[] = {
        {"rows without a written tbody",
         "<table id=\"order_tracking_pos_1\">" + row("A") + row("B") + "</table>",
         {"A", "B"}},
        {"thead, tfoot and th rows are not article rows",
         "<table id=\"order_tracking_pos_1\"><thead>" + row("H") + "</thead><tbody><tr><th>Art</th></tr>" + row("A") +
             "</tbody><tfoot>" + row("F") + "</tfoot></table>",
         {"A"}},
        {"a tbody above the table makes its thead rows count",
         "<table><tbody><tr><td><table id=\"order_tracking_pos_1\"><thead>" + row("H") +
             "</thead></table></td></tr></tbody></table>",
         {"H"}},
        // The outer row is read too: the inner row's cells are among its descendants.
        {"nested position tables give their rows twice",
         "<table id=\"order_tracking_pos_1\"><tr><td><table id=\"order_tracking_pos_2\">" + row("N") +
             "</table></td></tr></table>",
         {"NRadrotM2100010,00 EUR", "N", "N"}},
        {"the id prefix is exact",
         "<table id=\"order_tracking_pos\">" + row("A") + "</table><table id=\"Order_tracking_pos_1\">" + row("B") +
             "</table><table id=\"order_tracking_pos_\">" + row("C") + "</table><table id=\"x_order_tracking_pos_1\">" +
             row("D") + "</table>",
         {"C"}},
        {"nine cells are too few, twelve are read",
         "<table id=\"order_tracking_pos_1\"><tr><td>1</td><td>2</td><td>3</td><td>4</td><td>5</td><td>6</td>"
         "<td>7</td><td>8</td><td>9</td></tr>" +
             row("T", 2) + "</table>",
         {"T"}},
        {"two tables in document order",
         "<table id=\"order_tracking_pos_b\">" + row("1") + "</table><p>x</p><table id=\"order_tracking_pos_a\">" +
             row("2") + "</table>",
         {"1", "2"}},
        {"a page without position tables", "<html><body><p>Unbekannter Auftrag</p></body></html>", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(articles(c.html), c.expected) << c.name;
}

// The third cell holds r, CR, LF, "ot", which gives "r ot". Empty cells keep their place as empty
// fields, so later fields do not move up.
TEST(DetailPageRows, KeepScriptTextAndWindowsCharactersOfACell) {
    const auto rows = articleRows(
        "<table id=\"order_tracking_pos_1\"><tr><td>A<script>var a=1;</script></td>"
        "<td>Preis &#128;</td><td>r\r\not</td><td></td><td>1</td><td></td><td>0</td>"
        "<td></td><td></td><td>&#128; 9,99</td></tr></table>");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_THAT(rows[0],
                ElementsAre("Avar a=1;", "Preis \xE2\x82\xAC", "r ot", "", "1", "", "0", "", "", "\xE2\x82\xAC 9,99"));
}

}  // namespace
}  // namespace kavri
