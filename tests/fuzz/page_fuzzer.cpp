// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the page reading as a shop page: nothing may crash, hang or leak, the
// rows keep to their limit, and the bytes of a cell's text must come out as they went in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/unicode.h"
#include "pages/cell_text.h"
#include "pages/page.h"
#include "pages/page_reading.h"
#include "pages/tree_dump.h"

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

// A numeric character reference to any value, in either base, with or without its semicolon:
// the cell holds what the rules make of it.
void checkNumericReference(const std::string& bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    const bool hex = bytes.size() > 8 && (bytes[8] & 1) != 0;
    const bool semicolon = bytes.size() > 8 && (bytes[8] & 2) != 0;
    if (value >= 0x80 && value <= 0x9F) return;  // the Windows-1252 table, which the tests cover
    char digits[32];
    std::snprintf(digits, sizeof digits, hex ? "%llx" : "%llu", static_cast<unsigned long long>(value));
    std::string expected = "x";
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        expected += "\xEF\xBF\xBD";
    } else {
        kavri::appendUtf8(expected, static_cast<char32_t>(value));
    }
    expectCellText(
        std::string("<table><tr><td>x&#") + (hex ? "x" : "") + digits + (semicolon ? ";" : "") + "</td></tr></table>",
        expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Whatever the page, its rows keep to their limit and to their own form.
    const std::size_t limit = kavri::pageOutputLimit(kavri::PageKind::OrderDetails, bytes.size());
    if (const auto rows = kavri::readPage(kavri::PageKind::OrderDetails, bytes, limit)) {
        if (rows->size() > limit || !kavri::EncodedRows<kavri::ArticleRow>::check(*rows)) std::abort();
    }
    if (const auto rows = kavri::readPage(kavri::PageKind::OrderList, bytes, limit)) {
        if (rows->size() > limit || !kavri::EncodedRows<kavri::ListRow>::check(*rows)) std::abort();
    }

    // The whole tree walked, as the conformance test writes it.
    (void)kavri::treeDump(kavri::Page::parse(bytes));

    (void)kavri::stripText(bytes);
    checkTextRoundTrip(bytes);
    checkNumericReference(bytes);
    return 0;
}
