// SPDX-License-Identifier: MIT
#include "table/month_chart.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "table/order_sums.h"
#include "table/sheet_xml.h"
#include "table/table_words.h"
#include "table/workbook_parts.h"

namespace kavri {

namespace {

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

std::string monthChart(const std::vector<MonthRow>& months) {
    Points labels;
    Points values;
    Points openValues;
    for (const MonthRow& row : months) {
        labels.emplace_back(std::to_string(monthSerial(row.month)));
        std::string value;
        values.push_back(appendSheetUnits(value, row.value, 2) ? std::optional(value) : std::nullopt);
        std::string open;
        openValues.push_back(appendSheetUnits(open, row.openValue, 2) ? std::optional(open) : std::nullopt);
    }
    const auto lastRow = static_cast<std::uint32_t>(std::max<std::size_t>(months.size() + 1, 2));
    std::string chart(kXmlDeclaration);
    chart +=
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<c:lang val=\"de-DE\"/><c:chart>";
    appendTitle(chart, kChartTitle);
    chart += "<c:autoTitleDeleted val=\"0\"/><c:plotArea><c:layout/><c:barChart><c:barDir val=\"col\"/>";
    chart += "<c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>";
    appendSeries(chart, 0, 'C', lastRow, labels, values);
    appendSeries(chart, 1, 'D', lastRow, labels, openValues);
    chart += "<c:gapWidth val=\"150\"/><c:axId val=\"50010001\"/><c:axId val=\"50010002\"/></c:barChart>";
    appendAxes(chart);
    chart += "</c:plotArea><c:legend><c:legendPos val=\"b\"/><c:overlay val=\"0\"/></c:legend>";
    chart += "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart></c:chartSpace>";
    return chart;
}

}  // namespace kavri
