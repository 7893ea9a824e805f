// SPDX-License-Identifier: MIT
// Whole files, and what the file system keeps for the process.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/error.h"

namespace kavri {

// The whole content of the file at `path`; nothing when it cannot be opened or read to its end.
[[nodiscard]] std::optional<std::string> readWholeFile(const std::string& path);

// Writes `folder` through to the disk: a new name, or a rename, is on the disk only once its
// folder is. Why not, where it could not; a file system that has no such step is no failure.
[[nodiscard]] Error syncFolder(const std::string& folder);

// The process's umask, read without changing it, so that no other thread makes a file meanwhile
// with another.
[[nodiscard]] mode_t currentUmask();

}  // namespace kavri
