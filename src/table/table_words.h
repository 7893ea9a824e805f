// SPDX-License-Identifier: MIT
// The table's own words: the names of the sheets beside the positions (whose sheet is named for the
// mode, as the window names it), their headers, the total's label, the kinds of change and the
// chart's titles.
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

// The sheet of what changed since an earlier export of the mode: its title row names that export.
inline constexpr std::string_view kChangesSheetName = "Änderungen";
inline constexpr std::array<std::string_view, 10> kChangesHeader = {
    "Auftrags-Nr", "Datum", "Art-Nr", "Bezeichnung", "Farbe", "Groesse", "Änderung", "Feld", "Vorher", "Jetzt"};
[[nodiscard]] inline std::string changesTitle(std::string_view earlierDay) {
    return "Änderungen seit dem Export vom " + std::string(earlierDay);
}
inline constexpr std::string_view kNewOrder = "Neuer Auftrag";
inline constexpr std::string_view kNewPosition = "Neue Position";
inline constexpr std::string_view kChanged = "Geändert";
inline constexpr std::string_view kGone = "Entfallen";                 // in the mode "alle"
inline constexpr std::string_view kNoLongerOpen = "Nicht mehr offen";  // in the mode "offen"
inline constexpr std::string_view kNoChanges = "Keine Änderungen.";
inline constexpr std::string_view kNotCompared = "Nicht verglichen: Der Shop hat die Anmeldung abgelehnt.";
// The note below the changes where the sheet's bound left the last `count` out.
[[nodiscard]] inline std::string changesLeftOutNote(std::size_t count) {
    if (count == 1) return "Eine weitere Änderung fasst dieses Blatt nicht.";
    return "Weitere " + std::to_string(count) + " Änderungen fasst dieses Blatt nicht.";
}

inline constexpr std::string_view kChartName = "Diagramm 1";
inline constexpr std::string_view kChartTitle = "Bestellwert und offener Wert je Monat";
inline constexpr std::string_view kChartCategoryTitle = "Monat";
inline constexpr std::string_view kChartValueTitle = "Wert";

}  // namespace kavri
