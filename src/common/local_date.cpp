// SPDX-License-Identifier: MIT
#include "common/local_date.h"

#include <ctime>

namespace kavri {

LocalDate localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become January 2024.
    return {int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace kavri
