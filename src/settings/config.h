// SPDX-License-Identifier: MIT
// The settings kept between runs: "config.json" in the working directory, and the remembered
// password in the desktop's credential store.
#pragma once

#include <string>

namespace kavri {

struct Config {
    std::string Username;
    std::string Password;
    bool SavePassword = false;
};

inline constexpr const char* kConfigFile = "config.json";

// The settings file, with the remembered password from the credential store when the file asks
// for it (and the file's own password when the store has none). Never fails.
[[nodiscard]] Config loadConfig(const std::string& path = kConfigFile);

// Writes the settings file and stores or removes the user's password in the credential store.
void saveConfig(const Config& conf, const std::string& path = kConfigFile);

}  // namespace kavri
