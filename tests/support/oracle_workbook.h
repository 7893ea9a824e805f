// SPDX-License-Identifier: MIT
// The table as libxlsxwriter writes it: a library whose files are held against files that Excel
// itself wrote. It writes the same records, with the cell types and values of the program's own
// rules, in the same layout (sheet, bold frozen header, widths, filter), so that a reader can show
// that the program's own writer gives what this one gives. For tests only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/csv_record.h"

namespace kavri::test {

// Writes `records` (the header first) into a new workbook at `path`; false when the library fails.
// Texts must be ones the library handles: valid UTF-8, no noncharacter, within a cell's length.
bool writeOracleWorkbook(const std::string& path, std::string_view sheetName, const std::vector<CsvRecord>& records);

}  // namespace kavri::test
