// SPDX-License-Identifier: MIT
#include "app/run_state.h"

#include "common/local_date.h"

namespace kavri {

std::string thisYearStr;
std::string lastYearStr;
int64_t untilYear = 0;
std::string listType;
std::unique_ptr<Session> client;
std::unique_ptr<CsvWriter> csvFile;

std::string yearLabel(int64_t year) { return "01.01." + std::to_string(year); }

// Reads the clock once, so both labels agree: in 2025 they become "01.01.2025" and "01.01.2024".
// Until it has run, both are empty.
void init() {
    const int64_t year = localToday().year;
    thisYearStr = yearLabel(year);
    lastYearStr = yearLabel(year - 1);
}

}  // namespace kavri
