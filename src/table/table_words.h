// SPDX-License-Identifier: MIT
// The table's own words: the names of the sheets beside the positions (whose sheet is named for the
// mode, as the window names it), their headers, the total's label and the chart's titles.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kavri {

inline constexpr std::string_view kOrdersSheetName = "Aufträge";
inline constexpr std::array<std::string_view, 11> kOrdersHeader = {
    "Auftrags-Nr", "Datum",     "Positionen",  "AU Menge",     "Offen",    "Geliefert",
    "Fakturiert",  "Storniert", "Bestellwert", "Offener Wert", "Ohne Wert"};
inline constexpr std::string_view kTotalLabel = "Summe";

// The note below the total where the sheet's bound left the last `count` orders out of it.
[[nodiscard]] inline std::string ordersLeftOutNote(std::size_t count) {
    if (count == 1) return "Ohne den letzten Auftrag: Er steht nur in den Positionen und den Monaten.";
    return "Ohne die letzten " + std::to_string(count) + " Aufträge: Sie stehen nur in den Positionen und den Monaten.";
}

inline constexpr std::string_view kMonthsSheetName = "Monate";
inline constexpr std::array<std::string_view, 5> kMonthsHeader = {"Monat", "Aufträge", "Bestellwert", "Offener Wert",
                                                                  "Ohne Wert"};

inline constexpr std::string_view kChartName = "Diagramm 1";
inline constexpr std::string_view kChartTitle = "Bestellwert und offener Wert je Monat";
inline constexpr std::string_view kChartCategoryTitle = "Monat";
inline constexpr std::string_view kChartValueTitle = "Wert";

}  // namespace kavri
