// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the page readers as a shop page: nothing may crash, hang or leak, and
// the bytes of a cell's text must come out as they went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shop/cell_text.h"
#include "shop/order_details.h"
#include "shop/order_list.h"
#include "shop/page.h"

namespace {

// The cell text of `text` put alone into a cell, where nothing but markup, character references,
// carriage returns and NUL would change it.
void checkTextRoundTrip(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c != '<' && c != '&' && c != '\r' && c != '\0') text += c;
    }
    kavri::Page::Parsed parsed = kavri::Page::parse("<table><tr><td>x" + text + "</td></tr></table>");
    if (!parsed.page) return;
    const auto cells = kavri::Page::descendants(parsed.page->document(), kavri::Tag::Td);
    if (cells.size() != 1 || kavri::Page::text(cells[0]) != "x" + text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    kavri::Page::Parsed parsed = kavri::Page::parse(bytes);
    if (parsed.page) {
        for (const char* mode : {"alle", "offen"}) {
            for (const kavri::CsvRecord& record : kavri::readOrderDetails(*parsed.page, "1", "01.01.25", mode)) {
                (void)kavri::encodeCsvField(record[3]);
            }
        }
    }
    kavri::Response response;
    response.status = 200;
    response.body = bytes;
    (void)kavri::parseOrderList(std::move(response), 2025);

    const std::size_t half = bytes.size() / 2;
    (void)kavri::calculateTotal(bytes.substr(0, half), kavri::extractNumber(kavri::stripText(bytes.substr(half))));
    (void)kavri::parseOrderDate(bytes);
    checkTextRoundTrip(bytes);
    return 0;
}
