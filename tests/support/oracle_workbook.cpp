// SPDX-License-Identifier: MIT
#include "support/oracle_workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "common/ascii.h"
#include "common/date.h"
#include "export/sheet_cells.h"

namespace kavri::test {

namespace {

constexpr std::array<double, kRecordFieldCount> kColumnWidths = {14, 10, 12, 40, 14, 10, 10, 8, 10, 11, 10, 12, 13};

// A text that would read as the format's escape (_x0041_) is kept as written: its underscore
// escaped, as the program's writer does.
std::string withEscapedUnderscores(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = std::string_view(text).substr(i);
        if (rest.size() >= 7 && rest.starts_with("_x") && rest[6] == '_' &&
            std::all_of(rest.begin() + 2, rest.begin() + 6, isHexDigit)) {
            out += "_x005F";
        }
        out += text[i];
    }
    return out;
}

}  // namespace

bool writeOracleWorkbook(const std::string& path, std::string_view sheetName, const std::vector<CsvRecord>& records) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> workbook(workbook_new_opt(path.c_str(), &options),
                                                                    lxw_workbook_free);
    if (!workbook) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), std::string(sheetName).c_str());
    lxw_format* bold = workbook_add_format(workbook.get());
    lxw_format* date = workbook_add_format(workbook.get());
    lxw_format* amount = workbook_add_format(workbook.get());
    format_set_bold(bold);
    format_set_num_format(date, "DD.MM.YY");
    format_set_num_format(amount, "#,##0.00");
    for (lxw_col_t column = 0; column < kRecordFieldCount; ++column) {
        worksheet_set_column(sheet, column, column, kColumnWidths[column], nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_error error = LXW_NO_ERROR;
    const auto check = [&](lxw_error result) {
        if (error == LXW_NO_ERROR) error = result;
    };
    for (lxw_row_t row = 0; row < records.size(); ++row) {
        for (lxw_col_t column = 0; column < kRecordFieldCount; ++column) {
            const std::string& field = records[row][column];
            if (field.empty()) continue;
            const CellKind kind = row == 0 ? CellKind::Text : cellKindOf(column, field);
            std::string number;
            if (kind == CellKind::Date) {
                const Date day = *parseOrderDate(field);
                lxw_datetime when{static_cast<int>(day.year), day.month, day.day, 0, 0, 0};
                check(worksheet_write_datetime(sheet, row, column, &when, date));
            } else if (kind != CellKind::Text && appendSheetNumber(number, kind, field)) {
                check(worksheet_write_number(sheet, row, column, std::strtod(number.c_str(), nullptr),
                                             kind == CellKind::Amount ? amount : nullptr));
            } else {
                check(worksheet_write_string(sheet, row, column, withEscapedUnderscores(field).c_str(),
                                             row == 0 ? bold : nullptr));
            }
        }
    }
    if (!records.empty()) {
        check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(records.size() - 1), kRecordFieldCount - 1));
    }
    if (error != LXW_NO_ERROR) return false;
    return workbook_close(workbook.release()) == LXW_NO_ERROR;
}

}  // namespace kavri::test
