// SPDX-License-Identifier: MIT
// What the user hands the export run.
#pragma once

#include <istream>
#include <string>

namespace kavri {

struct RunInputs {
    std::string username;  // exactly as typed
    std::string password;  // exactly as typed
    std::string listType;  // "alle" or "offen"
    bool submitted = false;
};

// Reads the run inputs as three lines: user name, password and mode ("alle" or "offen"; anything
// else counts as "alle"). A stream that ends before the password line gives no submit.
[[nodiscard]] RunInputs readRunInputs(std::istream& in);

}  // namespace kavri
