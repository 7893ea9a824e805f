// SPDX-License-Identifier: MIT
// The rule that turns the text of a table cell into a CSV field, as the page reader gives it.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

// Each run of tab, line feed, form feed, carriage return and space becomes one space; then Unicode
// white space is removed at both ends.
[[nodiscard]] std::string stripText(std::string_view text);

}  // namespace kavri
