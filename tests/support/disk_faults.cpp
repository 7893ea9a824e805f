// SPDX-License-Identifier: MIT
#include "support/disk_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace kavri::test {

namespace {

std::function<void()> folderSyncHook;
std::function<void(std::string_view)> namingHook;
std::function<std::optional<long>(std::size_t)> positionedWriteHook;

int named(long result, const char* name) {
    if (result == 0 && namingHook) namingHook(name);
    return static_cast<int>(result);
}

}  // namespace

void beforeFolderSync(std::function<void()> then) { folderSyncHook = std::move(then); }

void afterNaming(std::function<void(std::string_view name)> then) { namingHook = std::move(then); }

void positionedWrites(std::function<std::optional<long>(std::size_t bytes)> instead) {
    positionedWriteHook = std::move(instead);
}

}  // namespace kavri::test

extern "C" int fsync(int fd) {
    struct stat info {};
    if (kavri::test::folderSyncHook && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) kavri::test::folderSyncHook();
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    return kavri::test::named(syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags), to);
}

extern "C" int rename(const char* from, const char* to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return kavri::test::named(syscall(SYS_linkat, fromFolder, from, toFolder, to, flags), to);
}

extern "C" int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

extern "C" ssize_t pwrite64(int fd, const void* data, size_t bytes, off64_t offset) {
    if (kavri::test::positionedWriteHook) {
        if (const std::optional<long> count = kavri::test::positionedWriteHook(bytes)) {
            if (*count <= 0) return *count;
            bytes = std::min(bytes, static_cast<size_t>(*count));
        }
    }
    return syscall(SYS_pwrite64, fd, data, bytes, offset);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) {
    return pwrite64(fd, data, bytes, offset);
}
