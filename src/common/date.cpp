// SPDX-License-Identifier: MIT
#include "common/date.h"

#include <cstdio>
#include <ctime>

#include "common/ascii.h"

namespace kavri {

namespace {

// Turns the shop's short dates into checked calendar days, and days or years into label text.
// Parsing corrects nothing: a wrong length, separator, digit or day gives an empty result.
std::optional<int> twoDigits(std::string_view text) {
    if (text.size() != 2 || !isAsciiDigit(text[0]) || !isAsciiDigit(text[1])) return std::nullopt;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table; parseOrderDate() checks that before it calls.
int daysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Date> parseOrderDate(std::string_view text) {
    if (text.size() != 8 || text[2] != '.' || text[5] != '.') return std::nullopt;
    const auto day = twoDigits(text.substr(0, 2));
    const auto month = twoDigits(text.substr(3, 2));
    const auto yy = twoDigits(text.substr(6, 2));
    if (!day || !month || !yy || *month < 1 || *month > 12) return std::nullopt;
    // 69 becomes 1969, 68 becomes 2068.
    const int64_t year = *yy >= 69 ? 1900 + *yy : 2000 + *yy;
    // Needs the full year for February: "29.02.24" passes, "29.02.23" does not.
    if (*day < 1 || *day > daysInMonth(year, *month)) return std::nullopt;
    return Date{year, *month, *day};
}

Date localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
    return {int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string dayLabel(const Date& day) {
    char text[32];
    // Pads with zeros: 5 March 2024 gives "05.03.2024".
    std::snprintf(text, sizeof text, "%02d.%02d.%04lld", day.day, day.month, static_cast<long long>(day.year));
    return text;
}

std::string startDateLabel(int64_t year) { return "01.01." + std::to_string(year); }

YearLabels yearLabels(int64_t thisYear) { return {startDateLabel(thisYear), startDateLabel(thisYear - 1)}; }

}  // namespace kavri
