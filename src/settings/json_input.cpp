// SPDX-License-Identifier: MIT
#include "settings/json_input.h"

#include <optional>

#include "common/ascii.h"
#include "common/unicode.h"

namespace kavri {

namespace {

// The length of the JSON number at `at` ("-"? ("0" | [1-9][0-9]*) ("." [0-9]+)? ([eE] [+-]? [0-9]+)?),
// as far as it goes; 0 when none starts there.
std::size_t numberLength(std::string_view text, std::size_t at) {
    const std::size_t start = at;
    // Moves `at` itself past the digits and tells whether there was at least one.
    const auto digits = [&] {
        const std::size_t first = at;
        while (at < text.size() && isAsciiDigit(text[at])) ++at;
        return at > first;
    };
    if (at < text.size() && text[at] == '-') ++at;
    // A leading zero ends the integer part. For "012" the length is 1, the caller then meets "12"
    // as a second number and writes "00", which the reader refuses as it would the original.
    if (at < text.size() && text[at] == '0') {
        ++at;
    } else if (!digits()) {
        return 0;
    }
    // The point counts only with a digit behind it: "1." has length 1 and becomes "0.", still an
    // error for the reader.
    if (at + 1 < text.size() && text[at] == '.' && isAsciiDigit(text[at + 1])) {
        ++at;
        digits();
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        // Looks ahead with a position of its own, so that an unfinished exponent as in "1e+" is
        // left in the text. "1e400" is taken whole, with length 5.
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && isAsciiDigit(text[exponent])) {
            at = exponent;
            digits();
        }
    }
    return at - start;
}

// The value of the four hexadecimal digits at `at`, if there are four.
std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace

std::string replaceInvalidUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decodeUtf8(std::string_view(text).substr(at));
        if (decoded) {
            out.append(text, at, decoded->length);
            at += decoded->length;
        } else {
            out += "\xEF\xBF\xBD";
            // Skips only one byte, since the next may start a valid character.
            ++at;
        }
    }
    return out;
}

std::string withinReaderLimits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (!inString) {
            // Digits inside a string are never looked at here, so a password such as "1234" keeps
            // its value.
            const std::size_t number = c == '-' || isAsciiDigit(c) ? numberLength(text, at) : 0;
            if (number > 0) {
                out += '0';
                at += number;
                continue;
            }
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
        } else if (c == '\\' && text.substr(at, 2) == "\\u") {
            const auto unit = hex4(text, at + 2);
            const bool high = unit && *unit >= 0xD800 && *unit <= 0xDBFF;
            const bool low = unit && *unit >= 0xDC00 && *unit <= 0xDFFF;
            // Each escape is 6 characters long, so the partner starts at `at + 6` and its digits
            // at `at + 8`. substr() cannot throw here: `high` means that hex4() found all four
            // digits, so `at + 6` is at most the text's size.
            const auto partner = high && text.substr(at + 6, 2) == "\\u" ? hex4(text, at + 8) : std::nullopt;
            if (partner && *partner >= 0xDC00 && *partner <= 0xDFFF) {
                out.append(text, at, 12);
                at += 12;
                continue;
            }
            if (high || low) {
                out += "\\ufffd";
                at += 6;
                continue;
            }
        } else if (c == '\\' && at + 1 < text.size()) {
            out.append(text, at, 2);  // so that an escaped quote does not end the string
            at += 2;
            continue;
        }
        out += c;
        ++at;
    }
    return out;
}

}  // namespace kavri
