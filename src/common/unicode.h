// SPDX-License-Identifier: MIT
// Small Unicode helpers for UTF-8 text that may hold invalid bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

struct DecodedChar {
    char32_t codePoint;
    std::size_t length;  // bytes taken from the text
};

// Decodes the character at the start of `text`. Empty text, a byte that does not start a valid
// UTF-8 sequence, an overlong form, a surrogate or a value above U+10FFFF give nothing.
[[nodiscard]] std::optional<DecodedChar> decodeUtf8(std::string_view text);

// Appends the UTF-8 form of `c`, a code point up to U+10FFFF.
void appendUtf8(std::string& out, char32_t c);

// The White_Space property of Unicode (tab to carriage return, space, U+0085, no-break space,
// the Ogham, typographic and ideographic spaces, and the line and paragraph separators).
[[nodiscard]] bool isUnicodeSpace(char32_t c);

// Whether `text` starts with a valid UTF-8 character that is Unicode white space.
[[nodiscard]] bool startsWithUnicodeSpace(std::string_view text);

// `text` without Unicode white space at both ends. Invalid bytes are never white space.
[[nodiscard]] std::string_view trimUnicodeSpace(std::string_view text);

}  // namespace kavri
