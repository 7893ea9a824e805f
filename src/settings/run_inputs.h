// SPDX-License-Identifier: MIT
// What the settings window hands the export run.
#pragma once

#include <string>

namespace kavri {

struct RunInputs {
    std::string username;  // exactly as typed
    std::string password;  // exactly as typed
    std::string listType;  // "alle" or "offen"
    bool submitted = false;
};

}  // namespace kavri
