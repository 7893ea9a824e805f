// SPDX-License-Identifier: MIT
// The settings file's format: "config.json" read by the JSON rules, leniently, and written with
// exactly the bytes it has always had.
#pragma once

#include <string>

#include "settings/config.h"

namespace kavri {

// The settings file's content; an empty record when it is missing, unreadable or not a JSON
// object. Matches keys exactly, else regardless of letter case; a later key wins; a value of
// the wrong type leaves its field as it was.
[[nodiscard]] Config readConfigFile(const std::string& path = kConfigFile);

// Writes the settings file in one piece, with the password always empty, mode 0644 before the
// umask. Failures are not reported.
void writeConfigFile(const Config& conf, const std::string& path = kConfigFile);

}  // namespace kavri
