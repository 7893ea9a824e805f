// SPDX-License-Identifier: MIT
#include "export/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "common/ascii.h"
#include "common/date.h"
#include "common/unicode.h"

namespace kavri {

namespace {

// The columns by the header: number and date, five texts, five quantities, price and total.
constexpr std::array<CellKind, kCsvFieldCount> kColumnKinds = {
    CellKind::Text,     CellKind::Date,     CellKind::Text,     CellKind::Text,     CellKind::Text,
    CellKind::Text,     CellKind::Quantity, CellKind::Quantity, CellKind::Quantity, CellKind::Quantity,
    CellKind::Quantity, CellKind::Amount,   CellKind::Amount};

// Widths that fit the usual texts, in characters.
constexpr std::array<double, kCsvFieldCount> kColumnWidths = {14, 10, 12, 40, 14, 10, 10, 8, 10, 11, 10, 12, 13};

bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isAsciiDigit); }

std::string_view withoutMinus(std::string_view text) { return text.starts_with('-') ? text.substr(1) : text; }

// A plain integer that a number cell holds exactly.
bool isPlainInteger(std::string_view field) {
    const std::string_view digits = withoutMinus(field);
    return allDigits(digits) && digits.size() <= 15;
}

// A plain German decimal: digits, and a comma with digits after it.
bool isPlainDecimal(std::string_view field) {
    const std::string_view number = withoutMinus(field);
    const std::size_t comma = number.find(',');
    if (comma == std::string_view::npos) return allDigits(number);
    return allDigits(number.substr(0, comma)) && allDigits(number.substr(comma + 1));
}

// The value of a field that isPlainInteger or isPlainDecimal accepted; nothing out of range.
std::optional<double> numberOf(std::string_view field) {
    std::string text(field);
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Whether `text` starts with "_xHHHH_", which the format reads as the character HHHH.
bool startsWithFormatEscape(std::string_view text) {
    return text.size() >= 7 && text.starts_with("_x") && std::all_of(text.begin() + 2, text.begin() + 6, isHexDigit) &&
           text[6] == '_';
}

}  // namespace

CellKind cellKindOf(std::size_t column, std::string_view field) {
    switch (kColumnKinds.at(column)) {
        case CellKind::Date: return parseOrderDate(field) ? CellKind::Date : CellKind::Text;
        case CellKind::Quantity: return isPlainInteger(field) ? CellKind::Quantity : CellKind::Text;
        case CellKind::Amount: return isPlainDecimal(field) ? CellKind::Amount : CellKind::Text;
        case CellKind::Text: break;
    }
    return CellKind::Text;
}

std::string cellText(std::string_view field, bool& cut) {
    std::string text;
    std::size_t characters = 0;
    while (!field.empty()) {
        if (characters == kMaxCellCharacters) {
            cut = true;
            break;
        }
        if (startsWithFormatEscape(field)) text += "_x005F";  // the underscore, escaped
        const std::optional<DecodedChar> decoded = decodeUtf8(field);
        if (decoded) {
            text.append(field.substr(0, decoded->length));
            field.remove_prefix(decoded->length);
        } else {
            appendUtf8(text, U'\uFFFD');
            field.remove_prefix(1);
        }
        ++characters;
    }
    return text;
}

void Workbook::Free::operator()(lxw_workbook* workbook) const noexcept { lxw_workbook_free(workbook); }

Workbook::Workbook(const std::string& path, const std::string& sheetName) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to a temporary file, one at a time
    workbook_.reset(workbook_new_opt(path.c_str(), &options));
    if (!workbook_) {
        error_ = LXW_ERROR_MEMORY_MALLOC_FAILED;
        return;
    }
    sheet_ = workbook_add_worksheet(workbook_.get(), sheetName.c_str());
    bold_ = workbook_add_format(workbook_.get());
    date_ = workbook_add_format(workbook_.get());
    amount_ = workbook_add_format(workbook_.get());
    if (sheet_ == nullptr || bold_ == nullptr || date_ == nullptr || amount_ == nullptr) {
        error_ = LXW_ERROR_MEMORY_MALLOC_FAILED;
        return;
    }
    format_set_bold(bold_);
    format_set_num_format(date_, "DD.MM.YY");
    format_set_num_format(amount_, "#,##0.00");
    for (lxw_col_t column = 0; column < kCsvFieldCount; ++column) {
        worksheet_set_column(sheet_, column, column, kColumnWidths[column], nullptr);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
}

Workbook::~Workbook() = default;

void Workbook::write(const CsvFields& record) {
    if (error_ != 0) return;
    const auto failed = [this](lxw_error error) {
        if (error != LXW_NO_ERROR && error_ == 0) error_ = error;
    };
    const lxw_row_t row = rows_++;
    for (lxw_col_t column = 0; column < kCsvFieldCount; ++column) {
        const std::string_view field = record[column];
        if (field.empty()) continue;
        if (row == 0) {
            failed(worksheet_write_string(sheet_, row, column, std::string(field).c_str(), bold_));
            continue;
        }
        switch (cellKindOf(column, field)) {
            case CellKind::Date: {
                const Date date = *parseOrderDate(field);
                lxw_datetime when{static_cast<int>(date.year), date.month, date.day, 0, 0, 0};
                failed(worksheet_write_datetime(sheet_, row, column, &when, date_));
                break;
            }
            case CellKind::Quantity:
            case CellKind::Amount:
                if (const auto value = numberOf(field)) {
                    failed(worksheet_write_number(sheet_, row, column, *value,
                                                  kColumnKinds[column] == CellKind::Amount ? amount_ : nullptr));
                    break;
                }
                [[fallthrough]];
            case CellKind::Text: {
                bool cut = false;
                const std::string text = cellText(field, cut);
                if (cut) ++cutCells_;
                failed(worksheet_write_string(sheet_, row, column, text.c_str(), nullptr));
                break;
            }
        }
    }
}

std::string Workbook::close() {
    if (error_ == 0 && rows_ > 0) {
        error_ = worksheet_autofilter(sheet_, 0, 0, rows_ - 1, kCsvFieldCount - 1);
    }
    if (error_ == 0 && workbook_) error_ = workbook_close(workbook_.release());  // frees it
    return error_ == 0 ? std::string() : lxw_strerror(static_cast<lxw_error>(error_));
}

}  // namespace kavri
