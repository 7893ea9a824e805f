// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the page readers as a shop page: nothing may crash, hang or leak, and
// the bytes of a cell's text must come out as they went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pages/cell_text.h"
#include "pages/page.h"
#include "pages/page_reading.h"
#include "shop/order_details.h"
#include "shop/order_list.h"

namespace {

void expectCellText(const std::string& html, const std::string& expected) {
    const kavri::Page page = kavri::Page::parse(html);
    const auto cells = kavri::Page::descendants(page.document(), kavri::Tag::Td);
    if (cells.size() != 1 || kavri::Page::text(cells[0]) != expected) std::abort();
}

// The text alone in a cell, where nothing but markup, character references, carriage returns and
// NUL would change it; and inside a noscript of a cell, where it is raw text up to "</".
void checkTextRoundTrip(const std::string& bytes) {
    std::string text;
    std::string raw;
    for (const char c : bytes) {
        if (c == '\r' || c == '\0') continue;
        if (c != '<' && c != '&') text += c;
        if (c != '/' || raw.empty() || raw.back() != '<') raw += c;
    }
    expectCellText("<table><tr><td>x" + text + "</td></tr></table>", "x" + text);
    expectCellText("<table><tr><td>x<noscript>" + raw + "</noscript></td></tr></table>", "x" + raw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::size_t limit = kavri::pageOutputLimit(bytes.size());
    if (const auto rows = kavri::readPage(kavri::PageKind::OrderDetails, bytes, limit)) {
        if (rows->size() > limit) std::abort();
        for (const bool openOnly : {false, true}) {
            kavri::orderRecords(kavri::EncodedRows<kavri::ArticleRow>::check(*rows).value(), {"1", "01.01.25"},
                                openOnly, [](const kavri::CsvRecord&) {});
        }
    }
    if (const auto rows = kavri::readPage(kavri::PageKind::OrderList, bytes, limit)) {
        (void)kavri::parseOrderList(kavri::EncodedRows<kavri::ListRow>::check(*rows).value(), 2025,
                                    [](const kavri::ListedOrder&) {});
    }

    const std::size_t half = bytes.size() / 2;
    (void)kavri::calculateTotal(bytes.substr(0, half), kavri::extractNumber(kavri::stripText(bytes.substr(half))));
    (void)kavri::parseOrderDate(bytes);
    checkTextRoundTrip(bytes);
    return 0;
}
