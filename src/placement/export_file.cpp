// SPDX-License-Identifier: MIT
#include "placement/export_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/fd_io.h"
#include "placement/day_names.h"
#include "placement/hidden_files.h"

namespace kavri {

namespace {

// Whether the open folder still has a name: one that was removed has no link left.
bool isLiveFolder(int folder) {
    struct stat info {};
    return ::fstat(folder, &info) == 0 && info.st_nlink > 0;
}

}  // namespace

ExportFile::ExportFile(std::string name, mode_t bits, Creation creation) : name_(std::move(name)) {
    const mode_t mode = bits | S_IWUSR;
    if (creation == Creation::UnnamedWherePossible) {
        const UniqueFd folder(::open(folderOf(name_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        UniqueFd fd(folder.isOpen() ? ::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode) : -1);
        // Some file systems (tmpfs) make an unnamed file in a folder that was removed, where it could
        // never get a name: such a folder is left to the named file, which fails at once.
        if (fd.isOpen() && isLiveFolder(folder.get()) && !lockAsAlive(fd.get(), {})) {
            file_ = std::move(fd);
            return;
        }
        // A file system without unnamed files; where the folder itself is the trouble, the named
        // file fails as well, and its reason is the one the dealer can act on.
    }
    HiddenFile created = makeHiddenFile(name_, mode);
    if (created.error) {
        error_ = Error(created.error, "open " + name_);
        return;
    }
    file_ = std::move(created.fd);
    temporaryName_ = created.name;
}

ExportFile::~ExportFile() { discard(); }

Error ExportFile::sync() {
    return retryOnInterrupt([&] { return ::fsync(file_.get()); }) == 0 ? Error() : Error::fromErrno();
}

std::string ExportFile::ownEntry() const { return "/proc/self/fd/" + std::to_string(file_.get()); }

FileId ExportFile::id() const { return fileIdOf(file_.get()); }

Error ExportFile::placeAt(const std::string& target, mode_t bits, bool over) {
    Error failure = takeBits(bits);
    if (!failure) failure = Error(moveTo(target, over));
    if (!failure) temporaryName_.clear();  // the file has its name now
    discard();
    return failure;
}

void ExportFile::discard() {
    if (!temporaryName_.empty() && ::unlink(temporaryName_.c_str()) != 0 && errno != ENOENT && !leftBehind_) {
        leftBehind_ = Error::fromErrno("unlink " + temporaryName_);
    }
    temporaryName_.clear();
    file_.close();
}

Error ExportFile::takeBits(mode_t bits) {
    // A file the dealer made private stays so, also where the umask took bits at the start.
    if (::fchmod(file_.get(), bits) == 0) return {};
    const Error failed = Error::fromErrno("chmod " + name_);
    // A file system that keeps bits of its own (a FAT stick) has the file go as it is, unless it
    // would be more open to others than the file it replaces.
    struct stat info {};
    const bool noMoreOpen = ::fstat(file_.get(), &info) == 0 && (info.st_mode & ~bits & (S_IRWXG | S_IRWXO)) == 0;
    return noMoreOpen ? Error() : failed;
}

std::error_code ExportFile::moveTo(const std::string& target, bool over) {
    if (temporaryName_.empty()) {
        if (!over) return linkUnnamedTo(target);
        // No link replaces a name: the file gets a hidden one first, and that is renamed over.
        const HiddenName linked =
            takeHiddenName(name_, [this](const std::string& hidden) { return linkUnnamedTo(hidden); });
        if (linked.error) return linked.error;
        temporaryName_ = linked.name;
    }
    const char* from = temporaryName_.c_str();
    const char* to = target.c_str();
    if (over) return ::rename(from, to) == 0 ? std::error_code() : lastSystemError();
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL) return lastSystemError();
    // A file system without RENAME_NOREPLACE: a link fails as well where the name is taken.
    if (::link(from, to) != 0) return lastSystemError();
    if (::unlink(from) != 0) leftBehind_ = Error::fromErrno("unlink " + temporaryName_);
    return {};
}

std::error_code ExportFile::linkUnnamedTo(const std::string& target) {
    if (::linkat(AT_FDCWD, ownEntry().c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    if (errno != ENOENT) return lastSystemError();
    // Without /proc, only a process that may read any file can link an open descriptor.
    if (::linkat(file_.get(), "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return {};
    return lastSystemError();
}

}  // namespace kavri
