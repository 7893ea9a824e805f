// SPDX-License-Identifier: MIT
#include "placement/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "common/fd_io.h"
#include "common/files.h"
#include "placement/day_names.h"

namespace kavri {

namespace {

// How long a turn may take before the run says that it waits: an ordinary placing takes some
// milliseconds, a slow disk's some more.
constexpr auto kMoment = std::chrono::milliseconds(500);

// Whether the open file is the user's own and no one else may open it.
bool isOwnPrivateFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Takes the lock on `fd`, calling `waiting` once (`said`) where that takes longer than a moment;
// false where the file system gives no lock.
bool lockTurn(int fd, const std::function<void()>& waiting, bool& said) {
    const auto since = std::chrono::steady_clock::now();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return false;  // no locks here (ENOLCK)
        if (std::chrono::steady_clock::now() - since < kMoment) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (!said && waiting) waiting();
        said = true;
        return retryOnInterrupt([&] { return ::flock(fd, LOCK_EX); }) == 0;
    }
    return true;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, const std::function<void()>& waiting)
    : name_(inFolder(folder, "." + std::string(kExportNamePrefix) + std::to_string(::geteuid()) + ".lock")) {
    bool said = false;
    for (;;) {
        UniqueFd fd(::open(name_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        // Not the user's own (another user's, or a link): no turn, and nothing of it removed.
        if (!fd.isOpen() || !isOwnPrivateFile(fd.get())) return;
        if (!lockTurn(fd.get(), waiting, said)) {
            ::unlink(name_.c_str());  // no run can hold it: nothing is left of it
            return;
        }
        // Still the file under the name: a run that ends its turn removes the name before it lets go.
        if (namesOpenFile(name_, fd.get())) {
            lock_ = std::move(fd);
            return;
        }
        // The run before ended its turn and removed the name: take the file that has it now.
    }
}

FolderLock::~FolderLock() {
    if (!lock_.isOpen()) return;
    // The name goes first, so that a run that waits on this file sees that it lost it.
    ::unlink(name_.c_str());
    lock_.close();
}

}  // namespace kavri
