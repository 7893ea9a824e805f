// SPDX-License-Identifier: MIT
#include "support/disk_faults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>

namespace kavri::test {

namespace {

std::function<void()> folderSyncHook;
std::function<void(std::string_view)> namingHook;
std::function<std::optional<long>(std::size_t)> positionedWriteHook;
std::function<int(std::string_view, std::string_view)> failingHook;
FileSystem fileSystem = FileSystem::Local;

// The error that a test wants `call` to fail with, or 0.
int failureOf(std::string_view call, std::string_view name = {}) { return failingHook ? failingHook(call, name) : 0; }

// A view lacks unnamed files as NFS does but still takes rename flags, so the two questions have
// different answers.
bool hasNoUnnamedFiles() { return fileSystem != FileSystem::Local; }
bool hasNoRenameFlags() { return fileSystem == FileSystem::Nfs || fileSystem == FileSystem::NfsWithoutLocks; }

int failWith(int error) {
    errno = error;
    return -1;
}

// The hook runs once the syscall has succeeded, so the name already exists when a test waits or
// kills the process there. A failed call skips it and keeps its errno.
int named(long result, const char* name) {
    if (result == 0 && namingHook) namingHook(name);
    return static_cast<int>(result);
}

}  // namespace

void beforeFolderSync(std::function<void()> then) { folderSyncHook = std::move(then); }

void afterNaming(std::function<void(std::string_view name)> then) { namingHook = std::move(then); }

void emulate(FileSystem rules) { fileSystem = rules; }

void failingCalls(std::function<int(std::string_view call, std::string_view name)> fail) {
    failingHook = std::move(fail);
}

void positionedWrites(std::function<std::optional<long>(std::size_t bytes)> instead) {
    positionedWriteHook = std::move(instead);
}

}  // namespace kavri::test

extern "C" int fsync(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        // The hook comes before the failure, so a test that sets both gets its wait even where the
        // call then fails.
        if (kavri::test::folderSyncHook) kavri::test::folderSyncHook();
        if (const int error = kavri::test::failureOf("fsync")) return kavri::test::failWith(error);
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int unlink(const char* name) {
    if (const int error = kavri::test::failureOf("unlink", name)) return kavri::test::failWith(error);
    return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, name, 0));
}

extern "C" int fchmod(int fd, mode_t bits) {
    if (const int error = kavri::test::failureOf("fchmod")) return kavri::test::failWith(error);
    return static_cast<int>(syscall(SYS_fchmod, fd, bits));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    if (flags != 0 && kavri::test::hasNoRenameFlags()) return kavri::test::failWith(EINVAL);
    return kavri::test::named(syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags), to);
}

extern "C" int flock(int fd, int operation) {
    using kavri::test::FileSystem;
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    switch (kavri::test::fileSystem) {
        case FileSystem::Local: break;
        case FileSystem::Nfs:
            // Tested by bit, as LOCK_NB may be or-ed in. A descriptor open for both reading and
            // writing passes both tests.
            if ((operation & LOCK_EX) != 0 && access == O_RDONLY) return kavri::test::failWith(EBADF);
            if ((operation & LOCK_SH) != 0 && access == O_WRONLY) return kavri::test::failWith(EBADF);
            break;
        case FileSystem::NfsWithoutLocks:
            if ((operation & LOCK_UN) == 0) return kavri::test::failWith(ENOLCK);
            return 0;
        case FileSystem::View: return 0;
    }
    return static_cast<int>(syscall(SYS_flock, fd, operation));
}

extern "C" int openat(int folder, const char* name, int flags, ...) {
    mode_t mode = 0;
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared: a plain O_DIRECTORY
    // open passes no mode, and none may be read for it.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && kavri::test::hasNoUnnamedFiles()) return kavri::test::failWith(EOPNOTSUPP);
    return static_cast<int>(syscall(SYS_openat, folder, name, flags, mode));
}

// Goes through renameat2 so that the naming hook covers it too; with flags 0 the NFS rules let it
// pass.
extern "C" int rename(const char* from, const char* to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return kavri::test::named(syscall(SYS_linkat, fromFolder, from, toFolder, to, flags), to);
}

extern "C" int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

extern "C" ssize_t pwrite64(int fd, const void* data, size_t bytes, off64_t offset) {
    if (kavri::test::positionedWriteHook) {
        // Of 100 bytes, a count of 30 writes the first 30 and a count of 500 is cut to 100. A
        // count of 0 or less is returned without a syscall, with errno as the hook left it.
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
