// SPDX-License-Identifier: MIT
// The records of a run as an Office Open XML workbook, the table the dealer opens: one sheet, the
// CSV file's header as its first row, and each field in a cell whose type one rule takes from the
// field's own text, so that the workbook and the CSV file never disagree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "export/csv_writer.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kavri {

// What a field becomes in the sheet: the date dd.mm.yy as a date; a quantity that is a plain
// integer, and a price or total that is a plain German decimal ("12,50", "-3,5"), as numbers;
// everything else as the text the CSV file holds, never a formula. An empty field is an empty cell.
enum class CellKind { Text, Date, Quantity, Amount };
[[nodiscard]] CellKind cellKindOf(std::size_t column, std::string_view field);

// A sheet cell holds at most this many characters.
inline constexpr std::size_t kMaxCellCharacters = 32767;

// A field's text as a sheet cell holds it: invalid UTF-8 as U+FFFD, cut after kMaxCellCharacters
// characters, and a text that would read as the format's own escape (_x0041_) kept as written.
// Sets `cut` when the text was cut.
[[nodiscard]] std::string cellText(std::string_view field, bool& cut);

class Workbook {
public:
    // A workbook to be written to `path` when it is closed, with one sheet named `sheetName`.
    // Rows pass through a temporary file that has no name, whatever ends the process.
    Workbook(const std::string& path, const std::string& sheetName);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // The header row (bold, frozen, with the filter buttons), then one row a record.
    void write(const CsvFields& record);
    // Writes the file; the library's reason when it or an earlier row failed, else empty.
    [[nodiscard]] std::string close();
    // How many cells were cut to kMaxCellCharacters.
    [[nodiscard]] std::size_t cutCells() const { return cutCells_; }

private:
    struct Free {
        void operator()(lxw_workbook* workbook) const noexcept;
    };
    std::unique_ptr<lxw_workbook, Free> workbook_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* amount_ = nullptr;
    unsigned rows_ = 0;
    int error_ = 0;  // the first of the library's errors
    std::size_t cutCells_ = 0;
};

}  // namespace kavri
