// SPDX-License-Identifier: MIT
// The column chart beside the months: for each month of the months sheet, its value and its open
// value as two bars, labelled with the month as the sheet shows it. A spreadsheet draws it anew
// from the sheet's cells; their values go with the references too, for readers that show a chart
// as it was saved.
#pragma once

#include <string>
#include <vector>

#include "table/sheet_cells.h"

namespace kavri {

// A month of the months sheet, as the chart takes it: the month (months since January of year 0),
// and its value and open value in cents.
struct MonthRow {
    int month = 0;
    SheetUnits value = 0;
    SheetUnits openValue = 0;
};

// The chart's part of the package, for `months`, oldest first, in the months sheet's rows from 2 on.
[[nodiscard]] std::string monthChart(const std::vector<MonthRow>& months);

}  // namespace kavri
