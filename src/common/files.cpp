// SPDX-License-Identifier: MIT
#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "common/fd_io.h"
#include "common/unique_fd.h"

namespace kavri {

std::optional<std::string> readWholeFile(const std::string& path) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return std::nullopt;
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(file.get(), buffer, sizeof buffer); });
        // An error partway drops what was read so far, so a caller never gets a partial file as if
        // it were whole.
        if (n < 0) return std::nullopt;
        if (n == 0) return content;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

Error syncFolder(const std::string& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) return Error::fromErrno("open " + folder);
    // fsync gives EINVAL for a descriptor that cannot be synced, which counts as success here;
    // errno still holds its reason because nothing runs between the two tests.
    if (retryOnInterrupt([&] { return ::fsync(fd.get()); }) == 0 || errno == EINVAL) return {};
    return Error::fromErrno("fsync " + folder);
}

FileId fileIdAt(const std::string& name) {
    struct stat info {};
    if (::fstatat(AT_FDCWD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return {info.st_dev, info.st_ino};
}

FileId fileIdOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    return {info.st_dev, info.st_ino};
}

bool namesOpenFile(const std::string& name, int fd) {
    const FileId opened = fileIdOf(fd);
    // A failed lookup gives the empty id, so without the first test two failures would compare
    // equal and report a match.
    return opened != FileId{} && fileIdAt(name) == opened;
}

mode_t currentUmask() {
    // "Umask:\t0022" in the process's status, since Linux 4.7.
    if (const std::optional<std::string> status = readWholeFile("/proc/self/status")) {
        // The leading newline ties the match to the start of a line. The text searched for is 8
        // characters long, hence the step of 8 to the first digit.
        const std::size_t at = status->find("\nUmask:\t");
        if (at != std::string::npos) {
            const char* digits = status->data() + at + 8;
            unsigned mask = 0;
            // Base 8 turns "0022" into 18, and parsing stops at the newline after the digits.
            if (std::from_chars(digits, status->data() + status->size(), mask, 8).ec == std::errc()) {
                return static_cast<mode_t>(mask);
            }
        }
    }
    // umask() tells the old mask only by setting a new one, so 022 is in force until the next call
    // restores it.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace kavri
