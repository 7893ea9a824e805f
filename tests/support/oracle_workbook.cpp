// SPDX-License-Identifier: MIT
#include "support/oracle_workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>

#include "common/ascii.h"
#include "common/date.h"
#include "table/order_sums.h"
#include "table/sheet_cells.h"
#include "table/table_words.h"

namespace kavri::test {

namespace {

// Builds a workbook of three sheets through libxlsxwriter: the positions, the sums of each order,
// and the sums of each month with a chart. writeOracleWorkbook opens the workbook and has one
// Sheets object add the sheets in that order; Sheets remembers the first error that its checked
// calls gave, which is looked at once before closing. The workbook is in constant memory mode,
// where a row is flushed as soon as a later one begins, so every sheet is written from top to
// bottom. Column widths that depend on sums are therefore worked out in a pass of their own before
// the sheet is made.
constexpr std::array<double, kRecordFieldCount> kPositionWidths = {14, 10, 12, 40, 14, 10, 10, 8, 10, 11, 10, 12, 13};
constexpr std::array<double, 11> kOrderWidths = {14, 10, 10, 10, 10, 10, 10, 10, 13, 13, 10};
constexpr std::array<double, 5> kMonthWidths = {10, 10, 13, 13, 10};

// The characters that a cell of a sum shows: "-1.234,56" with decimals, its digits without; its text
// past 15 digits.
std::size_t shownCharacters(SheetUnits units, int decimals) {
    std::string value;
    if (!appendSheetUnits(value, units, decimals) || decimals == 0) return value.size();
    // The value has no grouping yet, so one character is added for each full group of three digits
    // after the first digit. "-1234.56" has its point at 5, less 1 for the sign gives 4 integer
    // digits, and 8 + (4 - 1) / 3 = 9 characters, as in "-1.234,56".
    const std::size_t integerDigits = value.find('.') - (value.starts_with('-') ? 1 : 0);
    return value.size() + (integerDigits - 1) / 3;
}

// A column is as wide as its usual width, or as its widest value and two characters more.
template <std::size_t N>
void widen(std::array<double, N>& widths, std::size_t column, SheetUnits units, int decimals) {
    // The width only grows. "-12345678.90" shows 14 characters, so a column of 13 becomes 16;
    // "-1.234,56" would need 11 and leaves it at 13.
    widths[column] = std::max(widths[column], static_cast<double>(shownCharacters(units, decimals) + 2));
}

// A text that would read as the format's escape (_x0041_) is kept as written: its underscore
// escaped, as the program's writer does.
std::string withEscapedUnderscores(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = std::string_view(text).substr(i);
        // The size is tested first, as rest[6] must exist. "_x0041_" becomes "_x005F_x0041_". The
        // scan moves on by one character, so a closing underscore that opens another escape, as in
        // "_x0041_x0042_", is escaped as well.
        if (rest.size() >= 7 && rest.starts_with("_x") && rest[6] == '_' &&
            std::all_of(rest.begin() + 2, rest.begin() + 6, isHexDigit)) {
            out += "_x005F";
        }
        out += text[i];
    }
    return out;
}

// The formats of the program's style sheet, by what they show.
struct Formats {
    // The workbook owns the formats and frees them with itself, so these pointers are good only as
    // long as it lives. A null number format leaves the library's general one.
    explicit Formats(lxw_workbook* book) {
        const auto add = [book](const char* number, bool isBold, bool filled) {
            lxw_format* format = workbook_add_format(book);
            if (number != nullptr) format_set_num_format(format, number);
            if (isBold) format_set_bold(format);
            if (filled) {
                format_set_pattern(format, LXW_PATTERN_SOLID);
                format_set_bg_color(format, 0xFFF2CC);
            }
            return format;
        };
        bold = add(nullptr, true, false);
        date = add("DD.MM.YY", false, false);
        amount = add("#,##0.00", false, false);
        open = add(nullptr, false, true);
        openDate = add("DD.MM.YY", false, true);
        openAmount = add("#,##0.00", false, true);
        month = add("MM.YYYY", false, false);
        boldAmount = add("#,##0.00", true, false);
    }
    lxw_format* bold;
    lxw_format* date;
    lxw_format* amount;
    lxw_format* open;
    lxw_format* openDate;
    lxw_format* openAmount;
    lxw_format* month;
    lxw_format* boldAmount;
};

// Adds the sheets to a workbook that it does not own and that must outlive it. The members that
// write cells share its formats and report to check().
class Sheets {
public:
    explicit Sheets(lxw_workbook* book) : book_(book), formats_(book) {}

    void positions(std::string_view name, const std::vector<TableOrder>& orders, bool markOpen);
    void orders(const std::vector<TableOrder>& orders);
    void months(const std::vector<TableOrder>& orders);
    [[nodiscard]] lxw_error error() const { return error_; }

private:
    void check(lxw_error result) {
        // Keeps the first error, so that later successes or follow-on errors do not hide it.
        // Writing goes on meanwhile, and the caller asks error() at the end.
        if (error_ == LXW_NO_ERROR) error_ = result;
    }
    lxw_worksheet* addSheet(std::string_view name, const double* widths, std::size_t columns);
    void writeDate(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const Date& day, lxw_format* format);
    void writeUnits(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, SheetUnits units, int decimals,
                    lxw_format* numberFormat, lxw_format* textFormat);
    void writeSums(lxw_worksheet* sheet, lxw_row_t row, const OrderSums& sums, bool bold);
    void writeField(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& field, bool open);

    lxw_workbook* book_;
    Formats formats_;
    lxw_error error_ = LXW_NO_ERROR;
};

lxw_worksheet* Sheets::addSheet(std::string_view name, const double* widths, std::size_t columns) {
    // The name is copied into a string because a string_view need not end in a null character.
    lxw_worksheet* sheet = workbook_add_worksheet(book_, std::string(name).c_str());
    for (lxw_col_t column = 0; column < columns; ++column) {
        worksheet_set_column(sheet, column, column, widths[column], nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    return sheet;
}

void Sheets::writeDate(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const Date& day, lxw_format* format) {
    lxw_datetime when{static_cast<int>(day.year), day.month, day.day, 0, 0, 0};
    check(worksheet_write_datetime(sheet, row, column, &when, format));
}

void Sheets::writeUnits(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, SheetUnits units, int decimals,
                        lxw_format* numberFormat, lxw_format* textFormat) {
    std::string value;
    // On false, `value` still holds the text to show, which is then written as a text cell. strtod
    // reads the decimal point by the C locale, so the process must run under one that uses '.'.
    if (appendSheetUnits(value, units, decimals)) {
        check(worksheet_write_number(sheet, row, column, std::strtod(value.c_str(), nullptr), numberFormat));
    } else {
        check(worksheet_write_string(sheet, row, column, value.c_str(), textFormat));
    }
}

void Sheets::writeField(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& field, bool open) {
    const CellKind kind = cellKindOf(column, field);
    // Filled apart from `field`, so that a number that appendSheetNumber refuses falls through to
    // the last branch and is written as text just as it stood.
    std::string number;
    if (kind == CellKind::Date) {
        // The dereference relies on cellKindOf answering Date only for a field that parseOrderDate
        // can read.
        writeDate(sheet, row, column, *parseOrderDate(field), open ? formats_.openDate : formats_.date);
    } else if (kind != CellKind::Text && appendSheetNumber(number, kind, field)) {
        // Amounts need a number format in either case; other numbers need one only for the fill of
        // an open position.
        lxw_format* format = kind == CellKind::Amount ? (open ? formats_.openAmount : formats_.amount)
                                                      : (open ? formats_.open : nullptr);
        check(worksheet_write_number(sheet, row, column, std::strtod(number.c_str(), nullptr), format));
    } else {
        check(worksheet_write_string(sheet, row, column, withEscapedUnderscores(field).c_str(),
                                     open ? formats_.open : nullptr));
    }
}

void Sheets::positions(std::string_view name, const std::vector<TableOrder>& orders, bool markOpen) {
    lxw_worksheet* sheet = addSheet(name, kPositionWidths.data(), kPositionWidths.size());
    worksheet_activate(sheet);
    for (lxw_col_t column = 0; column < kRecordFieldCount; ++column) {
        check(worksheet_write_string(sheet, 0, column, std::string(kRecordHeader[column]).c_str(), formats_.bold));
    }
    lxw_row_t row = 1;
    for (const TableOrder& order : orders) {
        for (const CsvRecord& record : order.records) {
            // Field 7 is read as a whole quantity. A field that gives none, or gives 0 or less,
            // leaves the row unmarked.
            const auto openPieces = sheetUnits(CellKind::Quantity, record[7], 0);
            const bool open = markOpen && openPieces && *openPieces > 0;
            // The format is set on the whole row because empty fields are not written below:
            // without it the fill would have gaps at those cells.
            if (open) check(worksheet_set_row(sheet, row, LXW_DEF_ROW_HEIGHT, formats_.open));
            for (lxw_col_t column = 0; column < kRecordFieldCount; ++column) {
                if (!record[column].empty()) writeField(sheet, row, column, record[column], open);
            }
            ++row;
        }
    }
    // `row` is one past the last record, so the filter ends at row - 1. Without records that is
    // row 0, the header alone.
    check(worksheet_autofilter(sheet, 0, 0, row - 1, kRecordFieldCount - 1));
}

void Sheets::writeSums(lxw_worksheet* sheet, lxw_row_t row, const OrderSums& sums, bool bold) {
    lxw_format* plain = bold ? formats_.bold : nullptr;
    lxw_format* amount = bold ? formats_.boldAmount : formats_.amount;
    // Columns 0 and 1 are left to the caller, which puts an order's number and date there, or the
    // label of the total. The column numbers here must stay the same as those that orders()
    // widens, and the quantities must end before column 8.
    writeUnits(sheet, row, 2, static_cast<SheetUnits>(sums.positions), 0, plain, plain);
    for (lxw_col_t i = 0; i < OrderSums::kQuantities; ++i)
        writeUnits(sheet, row, 3 + i, sums.quantities[i], 0, plain, plain);
    writeUnits(sheet, row, 8, sums.value, 2, amount, plain);
    writeUnits(sheet, row, 9, sums.openValue, 2, amount, plain);
    writeUnits(sheet, row, 10, static_cast<SheetUnits>(sums.withoutValue), 0, plain, plain);
}

void Sheets::orders(const std::vector<TableOrder>& orders) {
    std::vector<OrderSums> sums(orders.size());
    OrderSums total;
    std::array<double, 11> widths = kOrderWidths;
    // Runs one pass beyond the orders: with 3 orders, passes 0 to 2 sum and measure each order,
    // and pass 3 measures the total, which is complete only then. The total is often the widest
    // value, so it must count towards the widths.
    for (std::size_t i = 0; i <= orders.size(); ++i) {
        if (i < orders.size()) {
            for (const CsvRecord& record : orders[i].records) sums[i].add(fieldsOf(record));
            total.add(sums[i]);
        }
        const OrderSums& shown = i < orders.size() ? sums[i] : total;
        widen(widths, 2, static_cast<SheetUnits>(shown.positions), 0);
        for (std::size_t q = 0; q < OrderSums::kQuantities; ++q) widen(widths, 3 + q, shown.quantities[q], 0);
        widen(widths, 8, shown.value, 2);
        widen(widths, 9, shown.openValue, 2);
        widen(widths, 10, static_cast<SheetUnits>(shown.withoutValue), 0);
    }
    lxw_worksheet* sheet = addSheet(kOrdersSheetName, widths.data(), widths.size());
    for (lxw_col_t column = 0; column < kOrdersHeader.size(); ++column) {
        check(worksheet_write_string(sheet, 0, column, std::string(kOrdersHeader[column]).c_str(), formats_.bold));
    }
    lxw_row_t row = 1;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        check(worksheet_write_string(sheet, row, 0, withEscapedUnderscores(orders[i].nr).c_str(), nullptr));
        // The order's date must be one that parseOrderDate reads, as the result is used unchecked.
        writeDate(sheet, row, 1, *parseOrderDate(orders[i].date), formats_.date);
        writeSums(sheet, row, sums[i], false);
        ++row;
    }
    // Set while `row` still stands for the total's row, so the range ends at the last order, and
    // filtering or sorting leaves the total out.
    check(worksheet_autofilter(sheet, 0, 0, row - 1, kOrdersHeader.size() - 1));
    check(worksheet_write_string(sheet, row, 0, std::string(kTotalLabel).c_str(), formats_.bold));
    writeSums(sheet, row, total, true);
}

void Sheets::months(const std::vector<TableOrder>& orders) {
    // Keyed by month number, with the count of orders beside their sums. The map's order gives the
    // rows in order of time, and a month without orders gets no row.
    std::map<int, std::pair<int, OrderSums>> months;
    for (const TableOrder& order : orders) {
        OrderSums sums;
        for (const CsvRecord& record : order.records) sums.add(fieldsOf(record));
        auto& month = months[*orderMonth(order.date)];
        ++month.first;
        month.second.add(sums);
    }
    std::array<double, 5> widths = kMonthWidths;
    for (const auto& [month, counted] : months) {
        widen(widths, 2, counted.second.value, 2);
        widen(widths, 3, counted.second.openValue, 2);
    }
    lxw_worksheet* sheet = addSheet(kMonthsSheetName, widths.data(), widths.size());
    for (lxw_col_t column = 0; column < kMonthsHeader.size(); ++column) {
        check(worksheet_write_string(sheet, 0, column, std::string(kMonthsHeader[column]).c_str(), formats_.bold));
    }
    lxw_row_t row = 1;
    for (const auto& [month, counted] : months) {
        // Undoes the key, which is year * 12 + month - 1: 24303 gives year 2025 and month 3 + 1 =
        // 4, so the cell holds 1 April 2025, shown as 04.2025.
        writeDate(sheet, row, 0, {month / 12, month % 12 + 1, 1}, formats_.month);
        check(worksheet_write_number(sheet, row, 1, counted.first, nullptr));
        writeUnits(sheet, row, 2, counted.second.value, 2, formats_.amount, nullptr);
        writeUnits(sheet, row, 3, counted.second.openValue, 2, formats_.amount, nullptr);
        check(worksheet_write_number(sheet, row, 4, static_cast<double>(counted.second.withoutValue), nullptr));
        ++row;
    }
    // `row` is the zero-based row after the last month, which equals the last month's number in
    // Excel's one-based count: three months end at row 4. Without months it is 1, and 2 is used so
    // that the range does not run backwards from $2 to $1.
    const std::string last = std::to_string(std::max<lxw_row_t>(row, 2));
    lxw_chart* chart = workbook_add_chart(book_, LXW_CHART_COLUMN);
    for (const char column : {'C', 'D'}) {
        // The formulas spell out the sheet's name, so it must agree with kMonthsSheetName. C and D
        // are columns 2 and 3 above, the value and the open value.
        const std::string values = "=Monate!$" + std::string(1, column) + "$2:$" + column + "$" + last;
        lxw_chart_series* series = chart_add_series(chart, ("=Monate!$A$2:$A$" + last).c_str(), values.c_str());
        chart_series_set_name(series, ("=Monate!$" + std::string(1, column) + "$1").c_str());
    }
    chart_title_set_name(chart, std::string(kChartTitle).c_str());
    chart_axis_set_name(chart->x_axis, std::string(kChartCategoryTitle).c_str());
    chart_axis_set_name(chart->y_axis, std::string(kChartValueTitle).c_str());
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    lxw_chart_options options{};
    options.x_scale = 1.5;
    options.y_scale = 1.5;
    // The chart goes in after its series, as the library refuses one that has none. Column 5 is
    // the first to the right of the table.
    check(worksheet_insert_chart_opt(sheet, 1, 5, chart, &options));
}

}  // namespace

bool writeOracleWorkbook(const std::string& path, std::string_view sheetName, const std::vector<TableOrder>& orders,
                         bool markOpenPositions) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The deleter covers the returns before the close: it frees the workbook without writing the
    // file, which the library puts together only in workbook_close.
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> workbook(workbook_new_opt(path.c_str(), &options),
                                                                    lxw_workbook_free);
    if (!workbook) return false;
    Sheets sheets(workbook.get());
    sheets.positions(sheetName, orders, markOpenPositions);
    sheets.orders(orders);
    sheets.months(orders);
    if (sheets.error() != LXW_NO_ERROR) return false;
    // workbook_close frees the workbook even when it fails, so ownership is given up first;
    // otherwise it would be freed twice.
    return workbook_close(workbook.release()) == LXW_NO_ERROR;
}

}  // namespace kavri::test
