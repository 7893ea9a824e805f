// SPDX-License-Identifier: MIT
#include "common/line_total.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "common/ascii.h"

namespace kavri {

namespace {

// Reads digits (of the base that `isDigit` tells) with single underscores between them into
// `out`, at most one point among them when `point` is set; a decimal comma counts as the point.
// Gives the number of digits read.
template <typename IsDigit>
std::size_t readDigits(std::string_view text, std::size_t& at, std::string& out, IsDigit isDigit, bool point,
                       bool prefixCountsAsDigit = false) {
    std::size_t digits = 0;
    bool sawPoint = false;
    bool previousIsDigit = prefixCountsAsDigit;
    while (at < text.size()) {
        const char c = text[at];
        if (isDigit(c)) {
            ++digits;
            previousIsDigit = true;
        } else if (c == '_') {
            if (!previousIsDigit || at + 1 >= text.size() || !isDigit(text[at + 1])) return 0;
            previousIsDigit = false;
            ++at;
            continue;
        } else if ((c == '.' || c == ',') && point && !sawPoint) {
            sawPoint = true;
            previousIsDigit = false;
            out += '.';
            ++at;
            continue;
        } else {
            break;
        }
        out += c;
        ++at;
    }
    return digits;
}

double toDouble(const std::string& clean) {
    // strtod follows the process locale, which the window sets from the environment.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(clean.c_str(), nullptr, cLocale);
}

// The text as a double by the grammar of floating-point literals: sign, decimal or "0x"
// hexadecimal digits with one point, exponent ("p" required for hexadecimal), single underscores
// between digits, "inf", "infinity" and "nan". Nothing on overflow.
std::optional<double> parseNumber(std::string_view text) {
    std::string clean;
    clean.reserve(text.size() + 2);  // one copy of the text at most, never grown into a second
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) clean += text[at++];
    const std::string_view rest = text.substr(at);
    const bool negative = !clean.empty() && clean[0] == '-';
    if (equalsIgnoringAsciiCase(rest, "inf") || equalsIgnoringAsciiCase(rest, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (clean.empty() && equalsIgnoringAsciiCase(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();

    const bool hex = rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
    if (hex) {
        clean += "0x";
        at += 2;
    }
    if (readDigits(text, at, clean, hex ? isHexDigit : isAsciiDigit, true, hex) == 0) return std::nullopt;
    const bool hasExponent =
        at < text.size() && (hex ? (text[at] == 'p' || text[at] == 'P') : (text[at] == 'e' || text[at] == 'E'));
    if (hex && !hasExponent) return std::nullopt;
    if (hasExponent) {
        clean += text[at++];
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) clean += text[at++];
        if (readDigits(text, at, clean, isAsciiDigit, false) == 0) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    const double value = toDouble(clean);
    if (std::isinf(value)) return std::nullopt;  // overflow; underflow rounds towards zero
    return value;
}

}  // namespace

std::string calculateTotal(std::string_view mengeStr, std::string_view preisStr) {
    const auto menge = parseNumber(mengeStr);
    const auto preis = parseNumber(preisStr);
    if (!menge || !preis) return {};
    const double total = *menge * *preis;
    if (std::isnan(total)) return "NaN";
    if (std::isinf(total)) return total > 0 ? "+Inf" : "-Inf";

    // Fixed notation with two decimals, rounded from the double's exact value, ties to even.
    char buffer[400];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), total, std::chars_format::fixed, 2);
    std::string formatted(buffer, result.ptr);
    formatted[formatted.size() - 3] = ',';
    return formatted;
}

}  // namespace kavri
