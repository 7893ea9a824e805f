// SPDX-License-Identifier: MIT
// Rows and cells of a sheet's XML, as every sheet of the table writes them: a cell by its column
// letter and row, its style (see Style), and its value as a number, a date or an inline text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "table/sheet_cells.h"

namespace kavri {

// The table's cell styles, by their index in its style sheet (workbook_parts.cpp): plain, bold (a
// header, a total's label), a date, an amount, the same three filled as an open position, a month,
// and a bold amount (a total).
enum class Style : std::uint8_t { Plain, Bold, Date, Amount, Open, OpenDate, OpenAmount, Month, BoldAmount };

// "<row r="5">"; with a style that fills the row's empty cells too.
void beginRow(std::string& out, std::string_view row);
void beginRow(std::string& out, std::string_view row, Style style);
void endRow(std::string& out);

// A cell of `number`, as the sheet's XML writes a number ("-1234.56").
void appendNumberCell(std::string& out, char column, std::string_view row, std::string_view number, Style style);
// A cell of a date or a month, as the sheet's serial day number (sheetDateSerial, monthSerial).
void appendSerialCell(std::string& out, char column, std::string_view row, std::int64_t serial, Style style);
// A cell of `text`, escaped as appendSheetText() escapes it; gives whether the text was cut.
bool appendTextCell(std::string& out, char column, std::string_view row, std::string_view text, Style style);
// The styles of a field's cell by what it shows: a text, a date, an amount (a quantity is plain).
struct FieldStyles {
    Style plain = Style::Plain;
    Style date = Style::Date;
    Style amount = Style::Amount;
};
// A cell of a CSV field of `kind` (columnKind) as the positions sheet shows it: a date, a number,
// or else its text; gives whether the text was cut.
bool appendFieldCell(std::string& out, char column, std::string_view row, CellKind kind, std::string_view field,
                     const FieldStyles& styles);

// A cell of a sum: a number within 15 significant digits in `numberStyle`, else its text in `textStyle`.
// Gives the characters that the cell shows: with decimals, a number in groups of three
// ("-1.234,56"); without, its digits.
std::size_t appendUnitsCell(std::string& out, char column, std::string_view row, SheetUnits units, int decimals,
                            Style numberStyle, Style textStyle);

// "A1:M5", a range of a sheet, as a filter or a formula names it; "$A$1:$M$5" absolute.
[[nodiscard]] std::string cellRange(char firstColumn, std::uint32_t firstRow, char lastColumn, std::uint32_t lastRow,
                                    bool absolute = false);

}  // namespace kavri
