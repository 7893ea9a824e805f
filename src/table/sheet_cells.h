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

// A value in whole units of the smallest step it is counted in: pieces, or cents. Sums of them are
// exact, far past what a sheet shows as a number.
__extension__ using SheetUnits = __int128;

// The value that a Quantity or Amount field shows as a number, in units of 10^-decimals (pieces
// with 0, cents with 2): nothing where the sheet shows the field as text, or where it has more
// decimals than `decimals`.
[[nodiscard]] std::optional<SheetUnits> sheetUnits(CellKind kind, std::string_view field, int decimals);

// A sum of units as the sheet's XML holds it, appended to `out`: as a number ("-1234.56") within
// the 15 significant digits that a cell holds exactly, and true; else as the text the dealer reads
// ("-1234567890123456,78"), and false.
bool appendSheetUnits(std::string& out, SheetUnits units, int decimals);

// The sheet's serial day number of an order date (days since 30 December 1899), and of a day.
[[nodiscard]] std::optional<std::int64_t> sheetDateSerial(std::string_view field);
[[nodiscard]] std::int64_t sheetDaySerial(std::int64_t year, int month, int day);

// A cell holds at most this many characters.
inline constexpr std::size_t kMaxCellCharacters = 32767;

// Appends `field` as the text of a cell in the sheet's XML: markup escaped; what XML cannot hold
// (control characters but tab and line feed, U+FFFE, U+FFFF) and the carriage return, which a
// reader would turn into a line feed, in the format's own escape _xHHHH_ or, for the
// noncharacters and each byte that is not UTF-8, as U+FFFD; a text that would read as such an
// escape kept as written by escaping its underscore. Cut where the cell would show more than
// kMaxCellCharacters characters, as a reader counts them: an escape shows one; gives whether it
// was cut.
bool appendSheetText(std::string& out, std::string_view field);

}  // namespace kavri
