// SPDX-License-Identifier: MIT
// The run state: module-level values that live for the whole process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export/csv_writer.h"
#include "shop/session.h"

namespace kavri {

extern std::string thisYearStr;  // "01.01.<current year>"
extern std::string lastYearStr;  // "01.01.<previous year>"
extern int64_t untilYear;        // orders dated before 1 January of this year end the crawl
extern std::string listType;     // "alle" or "offen"
extern std::unique_ptr<Session> client;  // the one shop session of the run
extern std::unique_ptr<CsvWriter> csvFile;

// The start-date label of a year, "01.01.%d".
[[nodiscard]] std::string yearLabel(int64_t year);

// Fixes the two start-date labels from the local clock; runs once at process start.
void init();

}  // namespace kavri
