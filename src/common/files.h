// SPDX-License-Identifier: MIT
// Whole files.
#pragma once

#include <optional>
#include <string>

namespace kavri {

// The whole content of the file at `path`; nothing when it cannot be opened or read to its end.
[[nodiscard]] std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace kavri
