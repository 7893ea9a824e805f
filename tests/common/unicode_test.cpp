// SPDX-License-Identifier: MIT
#include "common/unicode.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(UnicodeSpace, MatchesTheWhiteSpaceProperty) {
    for (char32_t c : std::initializer_list<char32_t>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                                                      0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(isUnicodeSpace(c)) << std::hex << static_cast<uint32_t>(c);
    }
    // Look-alikes that are not white space: zero-width space, word joiner, BOM, Mongolian vowel separator.
    for (char32_t c :
         std::initializer_list<char32_t>{0x00, 0x1F, 0x41, 0x200B, 0x2060, 0xFEFF, 0x180E, 0x1FFF, 0x200C}) {
        EXPECT_FALSE(isUnicodeSpace(c)) << std::hex << static_cast<uint32_t>(c);
    }
}

TEST(Utf8, DecodesValidAndRejectsMalformedSequences) {
    struct Case {
        std::string_view bytes;
        char32_t codePoint;  // 0 = rejected
        std::size_t length;
    };
    const Case cases[] = {
        {"A", U'A', 1},
        {"\xC3\xA4x", U'ä', 2},
        {"\xE2\x82\xAC", U'€', 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xE4", 0, 0},              // Latin-1 ä
        {"\xC0\xAF", 0, 0},          // overlong '/'
        {"\xE0\x80\xAF", 0, 0},      // overlong, three bytes
        {"\xED\xA0\x80", 0, 0},      // surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
        {"\xE2\x82", 0, 0},          // cut short
        {"\x80", 0, 0},              // lone continuation byte
    };
    for (const Case& c : cases) {
        const auto decoded = decodeUtf8(c.bytes);
        if (c.codePoint == 0) {
            EXPECT_FALSE(decoded.has_value()) << c.bytes;
        } else {
            ASSERT_TRUE(decoded.has_value()) << c.bytes;
            EXPECT_EQ(decoded->codePoint, c.codePoint);
            EXPECT_EQ(decoded->length, c.length);
        }
    }
}

TEST(TrimUnicodeSpace, RemovesWhiteSpaceAtBothEndsOnly) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"  abc\t\n", "abc"},
        {"\xC2\xA0"
         "a"
         "\xC2\xA0"
         "b"
         "\xC2\xA0",
         "a\xC2\xA0"
         "b"},                               // no-break space kept inside
        {"\xE3\x80\x80x\xE2\x80\xA8", "x"},  // ideographic space, line separator
        {"\xC2\x85\x0Bx\x0B", "x"},          // NEL and vertical tab
        {" \xE4 ", "\xE4"},                  // invalid byte stays
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is no space
        {" \t ", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(trimUnicodeSpace(text), expected) << text;
}

}  // namespace
}  // namespace kavri
