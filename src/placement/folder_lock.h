// SPDX-License-Identifier: MIT
// The turn a run takes in its folder while it places its files, so that two runs of one user in
// one folder place their pairs one after the other and never mix them. It is a lock on a file
// that only the user can hold, ".kavri-orders-<uid>.lock", made no more open than 0600 and removed
// again when the turn ends: another user who may read the folder cannot hold a run up. Where the
// folder gives no such file of the user's own, or its file system no lock, the run places its
// files without a turn; the placing marker then names a pair that two runs mixed.
#pragma once

#include <functional>
#include <string>

#include "common/unique_fd.h"

namespace kavri {

class FolderLock {
public:
    // Waits until no other run of the user holds the turn in `folder`, and takes it. Where another
    // holds it for longer than a moment (a run that places files on a slow disk, or one stopped
    // with Ctrl+Z while it places), calls `waiting` once, and waits on.
    FolderLock(const std::string& folder, const std::function<void()>& waiting);
    // Removes the lock's file, then lets the turn go.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether the run has the turn: false where the folder gave none.
    [[nodiscard]] bool held() const { return lock_.isOpen(); }

private:
    std::string name_;
    UniqueFd lock_;
};

}  // namespace kavri
