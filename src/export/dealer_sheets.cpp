// SPDX-License-Identifier: MIT
#include "export/dealer_sheets.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "export/sheet_xml.h"
#include "export/table_words.h"
#include "export/workbook_parts.h"

namespace kavri {

namespace {

constexpr char kLastOrderColumn = 'K';
constexpr char kLastMonthColumn = 'E';

// A row of header texts, in bold.
template <typename Header>
void appendHeader(std::string& out, const Header& header) {
    beginRow(out, "1");
    char column = 'A';
    for (const std::string_view name : header) appendTextCell(out, column++, "1", name, Style::Bold);
    endRow(out);
}

// Appends a cell of a sum and keeps the widest value its column shows.
void appendWidestUnitsCell(std::string& out, char column, std::string_view row, SheetUnits units, int decimals,
                           Style numberStyle, Style textStyle, std::span<std::size_t> widest) {
    std::size_t& shown = widest[static_cast<std::size_t>(column - 'A')];
    shown = std::max(shown, appendUnitsCell(out, column, row, units, decimals, numberStyle, textStyle));
}

// The cells C to K of an order's row, or of the total: positions, quantities, value, open value,
// and the positions without a value.
void appendSums(std::string& out, std::string_view row, const OrderSums& sums, bool bold,
                std::span<std::size_t> widest) {
    const Style plain = bold ? Style::Bold : Style::Plain;
    const Style amount = bold ? Style::BoldAmount : Style::Amount;
    appendWidestUnitsCell(out, 'C', row, static_cast<SheetUnits>(sums.positions), 0, plain, plain, widest);
    char column = 'D';
    for (const SheetUnits pieces : sums.quantities) {
        appendWidestUnitsCell(out, column++, row, pieces, 0, plain, plain, widest);
    }
    appendWidestUnitsCell(out, 'I', row, sums.value, 2, amount, plain, widest);
    appendWidestUnitsCell(out, 'J', row, sums.openValue, 2, amount, plain, widest);
    appendWidestUnitsCell(out, kLastOrderColumn, row, static_cast<SheetUnits>(sums.withoutValue), 0, plain, plain,
                          widest);
}

// A chart title, or an axis title, as rich text.
void appendTitle(std::string& out, std::string_view text) {
    out +=
        "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:rPr lang=\"de-DE\"/>"
        "<a:t>";
    out += text;
    out += "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
}

// The numbers a chart takes from the cells it refers to: none where a cell holds text.
using Points = std::vector<std::optional<std::string>>;

// A reference to cells of the months sheet, and the numbers they hold.
void appendNumbers(std::string& out, std::string_view range, std::string_view format, const Points& points) {
    out += "<c:numRef><c:f>" + sheetReference(kMonthsSheetName) + "!" + std::string(range) + "</c:f><c:numCache>";
    out += "<c:formatCode>" + std::string(format) + "</c:formatCode>";
    out += "<c:ptCount val=\"" + std::to_string(points.size()) + "\"/>";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i]) out += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + *points[i] + "</c:v></c:pt>";
    }
    out += "</c:numCache></c:numRef>";
}

// A series of the chart: the values of `column` by month, named by the column's header, in a
// colour of its own (the package has no theme that automatic colours would come from).
void appendSeries(std::string& out, int index, char column, std::uint32_t lastRow, const Points& months,
                  const Points& values) {
    static constexpr std::string_view kColours[] = {"4472C4", "ED7D31"};
    const std::string n = std::to_string(index);
    out += "<c:ser><c:idx val=\"" + n + "\"/><c:order val=\"" + n + "\"/><c:tx><c:strRef><c:f>" +
           sheetReference(kMonthsSheetName) + "!$" + column + "$1</c:f>";
    out += "<c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>" +
           std::string(kMonthsHeader[static_cast<std::size_t>(column - 'A')]) + "</c:v></c:pt></c:strCache>";
    out += "</c:strRef></c:tx><c:spPr><a:solidFill><a:srgbClr val=\"";
    out += kColours[static_cast<std::size_t>(index)];
    out += "\"/></a:solidFill></c:spPr><c:invertIfNegative val=\"0\"/><c:cat>";
    appendNumbers(out, cellRange('A', 2, 'A', lastRow, true), "MM.YYYY", months);
    out += "</c:cat><c:val>";
    appendNumbers(out, cellRange(column, 2, column, lastRow, true), "#,##0.00", values);
    out += "</c:val></c:ser>";
}

// The months along the bottom, the values up the side, each with its title.
void appendAxes(std::string& out) {
    out += "<c:catAx><c:axId val=\"50010001\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>";
    out += "<c:delete val=\"0\"/><c:axPos val=\"b\"/>";
    appendTitle(out, kChartCategoryTitle);
    // A text axis, labelled in the format that the sheet shows its months in: as a date axis
    // (auto), readers space and label the bars by the calendar, not by the sheet's rows, and some
    // show the day numbers where the format is only the cells'.
    out += "<c:numFmt formatCode=\"MM.YYYY\" sourceLinked=\"0\"/><c:tickLblPos val=\"nextTo\"/>";
    out += "<c:crossAx val=\"50010002\"/><c:crosses val=\"autoZero\"/><c:auto val=\"0\"/>";
    out += "<c:lblAlgn val=\"ctr\"/><c:lblOffset val=\"100\"/><c:noMultiLvlLbl val=\"0\"/></c:catAx>";
    out += "<c:valAx><c:axId val=\"50010002\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>";
    out += "<c:delete val=\"0\"/><c:axPos val=\"l\"/><c:majorGridlines/>";
    appendTitle(out, kChartValueTitle);
    out += "<c:numFmt formatCode=\"#,##0.00\" sourceLinked=\"1\"/><c:tickLblPos val=\"nextTo\"/>";
    out += "<c:crossAx val=\"50010001\"/><c:crosses val=\"autoZero\"/><c:crossBetween val=\"between\"/></c:valAx>";
}

}  // namespace

void DealerSheets::add(const Record& record) { order_.add(record); }

void DealerSheets::endOrder(std::string_view nr, std::string_view date) {
    const OrderSums sums = order_;
    order_ = {};
    if (const std::optional<int> month = orderMonth(date)) {
        Month& counted = months_[*month];
        ++counted.orders;
        counted.sums.add(sums);
    }
    if (leftOut_ > 0 || orderRows_ == limits_.orderRows) {
        ++leftOut_;
        return;
    }
    const std::string row = std::to_string(orderRows_ + 2);
    std::string xml;
    beginRow(xml, row);
    appendTextCell(xml, 'A', row, nr, Style::Plain);
    if (const std::optional<std::int64_t> serial = sheetDateSerial(date)) {
        appendNumberCell(xml, 'B', row, std::to_string(*serial), Style::Date);
    } else if (!date.empty()) {
        appendTextCell(xml, 'B', row, date, Style::Plain);
    }
    std::array<std::size_t, kOrdersHeader.size()> widest = orderWidest_;
    appendSums(xml, row, sums, false, widest);
    endRow(xml);
    if (rows_.size() + xml.size() > limits_.orderBytes) {
        ++leftOut_;
        return;
    }
    rows_ += xml;
    orderWidest_ = widest;
    ++orderRows_;
    total_.add(sums);
}

void DealerSheets::passOrdersSheet(const std::function<void(std::string_view)>& pass) {
    // The total comes last, but its width counts for its columns from the start.
    std::string end;
    const std::string row = std::to_string(orderRows_ + 2);
    beginRow(end, row);
    appendTextCell(end, 'A', row, kTotalLabel, Style::Bold);
    appendSums(end, row, total_, true, orderWidest_);
    endRow(end);
    if (leftOut_ > 0) {
        const std::string noteRow = std::to_string(orderRows_ + 3);
        beginRow(end, noteRow);
        appendTextCell(end, 'A', noteRow, ordersLeftOutNote(leftOut_), Style::Plain);
        endRow(end);
    }
    std::string start(kXmlDeclaration);
    start += ordersSheetStart(orderWidest_);
    appendHeader(start, kOrdersHeader);
    pass(start);
    pass(rows_);
    rows_ = {};
    pass(end + sheetEnd(cellRange('A', 1, kLastOrderColumn, orderFilterRows())));
}

std::string DealerSheets::monthsSheet() const {
    std::string rows;
    std::array<std::size_t, kMonthsHeader.size()> widest{};
    std::uint32_t number = 2;
    for (const auto& [month, counted] : months_) {
        const std::string row = std::to_string(number++);
        beginRow(rows, row);
        appendNumberCell(rows, 'A', row, std::to_string(monthSerial(month)), Style::Month);
        appendNumberCell(rows, 'B', row, std::to_string(counted.orders), Style::Plain);
        appendWidestUnitsCell(rows, 'C', row, counted.sums.value, 2, Style::Amount, Style::Plain, widest);
        appendWidestUnitsCell(rows, 'D', row, counted.sums.openValue, 2, Style::Amount, Style::Plain, widest);
        appendNumberCell(rows, kLastMonthColumn, row, std::to_string(counted.sums.withoutValue), Style::Plain);
        endRow(rows);
    }
    std::string sheet(kXmlDeclaration);
    sheet += monthsSheetStart(widest);
    appendHeader(sheet, kMonthsHeader);
    return sheet + rows + sheetEnd({}, true);
}

std::string DealerSheets::chart() const {
    // Its cells' values go with the references, for readers that show a chart as it was saved.
    Points months;
    Points values;
    Points openValues;
    for (const auto& [month, counted] : months_) {
        months.emplace_back(std::to_string(monthSerial(month)));
        std::string value;
        values.push_back(appendSheetUnits(value, counted.sums.value, 2) ? std::optional(value) : std::nullopt);
        std::string open;
        openValues.push_back(appendSheetUnits(open, counted.sums.openValue, 2) ? std::optional(open) : std::nullopt);
    }
    const auto lastRow = static_cast<std::uint32_t>(std::max<std::size_t>(months_.size() + 1, 2));
    std::string chart(kXmlDeclaration);
    chart +=
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<c:lang val=\"de-DE\"/><c:chart>";
    appendTitle(chart, kChartTitle);
    chart += "<c:autoTitleDeleted val=\"0\"/><c:plotArea><c:layout/><c:barChart><c:barDir val=\"col\"/>";
    chart += "<c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>";
    appendSeries(chart, 0, 'C', lastRow, months, values);
    appendSeries(chart, 1, 'D', lastRow, months, openValues);
    chart += "<c:gapWidth val=\"150\"/><c:axId val=\"50010001\"/><c:axId val=\"50010002\"/></c:barChart>";
    appendAxes(chart);
    chart += "</c:plotArea><c:legend><c:legendPos val=\"b\"/><c:overlay val=\"0\"/></c:legend>";
    chart += "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart></c:chartSpace>";
    return chart;
}

}  // namespace kavri
