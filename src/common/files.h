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

// A file by its place on its device: which file a name holds, whatever it is called.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// The file that stands under `name`, not following a symbolic link; none where nothing does.
[[nodiscard]] FileId fileIdAt(const std::string& name);
// The file open as `fd`; none where it cannot be told.
[[nodiscard]] FileId fileIdOf(int fd);
// Whether `name` holds the file open as `fd` still: another may have taken the name since.
[[nodiscard]] bool namesOpenFile(const std::string& name, int fd);

// The process's umask, read without changing it, so that no other thread makes a file meanwhile
// with another.
[[nodiscard]] mode_t currentUmask();

}  // namespace kavri
