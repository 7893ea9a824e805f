// SPDX-License-Identifier: MIT
#include "common/date.h"

#include <ctime>

namespace kavri {

Date localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string startDateLabel(int64_t year) { return "01.01." + std::to_string(year); }

YearLabels yearLabels(int64_t thisYear) { return {startDateLabel(thisYear), startDateLabel(thisYear - 1)}; }

}  // namespace kavri
