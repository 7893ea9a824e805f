// SPDX-License-Identifier: MIT
// The two modes of a run, as the summary and the CSV file's name show them.
#pragma once

#include <string_view>

namespace kavri {

inline constexpr std::string_view kListTypeAll = "alle";    // every ordered article
inline constexpr std::string_view kListTypeOpen = "offen";  // only those not fully delivered

}  // namespace kavri
