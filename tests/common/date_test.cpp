// SPDX-License-Identifier: MIT
#include "common/date.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

// Runs parseOrderDate over texts that must give a date and texts that must give none. Only two
// digits each for day, month and year, with dots between, are taken, and the day must exist in
// that month.
TEST(OrderDate, IsStrictDDMMYYWithAPivotAndARealDay) {
    struct Case {
        const char* text;
        int64_t year;  // 0: does not parse
        int month;
        int day;
    };
    // The pivot lies between 68 and 69: 68 becomes 2068, 69 becomes 1969.
    const Case cases[] = {
        {"05.01.25", 2025, 1, 5},
        {"01.01.70", 1970, 1, 1},
        {"01.01.68", 2068, 1, 1},
        {"31.12.69", 1969, 12, 31},
        {"29.02.24", 2024, 2, 29},
        {"29.02.00", 2000, 2, 29},
        {"29.02.25", 0, 0, 0},
        {"31.02.25", 0, 0, 0},
        {"31.04.25", 0, 0, 0},
        {"00.01.25", 0, 0, 0},
        {"01.00.25", 0, 0, 0},
        {"01.13.25", 0, 0, 0},
        {"5.1.25", 0, 0, 0},
        {"05.01.2025", 0, 0, 0},
        {"05-01-25", 0, 0, 0},
        {"05.01.25 ", 0, 0, 0},
        {"", 0, 0, 0},
        {"aa.bb.cc", 0, 0, 0},
        {"+5.01.25", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto date = parseOrderDate(c.text);
        if (c.year == 0) {
            EXPECT_FALSE(date.has_value()) << c.text;
        } else {
            // ASSERT leaves the test here, as reading an empty optional below would be undefined.
            ASSERT_TRUE(date.has_value()) << c.text;
            EXPECT_EQ(date->year, c.year);
            EXPECT_EQ(date->month, c.month);
            EXPECT_EQ(date->day, c.day);
        }
    }
}

}  // namespace
}  // namespace kavri
