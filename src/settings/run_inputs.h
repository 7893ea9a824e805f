// SPDX-License-Identifier: MIT
// What the settings window hands the export run.
#pragma once

#include <cstdint>
#include <string>

namespace kavri {

struct RunInputs {
    std::string username;   // exactly as typed
    std::string password;   // exactly as typed
    std::string listType;   // "alle" or "offen"
    int64_t untilYear = 0;  // orders dated before 1 January of this year end the crawl
    bool submitted = false;
};

}  // namespace kavri
