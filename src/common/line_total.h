// SPDX-License-Identifier: MIT
// The line total of a record: quantity times price, as the records write it, and as the table
// computes the open value of a position by the same rule.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

// Quantity times price with two decimals and a decimal comma ("37,50"), "NaN", "+Inf" or "-Inf";
// empty when either text is not a number (after "," became ".") or overflows.
[[nodiscard]] std::string calculateTotal(std::string_view mengeStr, std::string_view preisStr);

}  // namespace kavri
