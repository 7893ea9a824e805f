// SPDX-License-Identifier: MIT
// The rules that turn an article row's cells into the computed fields of its record: the price taken
// out of its cell, the line total, and the quantities that the mode "offen" compares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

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
