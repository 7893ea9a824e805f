// SPDX-License-Identifier: MIT
#include "table/summary_sheets.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "table/sheet_xml.h"
#include "table/table_words.h"
#include "table/workbook_parts.h"

namespace kavri {

namespace {

// These letters must follow the lengths of kOrdersHeader (11 names, A to K) and kMonthsHeader (5
// names, A to E). The first also ends the orders sheet's filter range.
constexpr char kLastOrderColumn = 'K';
constexpr char kLastMonthColumn = 'E';

// A row of header texts, in bold.
template <typename Header>
void appendHeader(std::string& out, const Header& header) {
    beginRow(out, "1");
    char column = 'A';
    // The letter is counted up with the names, which holds for single letters only, so a header
    // may have at most 26 names.
    for (const std::string_view name : header) appendTextCell(out, column++, "1", name, Style::Bold);
    endRow(out);
}

// Appends a cell of a sum and keeps the widest value its column shows.
void appendWidestUnitsCell(std::string& out, char column, std::string_view row, SheetUnits units, int decimals,
                           Style numberStyle, Style textStyle, std::span<std::size_t> widest) {
    // The letter gives the index, 'C' being 2. The span does not check it, so `widest` needs an
    // element for each column up to the one written.
    std::size_t& shown = widest[static_cast<std::size_t>(column - 'A')];
    shown = std::max(shown, appendUnitsCell(out, column, row, units, decimals, numberStyle, textStyle));
}

// The cells C to K of an order's row, or of the total: positions, quantities, value, open value,
// and the positions without a value.
void appendSums(std::string& out, std::string_view row, const OrderSums& sums, bool bold,
                std::span<std::size_t> widest) {
    // `plain` is also the text style of the amounts: a value too long for a number is written as
    // text, and still in bold in the total's row.
    const Style plain = bold ? Style::Bold : Style::Plain;
    const Style amount = bold ? Style::BoldAmount : Style::Amount;
    appendWidestUnitsCell(out, 'C', row, static_cast<SheetUnits>(sums.positions), 0, plain, plain, widest);
    char column = 'D';
    // D to H leave room for five quantities; a sixth would land on I, which the value takes below.
    for (const SheetUnits pieces : sums.quantities) {
        appendWidestUnitsCell(out, column++, row, pieces, 0, plain, plain, widest);
    }
    appendWidestUnitsCell(out, 'I', row, sums.value, 2, amount, plain, widest);
    appendWidestUnitsCell(out, 'J', row, sums.openValue, 2, amount, plain, widest);
    appendWidestUnitsCell(out, kLastOrderColumn, row, static_cast<SheetUnits>(sums.withoutValue), 0, plain, plain,
                          widest);
}

}  // namespace

// Positions gather in order_ alone. The months and the total take them over in endOrder(), so a
// position added after its order's end would count for the next order.
void SummarySheets::add(const Record& record) { order_.add(record); }

void SummarySheets::endOrder(std::string_view nr, std::string_view date) {
    const OrderSums sums = order_;
    // Emptied before any return below, so that the next order starts from zero even when this one
    // gets no row.
    order_ = {};
    // The month is counted before the bounds are tested, so the months sheet includes orders that
    // the orders sheet leaves out. An order whose date gives no month is in no month's sums but
    // can still have its row.
    if (const std::optional<int> month = orderMonth(date)) {
        Month& counted = months_[*month];
        ++counted.orders;
        counted.sums.add(sums);
    }
    // Once one order is left out, all later ones are too, even a shorter one that would fit. So
    // the sheet holds the first orders without a gap, and the note can speak of the last ones.
    if (leftOut_ > 0 || orderRows_ == limits_.orderRows) {
        ++leftOut_;
        return;
    }
    // Row 1 is the header, so the first order, with orderRows_ still 0, gets row 2.
    const std::string row = std::to_string(orderRows_ + 2);
    std::string xml;
    beginRow(xml, row);
    appendTextCell(xml, 'A', row, nr, Style::Plain);
    if (const std::optional<std::int64_t> serial = sheetDateSerial(date)) {
        appendSerialCell(xml, 'B', row, *serial, Style::Date);
    } else if (!date.empty()) {
        appendTextCell(xml, 'B', row, date, Style::Plain);
    }
    // Widths are measured on a copy, so that a row refused below does not widen the columns.
    std::array<std::size_t, kOrdersHeader.size()> widest = orderWidest_;
    appendSums(xml, row, sums, false, widest);
    endRow(xml);
    // The row is built first, because only then is its size known. As rows_ never passes
    // orderBytes, it stays within the room reserved in the constructor.
    if (rows_.size() + xml.size() > limits_.orderBytes) {
        ++leftOut_;
        return;
    }
    rows_ += xml;
    orderWidest_ = widest;
    ++orderRows_;
    // Only orders with a row are added, so that "Summe" is the sum of the rows above it. With
    // orders left out it can differ from the sum of the months.
    total_.add(sums);
}

void SummarySheets::passOrdersSheet(const std::function<void(std::string_view)>& pass) {
    // The total comes last, but its width counts for its columns from the start.
    std::string end;
    // With 3 orders the total is in row 5 and a note in row 6, while the filter ends at row 4, so
    // that filtering leaves the total in place.
    const std::string row = std::to_string(orderRows_ + 2);
    beginRow(end, row);
    appendTextCell(end, 'A', row, kTotalLabel, Style::Bold);
    // Writes into orderWidest_ itself, so this must run before ordersSheetStart() reads the
    // widths.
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
    // Each view is lent for the call alone: rows_ is emptied right after its own.
    pass(start);
    pass(rows_);
    rows_ = {};
    pass(end + sheetEnd(cellRange('A', 1, kLastOrderColumn, orderFilterRows())));
}

std::string SummarySheets::monthsSheet() const {
    std::string rows;
    // Only C and D are measured; the other columns stay at 0. The rows are built before the
    // sheet's start for the sake of these widths.
    std::array<std::size_t, kMonthsHeader.size()> widest{};
    std::uint32_t number = 2;
    // The map is ordered by its month key, which gives the rows their order.
    for (const auto& [month, counted] : months_) {
        const std::string row = std::to_string(number++);
        beginRow(rows, row);
        appendSerialCell(rows, 'A', row, monthSerial(month), Style::Month);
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

std::vector<MonthRow> SummarySheets::monthRows() const {
    std::vector<MonthRow> rows;
    // Goes through the same map as monthsSheet(), so element 0 belongs to sheet row 2, element 1
    // to row 3, and so on.
    for (const auto& [month, counted] : months_) rows.push_back({month, counted.sums.value, counted.sums.openValue});
    return rows;
}

}  // namespace kavri
