// SPDX-License-Identifier: MIT
// What a CSV field becomes in a cell of the table: its type, taken by one rule from the field's own
// text, and its value as the sheet's XML writes it. Every shop text gives a cell the format can
// hold, and no text is ever a formula.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

// The date dd.mm.yy as a date; a quantity that is an integer, and a price or total that is a German
// decimal ("12,50", "-3,5", also in groups of three with points: "1.234,56"), as numbers of at most
// 15 significant digits, which a cell holds exactly; everything else as the text the CSV file
// holds. An empty field is an empty cell.
enum class CellKind { Text, Date, Quantity, Amount };
[[nodiscard]] CellKind cellKindOf(std::size_t column, std::string_view field);

// The kind a column's fields take when their text allows.
[[nodiscard]] CellKind columnKind(std::size_t column);

// The number that a Quantity or Amount field says, as the sheet writes it ("-1234.56"), appended
// to `out`; false, and nothing appended, when the field says none that the rule takes.
bool appendSheetNumber(std::string& out, CellKind kind, std::string_view field);

// The sheet's serial day number of an order date (days since 30 December 1899).
[[nodiscard]] std::optional<std::int64_t> sheetDateSerial(std::string_view field);

// A cell holds at most this many characters.
inline constexpr std::size_t kMaxCellCharacters = 32767;

// Appends `field` as the text of a cell in the sheet's XML: markup escaped; what XML cannot hold
// (control characters but tab and line feed, U+FFFE, U+FFFF) and the carriage return, which a
// reader would turn into a line feed, in the format's own escape _xHHHH_ or, for the
// noncharacters and each byte that is not UTF-8, as U+FFFD; a text that would read as such an
// escape kept as written by escaping its underscore. Cut where the cell would hold more than
// kMaxCellCharacters characters, each escape counted whole; gives whether it was cut.
bool appendSheetText(std::string& out, std::string_view field);

}  // namespace kavri
