// SPDX-License-Identifier: MIT
// The lock a run holds on its folder while it places its files, so that two runs in one folder
// place their pairs one after the other and never mix them. It is the folder's own lock
// (flock on the folder), so that it leaves nothing behind; where the folder's file system has no
// such lock (some network file systems), the run places its files without it.
#pragma once

#include <string>

#include "common/unique_fd.h"

namespace kavri {

class FolderLock {
public:
    // Waits until no other run holds the lock on `folder`, and takes it.
    explicit FolderLock(const std::string& folder);

private:
    UniqueFd folder_;
};

}  // namespace kavri
