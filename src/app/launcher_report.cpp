// SPDX-License-Identifier: MIT
#include "app/launcher_report.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "common/fd_io.h"

namespace kavri {

UniqueFd takeLauncherReport(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat info {};
    if (flags == -1 || (flags & O_ACCMODE) != O_WRONLY || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink != 0) {
        return {};
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return UniqueFd(fd);
}

void reportPlacedTable(const UniqueFd& report, std::string_view name) {
    // The launcher reads it once the program has ended; it has nothing to say to a failed write.
    if (report.isOpen()) (void)writeAll(report.get(), std::string(name) + "\n");
}

}  // namespace kavri
