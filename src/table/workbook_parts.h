// SPDX-License-Identifier: MIT
// The parts of the table's package besides the sheets' rows: those that are the same in every
// table (the content types, the relationships, the styles), the start and end of each sheet, the
// workbook part that names the sheets and their filters, and the drawing that holds the chart.
// They are written in an order that readers which take the parts as they come can follow: the
// workbook part is never the last.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kavri {

inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The names of the parts.
inline constexpr std::string_view kPositionsSheetPart = "xl/worksheets/sheet1.xml";
inline constexpr std::string_view kWorkbookPart = "xl/workbook.xml";
inline constexpr std::string_view kOrdersSheetPart = "xl/worksheets/sheet2.xml";
inline constexpr std::string_view kMonthsSheetPart = "xl/worksheets/sheet3.xml";
inline constexpr std::string_view kMonthsSheetRelationshipsPart = "xl/worksheets/_rels/sheet3.xml.rels";
inline constexpr std::string_view kDrawingPart = "xl/drawings/drawing1.xml";
inline constexpr std::string_view kDrawingRelationshipsPart = "xl/drawings/_rels/drawing1.xml.rels";
inline constexpr std::string_view kChartPart = "xl/charts/chart1.xml";
inline constexpr std::string_view kChangesSheetPart = "xl/worksheets/sheet4.xml";

// A part and its XML below the declaration.
struct FixedPart {
    std::string_view name;
    std::string_view body;
};

// The parts that are the same in every table, written first; with the changes sheet among the
// parts where the table has one.
[[nodiscard]] std::array<FixedPart, 4> fixedParts(bool withChangesSheet);

// The start of the positions sheet, up to its first row: the first row frozen, the columns as wide
// as their usual texts, and this sheet the one shown.
[[nodiscard]] std::string_view positionsSheetStart();
// The start of the orders sheet and of the months sheet, likewise; a column is also wide enough for
// the widest value it shows, `shown[i]` characters in column i (0 where it has none).
[[nodiscard]] std::string ordersSheetStart(std::span<const std::size_t> shown);
[[nodiscard]] std::string monthsSheetStart(std::span<const std::size_t> shown);
// The start of the changes sheet: its title row and its header frozen.
[[nodiscard]] std::string_view changesSheetStart();
// The end of a sheet after its last row: its filter's range where it has one ("A1:M5"), the
// margins, and the drawing of the months sheet.
[[nodiscard]] std::string sheetEnd(std::string_view filterRange, bool withDrawing = false);
// What a sheet's end takes at most.
inline constexpr std::uint64_t kSheetEndBytes = 256;

// The workbook part: the sheets, the positions sheet named `positionsName`, and the hidden names
// that hold the filters of the positions (A1:M<positionsRows>) and of the orders (A1:K<orderRows>);
// where `changeRows` is not 0, the changes sheet too, and its filter (A2:J<changeRows>).
[[nodiscard]] std::string workbookPart(std::string_view positionsName, std::uint32_t positionsRows,
                                       std::uint32_t orderRows, std::uint32_t changeRows = 0);

// How a formula names a sheet: as it is where it is a plain name, else between quotes.
[[nodiscard]] std::string sheetReference(std::string_view name);

// The months sheet's relationship to its drawing, the drawing that anchors the chart beside the
// months, and the drawing's relationship to the chart.
[[nodiscard]] std::string_view monthsSheetRelationships();
[[nodiscard]] std::string drawingPart();
[[nodiscard]] std::string_view drawingRelationships();

}  // namespace kavri
