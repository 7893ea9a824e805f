// SPDX-License-Identifier: MIT
#include "pages/page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pages/page_reading.h"
#include "testshop/order_history.h"
#include "testshop/shop_pages.h"

namespace kavri {
namespace {

using ::testing::HasSubstr;

// Checks the page parser and its queries against the HTML rules, from the text of a single cell up
// to pages that are cut off, sloppy or very deep. Most tests parse a string, collect cells or rows
// in document order with the descendants functions, and compare what Page::text gives for them.
// Two tests also go through readPage, to show that the article reader sees the same tree. Nodes
// are reached from a Page held in a local variable, which stays alive while they are in use.
Page parsed(const std::string& html) { return Page::parse(html); }

// Gives one string for each node, in the order of `nodes`. A cell nested in another one therefore
// appears twice: within the outer cell's text and as an entry of its own.
std::vector<std::string> texts(const std::vector<const PageNode*>& nodes) {
    std::vector<std::string> out;
    for (const PageNode* node : nodes) out.push_back(Page::text(node));
    return out;
}

// A page and the texts of its cells, in document order.
struct CellCase {
    const char* name;
    std::string html;
    std::vector<std::string> cells;
};

// A mismatch does not end the loop, so one run shows all the cases that fail, each under its name.
void expectCells(const std::vector<CellCase>& cases) {
    for (const CellCase& c : cases) {
        const Page page = parsed(c.html);
        EXPECT_EQ(texts(Page::descendants(page.document(), Tag::Td)), c.cells) << c.name;
    }
}

// The expected text also shows that Page::text does not trim or collapse: the leading space stays.
// CR LF and a lone CR both become one LF, which is the parser's newline rule. Reference 128 gives
// the euro sign, because HTML maps that number as Windows-1252 does.
TEST(PageText, JoinsEveryTextNodeButComments) {
    const Page page = parsed(
        "<table><tr><td> a<!-- hidden --><b>b</b>\r\nc\rd<script>if (x<y) go();</script><style>p{}</style>"
        "&#128;&nbsp;&amp;&#x41;&auml;</td></tr></table>");
    const auto cells = Page::descendants(page.document(), Tag::Td);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(Page::text(cells[0]), " ab\nc\ndif (x<y) go();p{}\xE2\x82\xAC\xC2\xA0&A\xC3\xA4");
}

// The expected text is the input itself, so a parser that put U+FFFD in place of a bad byte would
// fail here. The literal is split after \xDF because the following "e" would count as a hex digit
// of the escape.
TEST(PageText, PassesBytesThatAreNotUtf8AndControlCharactersUnchanged) {
    // Latin-1, a cut sequence, vertical tab and other controls, C1 controls, noncharacters.
    const std::string latin1 =
        "M\xFCller Stra\xDF"
        "e \xC3\xA4 \xE2\x82 \xFF \v\x01\x1F\x7F \xC2\x85\xC2\x9F "
        "\xEF\xBF\xBE\xEF\xB7\x90\xF0\x9F\xBF\xBF "
        "\xF4\x8F\xBA\x8F";  // and a private-use character of the last plane
    const Page page = parsed("<table><tr><td>" + latin1 + "</td><td id=\"\xE4\">x</td></tr></table>");
    const auto cells = Page::descendants(page.document(), Tag::Td);
    // The second cell has a bad byte in its id. Finding both cells shows that such bytes do not
    // upset the markup around them.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(Page::text(cells[0]), latin1);
}

// Every code point a page can write, literally or as a numeric character reference, comes out as
// the HTML5 rules give it, the private-use and the last planes included.
TEST(PageText, EveryCodePointComesOutAsTheRulesGiveIt) {
    struct Case {
        const char* name;
        std::string cell;      // the cell's content as the page has it
        std::string expected;  // the cell's text
    };
    // In decimal this code point is 1113659, the form that some of the cases use.
    const std::string u10FE3B = "\xF4\x8F\xB8\xBB";
    const std::string fffd = "\xEF\xBF\xBD";
    // The overflow values are picked so that wrapping at 32 bits would show: 4294967361 is 2^32 +
    // 65 and would come out as "A", and the longest one would come out as U+10FE3B. In the case
    // with a decoded digit, "&#1113659" ends at the next "&", so the 9 that follows is a character
    // of its own and must not join the number. A CR written as a reference stays a CR, unlike one
    // written literally.
    const Case cases[] = {
        {"references into the last private-use plane", "&#x10FE3B;&#x10FEFF;&#1113600;",
         u10FE3B + "\xF4\x8F\xBB\xBF\xF4\x8F\xB8\x80"},
        {"the reference marker itself", "&#x10FF00;&#x10FF01;", "\xF4\x8F\xBC\x80\xF4\x8F\xBC\x81"},
        {"the same written literally", u10FE3B + "\xF4\x8F\xBC\x80", u10FE3B + "\xF4\x8F\xBC\x80"},
        {"without semicolon, upper-case X, leading zeros", "&#X10fe3b x&#0001113659<b>;</b>",
         u10FE3B + " x" + u10FE3B + ";"},
        {"such a reference followed by one that decodes to a digit", "&#x10FE3B&#x41;&#1113659&#57;",
         u10FE3B + "A" + u10FE3B + "9"},
        {"the last code point, and past it", "&#x10FFFF;&#x110000;&#99999999999999999999;",
         "\xF4\x8F\xBF\xBF" + fffd + fffd},
        {"values that overflow the parser's counter", "&#x100000041;&#4294967361;&#xFFFFFFFF;&#x10000000010FE3B;",
         fffd + fffd + fffd + fffd},
        {"U+FFFD, NUL and surrogates", "\xEF\xBF\xBD&#xFFFD;&#0;&#xD800;", fffd + fffd + fffd + fffd},
        {"controls and noncharacters as references", "&#1;&#x7F;&#x81;&#x80;&#xFDD0;&#xFFFE;&#13;",
         "\x01\x7F\xC2\x81\xE2\x82\xAC\xEF\xB7\x90\xEF\xBF\xBE\r"},
        {"controls and noncharacters as written", "\x01\x1B\x7F\xC2\x80\xC2\x9F\xEF\xB7\x90\xF0\x9F\xBF\xBF\xFF\xC3",
         "\x01\x1B\x7F\xC2\x80\xC2\x9F\xEF\xB7\x90\xF0\x9F\xBF\xBF\xFF\xC3"},
        {"raw text keeps the reference as written", "<script>&#x10FE3B;&#x41;</script><style>&#1113600</style>",
         "&#x10FE3B;&#x41;&#1113600"},
        {"so does noscript, with scripting on", "<noscript>&#x10FE3B;<b>&#xFFFFFFFF;</noscript>",
         "&#x10FE3B;<b>&#xFFFFFFFF;"},
        {"and a CDATA section", "<svg><![CDATA[&#x10FE3B;]]></svg>", "&#x10FE3B;"},
        {"SVG's script and HTML's textarea decode it",
         "<svg><script>&#x10FE3B;</script></svg><textarea>&#x10FE3B;</textarea>", u10FE3B + u10FE3B},
    };
    for (const Case& c : cases) {
        // The second cell is a guard: if the content under test swallowed or broke the markup
        // behind it, the count or the text "next" would be wrong.
        const Page page = parsed("<table><tr><td>" + c.cell + "</td><td>next</td></tr></table>");
        const auto cells = Page::descendants(page.document(), Tag::Td);
        // Ends the test at a wrong count, since both cells are indexed below.
        ASSERT_EQ(cells.size(), 2u) << c.name;
        EXPECT_EQ(Page::text(cells[0]), c.expected) << c.name;
        EXPECT_EQ(Page::text(cells[1]), "next") << c.name;
    }
    // An id that ends in such a reference still begins with what it begins with.
    const Page page = parsed("<table id=\"order_tracking_pos_&#x10FE3B;\"><tr><td>x</td></tr></table>");
    const auto tables = Page::descendants(page.document(), Tag::Table);
    ASSERT_EQ(tables.size(), 1u);
    // Attribute values are decoded by the same rules as text, so the id holds the character and
    // not the reference.
    EXPECT_EQ(Page::id(tables[0]), "order_tracking_pos_" + u10FE3B);
}

// Three rows count. The row inside two elements with the same id is given once, not once for each
// of them. A row that carries the id itself is not within it, and an id in other letter case does
// not match. The row written outside a table has no such ancestor either.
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
    // The outer row's text is its own "2" followed by the nested cell's "2a".
    EXPECT_EQ(Page::text(rows[1]), "22a");
    EXPECT_EQ(Page::text(rows[2]), "2a");
    // The search goes down through the nested table, so the outer row yields its own cell and then
    // the inner one.
    EXPECT_EQ(texts(Page::descendants(rows[1], Tag::Td)), (std::vector<std::string>{"22a", "2a"}));
}

TEST(PageQueries, AnAncestorAboveTheStartCounts) {
    const Page page = parsed(
        "<table><tbody><tr><td><table id=\"inner\"><thead><tr><td>head</td></tr></thead>"
        "</table></td></tr></tbody></table>");
    const auto tables = Page::descendants(page.document(), Tag::Table);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(Page::id(tables[1]), "inner");
    // The row sits in a thead, and the one tbody is above the table where the search starts. It is
    // found because the ancestor check does not stop at the start node.
    EXPECT_EQ(texts(Page::descendantsWithin(tables[1], Tag::Tr, Tag::Tbody)), std::vector<std::string>{"head"});

    // Also across a template: its contents hang below it, going down as going up.
    const std::string cells =
        "<td>A</td><td>B</td><td>C</td><td>D</td><td>1</td><td>1</td><td>0</td><td>0</td>"
        "<td>0</td><td>9,50</td>";
    const std::string templated = "<table><tbody><tr><td><template><table id=\"order_tracking_pos_1\"><thead><tr>" +
                                  cells + "</tr></thead></table></template></td></tr></tbody></table>";
    const Page withTemplate = parsed(templated);
    const auto inTemplate = Page::descendants(withTemplate.document(), Tag::Table);
    ASSERT_EQ(inTemplate.size(), 2u);
    // The search starts at the table inside the template, so the tbody is reached by going up
    // through the template.
    EXPECT_EQ(Page::descendantsWithin(inTemplate[1], Tag::Tr, Tag::Tbody).size(), 1u);
    const auto rows = readPage(PageKind::OrderDetails, templated, 1 << 20);
    // The reader has to find that table from the top of the page, which covers the way down.
    EXPECT_EQ(EncodedRows<ArticleRow>::check(rows.value()).value().size(), 1u);
}

TEST(PageText, TakesNoscriptContentAsRawTextWhereTheTreeBuilderDoes) {
    using namespace std::string_literals;
    // Inside a noscript the parser looks for nothing but its end tag, so "</td><td>x" is text and
    // the page has two cells, not three. The NUL case needs the s suffix, because a string made
    // from a plain literal would stop at the NUL. Inside SVG the same tag name is an ordinary
    // element, and its child is parsed as markup.
    expectCells({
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
    });
}

// Where the parser follows the living standard, newer than older parsers and parts of the html5lib
// tests: an update of the parser that moves any of these shows here.
TEST(PageText, FollowsTheLivingStandardWhereItIsNewer) {
    // In the first case, the tags in the expected text prove that the noscript was kept. Had the
    // select dropped it, the option would be an element and the text just "o".
    expectCells({
        {"a select keeps the elements inside it, so a noscript in it is raw text",
         "<table><tr><td><select><noscript><option>o</option></noscript></select></td>",
         {"<option>o</option>"}},
        {"a select keeps a table cell's markup", "<table><tr><td><select><b>x</b><option>o</select>y</td>", {"xoy"}},
        {"a processing instruction is no text", "<table><tr><td>a<?php echo 1; ?>b</td></tr></table>", {"ab"}},
    });
}

// A page cut off in transit ends anywhere: in a tag, a comment, an attribute value, a character
// reference. The rules say what each leaves behind.
TEST(PageEnd, WhereverAPageEndsItsCellsAreWhatTheRulesLeave) {
    struct Case {
        const char* end;  // what follows "<table><tr><td>A" at the end of the page
        std::vector<std::string> cells;
    };
    // A lone "<" or "</" at the end is text, but once a letter follows, an unfinished tag leaves
    // nothing. "&amp" is decoded even without its semicolon, while "&am" is no known name and
    // stays as written. Within a script, "</scr" is still script text, because the end tag is not
    // complete.
    const Case cases[] = {
        {"</td><td>B", {"A", "B"}},
        {"<", {"A<"}},
        {"</", {"A</"}},
        {"<b", {"A"}},
        {"</t", {"A"}},
        {"<a href='x", {"A"}},
        {"<a href=x y", {"A"}},
        {"<!-- x", {"A"}},
        {"<![CDATA[x", {"A"}},
        {"&amp", {"A&"}},
        {"&am", {"A&am"}},
        {"&#", {"A&#"}},
        {"&#x41", {"AA"}},
        {"&#x10FE3B", {"A\xF4\x8F\xB8\xBB"}},
        {"<s s=&amp", {"A"}},  // a named reference cut off by the end of an unquoted value
        {"<noscript>B&#x41;<b>", {"AB&#x41;<b>"}},
        {"<script>B</scr", {"AB</scr"}},
        {"<textarea>B&#x41", {"ABA"}},
    };
    for (const Case& c : cases) {
        // The cell, row and table are left open on purpose; the parser closes them when the input
        // ends.
        const Page page = parsed(std::string("<table><tr><td>A") + c.end);
        EXPECT_EQ(texts(Page::descendants(page.document(), Tag::Td)), c.cells) << c.end;
    }
}

// Takes one generated page, reads it whole as the reference, then cuts it at many places and
// compares the rows that are left.
TEST(PageEnd, APageCutAnywhereGivesTheRowsBeforeTheCut) {
    test::HistoryOptions history;
    // A fixed date keeps the generated history independent of the day the test runs.
    history.newest = {2026, 3, 2};
    history.orders = 1;
    // Equal bounds give exactly twenty articles.
    history.minArticles = history.maxArticles = 20;
    const std::string page = test::orderDetailPage(test::makeOrderHistory(history).front());
    const auto rowsOf = [](const std::string& html) {
        std::vector<std::string> rows;
        const std::string encoded = readPage(PageKind::OrderDetails, html, 1 << 20).value();
        EncodedRows<ArticleRow>::check(encoded).value().forEach([&](const ArticleRow& row) {
            std::string joined;
            // The separator keeps field borders visible: without it, "1" and "20" would look the
            // same as "12" and "0".
            for (const std::string_view field : fieldsOf(row)) joined.append(field).append("|");
            rows.push_back(joined);
        });
        return rows;
    };
    const std::vector<std::string> whole = rowsOf(page);
    ASSERT_EQ(whole.size(), 20u);
    // Steps of 97 bytes let the cuts fall at varied points of the markup without parsing the page
    // once per byte. The first cut, at 0, reads an empty page.
    for (std::size_t cut = 0; cut < page.size(); cut += 97) {
        const std::vector<std::string> rows = rowsOf(page.substr(0, cut));
        // Also guards the index into `whole` in the loop below.
        ASSERT_LE(rows.size(), whole.size()) << cut;
        // Every row but the one the cut went through is whole.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], whole[i]) << cut;
    }
}

TEST(PageLimits, ReadsSloppyAndDeepButBoundedPages) {
    std::string sloppy = "<table>";
    // No end tags at all: a new td closes the cell before it and a new tr closes the row, which
    // makes three cells a row and 15000 in total.
    for (int row = 0; row < 5000; ++row) sloppy += "<tr><td><span><b>x<td><font>y<td><p>z";
    // The div tags in the comment and the 20000 "<" characters in the script must not be taken for
    // elements.
    sloppy += "</table><!-- <div><div><div> --><script>var s = '" + std::string(20000, '<') + "div>';</script>";
    const Page wide = parsed(sloppy);
    EXPECT_EQ(Page::descendants(wide.document(), Tag::Td).size(), 15000u);

    std::string deep;
    // Nothing closes these, so the table lies 9000 levels down. Both the search for cells and the
    // text of the whole document have to get that deep.
    for (int i = 0; i < 9000; ++i) deep += "<div>";
    deep += "<table><tr><td>bottom</td></tr></table>";
    const Page tall = parsed(deep);
    EXPECT_EQ(texts(Page::descendants(tall.document(), Tag::Td)), std::vector<std::string>{"bottom"});
    EXPECT_THAT(Page::text(tall.document()), HasSubstr("bottom"));
}

}  // namespace
}  // namespace kavri
