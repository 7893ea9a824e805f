// SPDX-License-Identifier: MIT
#include "support/disk_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kavri::test {

namespace {

std::function<void()> folderSyncHook;
std::function<void(std::string_view)> namingHook;

int named(long result, const char* name) {
    if (result == 0 && namingHook) namingHook(name);
    return static_cast<int>(result);
}

}  // namespace

void beforeFolderSync(std::function<void()> then) { folderSyncHook = std::move(then); }

void afterNaming(std::function<void(std::string_view name)> then) { namingHook = std::move(then); }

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
