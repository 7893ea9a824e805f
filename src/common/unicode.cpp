// SPDX-License-Identifier: MIT
#include "common/unicode.h"

namespace kavri {

std::optional<DecodedChar> decodeUtf8(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return DecodedChar{lead, 1};

    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms of ASCII, and F5 upwards only values above
    // U+10FFFF, so neither counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text gives nothing; this must come before the loop,
    // which reads up to `length` bytes unchecked.
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // The lead byte alone does not rule these out: E0 80 80 yields 0, below its minimum of 0x800,
    // ED A0 80 the surrogate D800, and F4 90 80 80 the value 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return DecodedChar{value, length};
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The top bits go into the lead byte and the low six into the next: U+00E4 becomes C3 A4.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isUnicodeSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        // The range ends before U+200B, the zero width space, which is not White_Space.
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool startsWithUnicodeSpace(std::string_view text) {
    const auto first = decodeUtf8(text);
    return first && isUnicodeSpace(first->codePoint);
}

namespace {

// Length of the white-space character that ends `text`, or 0.
std::size_t trailingSpaceLength(std::string_view text) {
    // A UTF-8 character is at most four bytes: try each start that could end exactly at the end.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        // A start counts only if its character takes all the bytes left. For a no-break space, C2
        // A0, length 1 sees the bare continuation byte A0 and fails, and length 2 decodes the
        // whole.
        const auto decoded = decodeUtf8(text.substr(text.size() - length));
        if (decoded && decoded->length == length) return isUnicodeSpace(decoded->codePoint) ? length : 0;
    }
    return 0;
}

}  // namespace

std::string_view trimUnicodeSpace(std::string_view text) {
    // Empty text and an invalid byte both decode to nothing, which ends the loop. Only the view's
    // bounds move, so the result points into the caller's text.
    while (const auto first = decodeUtf8(text)) {
        if (!isUnicodeSpace(first->codePoint)) break;
        text.remove_prefix(first->length);
    }
    while (const std::size_t length = trailingSpaceLength(text)) text.remove_suffix(length);
    return text;
}

}  // namespace kavri
