// SPDX-License-Identifier: MIT
// The remembered password in the desktop's credential store (the Secret Service), one entry of
// this program per shop user name. Calls block until the store answers, which may include the
// desktop asking the user to unlock it. A store that cannot be reached or stays locked holds no
// entry and changes nothing; nothing is printed.
#pragma once

#include <optional>
#include <string>

namespace kavri {

[[nodiscard]] std::optional<std::string> lookupPassword(const std::string& username);
// Replaces an earlier password of the user; false when the store did not take it.
bool storePassword(const std::string& username, const std::string& password);
// False when the store could not be asked; true also when there was no entry.
bool removePassword(const std::string& username);

}  // namespace kavri
