// SPDX-License-Identifier: MIT
// The rules that turn an article row's cells into the computed fields of its record: the price taken
// out of its cell, and the quantities that the mode "offen" compares. The line total's rule is the
// toolbox's (common/line_total.h), which the table's sums share.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavri {

// The first run of digits, "," and "." in the text trimmed of Unicode white space; empty if none.
// A view into `text`.
[[nodiscard]] std::string_view extractNumber(std::string_view text);

// A quantity as a signed 64-bit integer: an optional sign and ASCII digits, else 0; beyond the
// range, the nearest limit.
[[nodiscard]] int64_t quantityValue(std::string_view text);

}  // namespace kavri
