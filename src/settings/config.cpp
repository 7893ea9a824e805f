// SPDX-License-Identifier: MIT
#include "settings/config.h"

#include "settings/config_file.h"
#include "settings/credential_store.h"

namespace kavri {

// Joins the settings file and the credential store: the file carries the user name and the flag,
// and the flag decides whether the store is asked, filled or cleared.
Config loadConfig(const std::string& path) {
    Config conf = readConfigFile(path);
    if (conf.SavePassword) {
        if (auto stored = lookupPassword(conf.Username)) conf.Password = std::move(*stored);
    }
    return conf;
}

void saveConfig(const Config& conf, const std::string& path) {
    writeConfigFile(conf, path);
    if (conf.SavePassword) {
        storePassword(conf.Username, conf.Password);
    } else {
        // Without this, turning the flag off would leave the user's earlier password in the store.
        removePassword(conf.Username);
    }
}

}  // namespace kavri
