// SPDX-License-Identifier: MIT
#include "shop/record_rules.h"

#include <limits>

#include "common/ascii.h"
#include "common/unicode.h"

namespace kavri {

// Works on cell text by plain byte scans, with no error path: text that does not fit gives an
// empty view or 0. The two functions are independent and share no state. extractNumber only cuts a
// run out and checks no number format, so "ab 1.234,50 EUR" gives "1.234,50".
std::string_view extractNumber(std::string_view text) {
    const std::string_view trimmed = trimUnicodeSpace(text);
    const auto isNumberChar = [](char c) { return isAsciiDigit(c) || c == ',' || c == '.'; };
    std::size_t start = 0;
    while (start < trimmed.size() && !isNumberChar(trimmed[start])) ++start;
    std::size_t end = start;
    while (end < trimmed.size() && isNumberChar(trimmed[end])) ++end;
    return trimmed.substr(start, end - start);
}

int64_t quantityValue(std::string_view text) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) at = 1;
    // Empty text and a lone sign both end here.
    if (at == text.size()) return 0;
    int64_t value = 0;
    bool saturated = false;
    for (; at < text.size(); ++at) {
        if (!isAsciiDigit(text[at])) return 0;
        const int digit = text[at] - '0';
        // Once saturated, the loop runs on only to check the remaining characters: a later
        // non-digit still turns the result into 0.
        if (saturated) continue;
        // Accumulate towards the sign so that the lowest value stays reachable.
        if (negative) {
            // Tests before multiplying, since signed overflow is undefined. At -922337203685477580
            // a digit 8 passes and gives exactly the minimum, while a digit 9 saturates.
            if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
                saturated = true;
                value = std::numeric_limits<int64_t>::min();
                continue;
            }
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
                saturated = true;
                value = std::numeric_limits<int64_t>::max();
                continue;
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

}  // namespace kavri
