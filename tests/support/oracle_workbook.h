// SPDX-License-Identifier: MIT
// The table as libxlsxwriter writes it: a library whose files are held against files that Excel
// itself wrote. It writes the same records, with the cell types and values of the program's own
// rules (and its order sums), in the same layout: the positions (bold frozen header, widths,
// filter, open positions filled where asked), the orders with their total, the months and their
// column chart; so that a reader can show that the program's own writer gives what this one
// gives. For tests only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/csv_record.h"

namespace kavri::test {

// An order of a run as its table holds it: its number and date from the list, and its records.
struct TableOrder {
    std::string nr;
    std::string date;
    std::vector<CsvRecord> records;
};

// Writes the header and the records of `orders` into a new workbook at `path`, with the positions'
// sheet named `sheetName`; false when the library fails. Texts must be ones the library handles:
// valid UTF-8, no noncharacter, within a cell's length.
bool writeOracleWorkbook(const std::string& path, std::string_view sheetName, const std::vector<TableOrder>& orders,
                         bool markOpenPositions);

}  // namespace kavri::test
