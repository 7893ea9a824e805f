// SPDX-License-Identifier: MIT
// The two modes of a run, as the summary and the CSV file's name show them, and as the window and
// the table's sheet name them.
#pragma once

#include <string_view>

namespace kavri {

inline constexpr std::string_view kListTypeAll = "alle";    // every ordered article
inline constexpr std::string_view kListTypeOpen = "offen";  // only those not fully delivered

inline constexpr std::string_view kListTypeAllLabel = "Alle bestellte Artikel";
inline constexpr std::string_view kListTypeOpenLabel = "Nur offene Artikel";

constexpr std::string_view listTypeLabel(std::string_view listType) {
    return listType == kListTypeOpen ? kListTypeOpenLabel : kListTypeAllLabel;
}

}  // namespace kavri
