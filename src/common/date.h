// SPDX-License-Identifier: MIT
// A day of the calendar, and the one place the program reads the local clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

struct Date {
    int64_t year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
};

[[nodiscard]] Date localToday();

// An order date as the shop writes it, strict "DD.MM.YY": two-digit day and month, a day that
// exists in that month, and YY as 19YY for 69 to 99, else 20YY.
[[nodiscard]] std::optional<Date> parseOrderDate(std::string_view text);

// What the window and the run ask for the day: the local clock, unless a test pins the date.
using Clock = std::function<Date()>;

// A day as the program's lines and sheets name it: "DD.MM.YYYY".
[[nodiscard]] std::string dayLabel(const Date& day);

// The start-date label of a year: "01.01.<year>".
[[nodiscard]] std::string startDateLabel(int64_t year);

// The two start dates the window offers: 1 January of this year and of the year before.
struct YearLabels {
    std::string thisYearStr;
    std::string lastYearStr;
};
[[nodiscard]] YearLabels yearLabels(int64_t thisYear);

}  // namespace kavri
