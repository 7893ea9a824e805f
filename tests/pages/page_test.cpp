// SPDX-License-Identifier: MIT
#include "pages/page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kavri {
namespace {

using ::testing::HasSubstr;

Page parsed(const std::string& html) { return Page::parse(html); }

std::vector<std::string> texts(const std::vector<const PageNode*>& nodes) {
    std::vector<std::string> out;
    for (const PageNode* node : nodes) out.push_back(Page::text(node));
    return out;
}

TEST(PageText, JoinsEveryTextNodeButComments) {
    const Page page = parsed(
        "<table><tr><td> a<!-- hidden --><b>b</b>\r\nc\rd<script>if (x<y) go();</script><style>p{}</style>"
        "&#128;&nbsp;&amp;&#x41;&auml;</td></tr></table>");
    const auto cells = Page::descendants(page.document(), Tag::Td);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(Page::text(cells[0]), " ab\nc\ndif (x<y) go();p{}\xE2\x82\xAC\xC2\xA0&A\xC3\xA4");
}

TEST(PageText, PassesBytesThatAreNotUtf8AndControlCharactersUnchanged) {
    // Latin-1, a cut sequence, vertical tab and other controls, C1 controls, noncharacters.
    const std::string latin1 =
        "M\xFCller Stra\xDF"
        "e \xC3\xA4 \xE2\x82 \xFF \v\x01\x1F\x7F \xC2\x85\xC2\x9F "
        "\xEF\xBF\xBE\xEF\xB7\x90\xF0\x9F\xBF\xBF "
        "\xF4\x8F\xBA\x8F";  // and a private-use character like those carried through the parse
    const Page page = parsed("<table><tr><td>" + latin1 + "</td><td id=\"\xE4\">x</td></tr></table>");
    const auto cells = Page::descendants(page.document(), Tag::Td);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(Page::text(cells[0]), latin1);
}

TEST(PageQueries, SelectDescendantsInDocumentOrderEachOnce) {
    const Page page = parsed(
        "<tr><td>outside</td></tr>"
        "<div id=\"order_tracking_info\"><div id=\"order_tracking_info\"><table>"
        "<tr><td>1</td></tr><tr><td>2<table><tr><td>2a</td></tr></table></td></tr></table></div></div>"
        "<table><tr id=\"order_tracking_info\"><td>self</td></tr></table>"
        "<table id=\"Order_Tracking_Info\"><tr><td>case</td></tr></table>");
    const auto rows = Page::descendantsWithinId(page.document(), Tag::Tr, "order_tracking_info");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Page::text(rows[0]), "1");
    EXPECT_EQ(Page::text(rows[1]), "22a");
    EXPECT_EQ(Page::text(rows[2]), "2a");
    EXPECT_EQ(texts(Page::descendants(rows[1], Tag::Td)), (std::vector<std::string>{"22a", "2a"}));
}

TEST(PageQueries, AnAncestorAboveTheStartCounts) {
    const Page page = parsed(
        "<table><tbody><tr><td><table id=\"inner\"><thead><tr><td>head</td></tr></thead>"
        "</table></td></tr></tbody></table>");
    const auto tables = Page::descendants(page.document(), Tag::Table);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(Page::id(tables[1]), "inner");
    EXPECT_EQ(texts(Page::descendantsWithin(tables[1], Tag::Tr, Tag::Tbody)), std::vector<std::string>{"head"});
}

TEST(PageText, TakesNoscriptContentAsRawTextWhereTheTreeBuilderDoes) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string html;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"markup and references stay as written",
         "<table><tr><td>a<noscript><b>x</b> &amp; y</noscript>b</td>",
         {"a<b>x</b> &amp; yb"}},
        {"an end tag of the cell inside is text",
         "<table><tr><td><noscript></td><td>x</noscript></td><td>z</td>",
         {"</td><td>x", "z"}},
        {"the end tag in any case, with a space", "<table><tr><td><noscript>a</NOSCRIPT >b</td>", {"ab"}},
        {"a longer tag name does not end it",
         "<table><tr><td><noscript>a</noscriptx>b</noscript>c</td>",
         {"a</noscriptx>bc"}},
        {"without an end tag it runs to the end", "<table><tr><td><noscript>a<td>b", {"a<td>b"}},
        {"NUL becomes U+FFFD",
         "<table><tr><td><noscript>a\0b</noscript></td>"s,
         {"a\xEF\xBF\xBD"
          "b"}},
        {"ignored in a select", "<table><tr><td><select><noscript><option>o</option></noscript></select></td>", {"o"}},
        {"an SVG element is no HTML noscript",
         "<table><tr><td><svg><noscript><foo>x</foo></noscript></svg></td>",
         {"x"}},
        {"in a comment", "<table><tr><td><!-- <noscript> --><i>x</i></td><td>y</td>", {"x", "y"}},
        {"in a script", "<table><tr><td><script>'<noscript>'</script>y</td><td>z</td>", {"'<noscript>'y", "z"}},
        {"a '>' inside an attribute", "<table><tr><td><noscript title=\"a>b\"><i>x</i></noscript></td>", {"<i>x</i>"}},
        {"in the head",
         "<head><noscript><link rel=\"x\"></noscript></head><body><table><tr><td>c</td></tr></table>"s,
         {"c"}},
        {"one after another",
         "<table><tr><td><noscript><i>1</i></noscript>-<noscript><i>2</i></noscript></td>",
         {"<i>1</i>-<i>2</i>"}},
    };
    for (const Case& c : cases) {
        const Page page = parsed(c.html);
        EXPECT_EQ(texts(Page::descendants(page.document(), Tag::Td)), c.cells) << c.name;
    }
}

TEST(PageLimits, ReadsSloppyAndDeepButBoundedPages) {
    std::string sloppy = "<table>";
    for (int row = 0; row < 5000; ++row) sloppy += "<tr><td><span><b>x<td><font>y<td><p>z";
    sloppy += "</table><!-- <div><div><div> --><script>var s = '" + std::string(20000, '<') + "div>';</script>";
    const Page wide = parsed(sloppy);
    EXPECT_EQ(Page::descendants(wide.document(), Tag::Td).size(), 15000u);

    std::string deep;
    for (int i = 0; i < 9000; ++i) deep += "<div>";
    deep += "<table><tr><td>bottom</td></tr></table>";
    const Page tall = parsed(deep);
    EXPECT_EQ(texts(Page::descendants(tall.document(), Tag::Td)), std::vector<std::string>{"bottom"});
    EXPECT_THAT(Page::text(tall.document()), HasSubstr("bottom"));
}

}  // namespace
}  // namespace kavri
