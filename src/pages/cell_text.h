// SPDX-License-Identifier: MIT
// The rules that turn the text of a table cell into a CSV field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

// Each run of tab, line feed, form feed, carriage return and space becomes one space; then Unicode
// white space is removed at both ends.
[[nodiscard]] std::string stripText(std::string_view text);

// The first run of digits, "," and "." in the text trimmed of Unicode white space; empty if none.
// A view into `text`.
[[nodiscard]] std::string_view extractNumber(std::string_view text);

// Quantity times price with two decimals and a decimal comma ("37,50"), "NaN", "+Inf" or "-Inf";
// empty when either text is not a number (after "," became ".") or overflows.
[[nodiscard]] std::string calculateTotal(std::string_view mengeStr, std::string_view preisStr);

// A quantity as a signed 64-bit integer: an optional sign and ASCII digits, else 0; beyond the
// range, the nearest limit.
[[nodiscard]] int64_t quantityValue(std::string_view text);

}  // namespace kavri
