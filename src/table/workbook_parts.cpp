// SPDX-License-Identifier: MIT
#include "table/workbook_parts.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "common/ascii.h"
#include "table/table_words.h"

namespace kavri {

namespace {

// Default types cover parts by extension, so a sheet, drawing or chart listed here needs its own
// Override to be read as more than plain XML. The names are the part names of the header with a
// leading slash. The text must end in exactly "</Types>", since withEntry makes room for the
// changes sheet by cutting that many characters off the end.
constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet3.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/drawings/drawing1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
    "<Override PartName=\"/xl/charts/chart1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"
    "</Types>";

// A reader enters the package here: this one relationship leads to xl/workbook.xml, so its target
// has to agree with kWorkbookPart.
constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// The ids are what workbookPart writes as r:id for its sheets, so both must change together. The
// styles hold rId4, which is why the fourth sheet does not.
constexpr std::string_view kWorkbookRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet3.xml\"/>"
    "<Relationship Id=\"rId4\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// The cell styles by their index, as Style names them: plain, bold, date, amount; the same three
// with the light fill of an open position; a month; a bold amount.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"DD.MM.YY\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\"/><numFmt numFmtId=\"166\" formatCode=\"MM.YYYY\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFF2CC\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"9\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
    "applyFill=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
    "applyFill=\"1\"/>"
    "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
    "applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs count=\"0\"/><tableStyles count=\"0\"/>"
    "</styleSheet>";

// The changes sheet's entries in the content types and the workbook's relationships, before their
// closing tags.
constexpr std::string_view kChangesSheetType =
    "<Override PartName=\"/xl/worksheets/sheet4.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
// rId5 follows the styles' rId4; workbookPart gives the changes sheet this same id beside its
// sheetId of 4.
constexpr std::string_view kChangesSheetRelationship =
    "<Relationship Id=\"rId5\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet4.xml\"/>";

// `part` with `entry` before its closing tag, `closing`.
std::string withEntry(std::string_view part, std::string_view closing, std::string_view entry) {
    // The cut goes by length alone and compares nothing: `part` must end in `closing`, with no
    // space or newline after it. For "</Types>" the last 8 characters go, the entry is appended,
    // and the tag is put back.
    std::string with(part.substr(0, part.size() - closing.size()));
    return with + std::string(entry) + std::string(closing);
}

// The start of a sheet up to its first row: shown first or not, its first row frozen, and its
// columns as wide as their usual texts, or as the widest value `fits` says a column shows, with
// room for a bold one; in characters and the five pixels of padding that a width takes in the format.
std::string sheetStart(bool shown, std::initializer_list<std::size_t> widths, std::span<const std::size_t> fits = {},
                       int frozenRows = 1) {
    // The text begins without the XML declaration, unlike workbookPart and drawingPart, which
    // include it. The r namespace is declared for every sheet because the drawing element that
    // sheetEnd may add uses r:id.
    std::string start =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheetViews><sheetView ";
    // Just the positions sheet passes true. It is also the first in workbookPart's list, the tab
    // that a workbook without an activeTab opens on, so the two agree.
    if (shown) start += "tabSelected=\"1\" ";
    // topLeftCell names the first row that scrolls: one frozen row gives A2, two give A3.
    start += "workbookViewId=\"0\"><pane ySplit=\"" + std::to_string(frozenRows) + "\" topLeftCell=\"A" +
             std::to_string(frozenRows + 1) +
             "\" activePane=\"bottomLeft\" state=\"frozen\"/>"
             "<selection pane=\"bottomLeft\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    // Counts from 0 to index `fits`, and is raised before it is written, as the format numbers
    // columns from 1.
    std::size_t column = 0;
    for (const std::size_t usual : widths) {
        // `fits` may be empty or shorter than `widths`; a column without a value there, or with 0,
        // keeps its usual width. With a usual width of 10, a value of 13 characters gives 15,
        // while one of 7 gives 9 and so stays at 10.
        const std::size_t width = column < fits.size() && fits[column] > 0 ? std::max(usual, fits[column] + 2) : usual;
        // The increment has to come after fits[column] is read above, or each column would take
        // its neighbour's width.
        const std::string n = std::to_string(++column);
        // The fraction is the padding: 5 pixels over a digit 7 pixels wide is 0.714, cut down to
        // 256ths as the format does, 182/256 = 0.7109375.
        start += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + std::to_string(width) +
                 ".7109375\" customWidth=\"1\"/>";
    }
    // sheetData is left open for the rows; sheetEnd closes it.
    return start + "</cols><sheetData>";
}

// The format fixes the order of a sheet's elements: these margins come after the filter and before
// the drawing, as sheetEnd places them.
constexpr std::string_view kPageMargins =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";

// rId1 is the id in sheetEnd's drawing element. The target is relative to xl/worksheets, the
// folder of the sheet, hence the step up.
constexpr std::string_view kMonthsSheetRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
    "Target=\"../drawings/drawing1.xml\"/>"
    "</Relationships>";

// Ids count within the part they belong to, so this rId1, which drawingPart's chart element uses,
// does not clash with the months sheet's.
constexpr std::string_view kDrawingRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
    "Target=\"../charts/chart1.xml\"/>"
    "</Relationships>";

// "<definedName …>'Sheet'!$A$1:$M$5</definedName>": the filter of the sheet at `index`, from its
// header row `headerRow` to row `lastRow`.
std::string filterName(int index, std::string_view sheetName, char lastColumn, std::uint32_t lastRow,
                       std::uint32_t headerRow = 1) {
    // localSheetId is the sheet's place in the workbook's list, counted from 0, not its sheetId.
    // For the changes sheet, index 3 with header row 2, last column J and last row 9 gives
    // $A$2:$J$9.
    return "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(index) + "\" hidden=\"1\">" +
           sheetReference(sheetName) + "!$A$" + std::to_string(headerRow) + ":$" + lastColumn + "$" +
           std::to_string(lastRow) + "</definedName>";
}

}  // namespace

// The flag must agree with the `changeRows` later given to workbookPart: a changes sheet listed
// there needs the rId5 that is added here. The views point into constants and function statics, so
// they stay valid after the call; both longer texts are built once, at the first call, whichever
// variant is asked for.
std::array<FixedPart, 4> fixedParts(bool withChangesSheet) {
    static const std::string contentTypes = withEntry(kContentTypes, "</Types>", kChangesSheetType);
    static const std::string relationships =
        withEntry(kWorkbookRelationships, "</Relationships>", kChangesSheetRelationship);
    return {{
        {"[Content_Types].xml", withChangesSheet ? std::string_view(contentTypes) : kContentTypes},
        {"_rels/.rels", kPackageRelationships},
        {"xl/_rels/workbook.xml.rels", withChangesSheet ? std::string_view(relationships) : kWorkbookRelationships},
        {"xl/styles.xml", kStyles},
    }};
}

// The 13 widths are columns A to M, the range that workbookPart filters. They are fixed because
// this start precedes rows that are written as the records come, before their widest value is
// known. The static keeps the returned view valid.
std::string_view positionsSheetStart() {
    static const std::string start = sheetStart(true, {14, 10, 12, 40, 14, 10, 10, 8, 10, 11, 10, 12, 13});
    return start;
}

// The 11 widths are columns A to K, as in the orders' filter. The text depends on `shown`, so each
// call builds and returns its own string.
std::string ordersSheetStart(std::span<const std::size_t> shown) {
    return sheetStart(false, {14, 10, 10, 10, 10, 10, 10, 10, 13, 13, 10}, shown);
}

// Five columns, A to E, which leaves F free for the chart that drawingPart anchors there.
std::string monthsSheetStart(std::span<const std::size_t> shown) {
    return sheetStart(false, {10, 10, 13, 13, 10}, shown);
}

// The 10 widths are columns A to J. Two rows are frozen because the header is in row 2, below the
// title, where the filter of this sheet also starts.
std::string_view changesSheetStart() {
    static const std::string start = sheetStart(false, {14, 10, 12, 40, 14, 10, 16, 12, 14, 14}, {}, 2);
    return start;
}

// What is appended here has to stay within kSheetEndBytes. With the filter range A1:M1048576 and a
// drawing it comes to 165 bytes of the 256, so a longer element added here needs that bound
// checked again.
std::string sheetEnd(std::string_view filterRange, bool withDrawing) {
    std::string end = "</sheetData>";
    // An empty range leaves the element out. Where there is one, it should cover the same cells as
    // the hidden name that workbookPart writes for the sheet.
    if (!filterRange.empty()) end += "<autoFilter ref=\"" + std::string(filterRange) + "\"/>";
    end += kPageMargins;
    if (withDrawing) end += "<drawing r:id=\"rId1\"/>";
    return end + "</worksheet>";
}

// The row counts are the numbers of the last rows, headers included, as they end the filter
// ranges. A 0 for `positionsRows` drops just that sheet's filter name, while a 0 for `changeRows`
// drops the changes sheet altogether.
std::string workbookPart(std::string_view positionsName, std::uint32_t positionsRows, std::uint32_t orderRows,
                         std::uint32_t changeRows) {
    std::string part(kXmlDeclaration);
    part +=
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/>"
        "</bookViews><sheets><sheet name=\"";
    // The name goes into the attribute unescaped, so it must hold no quote and no markup.
    part += positionsName;
    part += "\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"";
    part += kOrdersSheetName;
    part += "\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"";
    part += kMonthsSheetName;
    part += "\" sheetId=\"3\" r:id=\"rId3\"/>";
    // The changes sheet comes last, so leaving it out does not shift the places that the other
    // sheets' filter names count by.
    if (changeRows > 0) {
        part += "<sheet name=\"";
        part += kChangesSheetName;
        part += "\" sheetId=\"4\" r:id=\"rId5\"/>";
    }
    part += "</sheets>";
    // The filter buttons' ranges, as names of their sheets that the format hides.
    part += "<definedNames>";
    if (positionsRows > 0) part += filterName(0, positionsName, 'M', positionsRows);
    // Written without a condition, so `orderRows` must be at least 1, the header's row, and
    // definedNames is never empty.
    part += filterName(1, kOrdersSheetName, 'K', orderRows);
    // Index 3 is right because three sheets stand before this one in the list; the 2 skips the
    // title row.
    if (changeRows > 0) part += filterName(3, kChangesSheetName, 'J', changeRows, 2);
    part += "</definedNames></workbook>";
    return part;
}

std::string sheetReference(std::string_view name) {
    // The check for an empty name is needed because all_of is true of an empty range. A space, a
    // hyphen or a byte of a non-ASCII letter is enough to bring the quotes.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '_';
    });
    return plain ? std::string(name) : "'" + std::string(name) + "'";
}

std::string_view monthsSheetRelationships() { return kMonthsSheetRelationships; }

std::string drawingPart() {
    // The chart beside the months, from F2, 720 by 432 pixels: it is read without scrolling.
    std::string part(kXmlDeclaration);
    // Anchor columns and rows count from 0, so 5 and 1 are F2. Across, 11 default columns of 64
    // pixels are 704, and 152400 units at 9525 a pixel add 16: 720. Down, 21 rows of 20 pixels are
    // 420, and 114300 units add 12: 432. A change to the sheets' default row height changes the
    // chart's height too.
    part +=
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        "<xdr:twoCellAnchor editAs=\"oneCell\">"
        "<xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff>"
        "</xdr:from>"
        "<xdr:to><xdr:col>16</xdr:col><xdr:colOff>152400</xdr:colOff><xdr:row>22</xdr:row>"
        "<xdr:rowOff>114300</xdr:rowOff></xdr:to>"
        "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"";
    part += kChartName;
    // The frame's own offset and extent stay 0, as the anchor's two corners place it. rId1 is
    // looked up in drawingRelationships, which leads to the chart part.
    part +=
        "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
        "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
        "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\"/>"
        "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>";
    return part;
}

std::string_view drawingRelationships() { return kDrawingRelationships; }

}  // namespace kavri
