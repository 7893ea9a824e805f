// SPDX-License-Identifier: MIT
#include "export/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include "common/fd_io.h"

namespace kavri {

// Blocks in flock until the folder's exclusive lock is had; it lasts while folder_ stays open, and
// failures pass silently.
FolderLock::FolderLock(const std::string& folder)
    : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (folder_.isOpen()) retryOnInterrupt([&] { return ::flock(folder_.get(), LOCK_EX); });
}

}  // namespace kavri
