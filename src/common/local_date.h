// SPDX-License-Identifier: MIT
// The day on the local clock, the one place the program reads the calendar.
#pragma once

#include <cstdint>

namespace kavri {

struct LocalDate {
    int64_t year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
};

[[nodiscard]] LocalDate localToday();

}  // namespace kavri
