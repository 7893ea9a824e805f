// SPDX-License-Identifier: MIT
#include "export/export_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "common/ascii.h"
#include "common/fd_io.h"

namespace kavri {

namespace {

// Six random letters and digits.
std::string randomSuffix() {
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kCharacters[random() % (sizeof kCharacters - 1)];
    return suffix;
}

std::string hiddenName(const std::string& name, const std::string& suffix) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, start) + "." + name.substr(start) + "." + suffix;
}

// A fresh hidden name ".<name>.XXXXXX" that `take` could make (it gives false with errno set
// when not); a name that exists already is tried anew. Nothing when none could be made.
template <typename Take>
std::optional<std::string> takeHiddenName(const std::string& name, Take take) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = hiddenName(name, randomSuffix());
        if (take(hidden)) return hidden;
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

std::string folderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// The permission bits of an earlier regular file of that name; a symbolic link lends none.
std::optional<mode_t> earlierBits(const std::string& name) {
    struct stat earlier {};
    if (::fstatat(AT_FDCWD, name.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(earlier.st_mode)) {
        return std::nullopt;
    }
    return earlier.st_mode & 0777;
}

bool isRandomSuffix(std::string_view text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](char c) { return isAsciiDigit(c) || isAsciiLetter(c); });
}

// Whether `entry` is a name that a run gives a file while it writes it: ".kavri-orders-….csv.XXXXXX",
// or ".xlsx.XXXXXX" for the workbook.
bool isHiddenRunFile(std::string_view entry) {
    if (!entry.starts_with(".kavri-orders-") || entry.size() < 7) return false;
    const std::string_view stem = entry.substr(0, entry.size() - 7);
    return entry[entry.size() - 7] == '.' && isRandomSuffix(entry.substr(entry.size() - 6)) &&
           (stem.ends_with(".csv") || stem.ends_with(".xlsx"));
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the hidden files that runs in `folder` left when they were killed outright (SIGKILL, a
// power cut): a live run holds a lock on its file from the moment it is made, so a file whose lock
// can be had belongs to no run any more.
void removeFilesOfDeadRuns(const std::string& folder) {
    const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.isOpen()) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(::dup(folderFd.get())), ::closedir);
    if (!listing) return;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (isHiddenRunFile(entry->d_name)) candidates.emplace_back(entry->d_name);
    }
    for (const std::string& candidate : candidates) {
        const UniqueFd fd(
            ::openat(folderFd.get(), candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a live run's
        // Still the file that was opened: the name is not removed from under another file.
        if (::fstatat(folderFd.get(), candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named)) {
            ::unlinkat(folderFd.get(), candidate.c_str(), 0);
        }
    }
}

// Takes the lock that tells a later run that this file's run is alive; false (errno set) when the
// file lost its name before the lock was had, to a run that took it for a dead run's.
bool lockAsAlive(int fd, const std::string& hiddenName) {
    if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX); }) != 0) return false;
    if (hiddenName.empty()) return true;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0) return false;
    if (::fstatat(AT_FDCWD, hiddenName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
        return true;
    errno = EEXIST;  // taken from under it: a fresh name
    return false;
}

// Whether the open folder still has a name: one that was removed has no link left.
bool isLiveFolder(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return false;
    if (info.st_nlink > 0) return true;
    errno = ENOENT;
    return false;
}

// A rename's result is on the disk only once its folder is.
void syncFolder(const std::string& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen()) ::fsync(fd.get());
}

}  // namespace

std::string csvFileName(const Date& today, std::string_view listType) {
    char date[32];
    std::snprintf(date, sizeof date, "%04" PRId64 "-%02d-%02d", today.year, today.month, today.day);
    std::string name = "kavri-orders-";
    name += date;
    name += '-';
    name += listType;
    name += ".csv";
    return name;
}

std::string workbookFileName(std::string_view csvName) {
    return std::string(csvName.substr(0, csvName.rfind('.'))) + ".xlsx";
}

std::string incompleteFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(name.substr(0, dot)) + "-unvollstaendig" + std::string(name.substr(dot));
}

ExportFile::ExportFile(std::string name, std::string companion, Creation creation)
    : name_(std::move(name)), companion_(std::move(companion)), folder_(folderOf(name_)) {
    removeFilesOfDeadRuns(folder_);
    createdBits_ = placedBits();  // none yet of its own: the earlier file's, or its companion's
    const mode_t mode = createdBits_.value_or(0666) | S_IWUSR;
    if (creation == Creation::UnnamedWherePossible) {
        const UniqueFd folder(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        UniqueFd fd(folder.isOpen() ? ::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode) : -1);
        // Some file systems (tmpfs) make an unnamed file in a folder that was removed, where it could
        // never get a name: such a folder is left to the named file, which fails at once.
        if (fd.isOpen() && isLiveFolder(folder.get()) && lockAsAlive(fd.get(), {})) {
            file_ = std::move(fd);
            return;
        }
        // A file system without unnamed files; where the folder itself is the trouble, the named
        // file fails as well, and its reason is the one the dealer can act on.
    }
    // O_EXCL never follows a symbolic link.
    const auto created = takeHiddenName(name_, [&](const std::string& hidden) {
        file_ = UniqueFd(::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file_.isOpen() && lockAsAlive(file_.get(), hidden)) return true;
        file_.close();
        return false;
    });
    if (created) {
        temporaryName_ = *created;
    } else {
        error_ = Error::fromErrno("open " + name_);
    }
}

ExportFile::~ExportFile() {
    if (!temporaryName_.empty() && !settled_) ::unlink(temporaryName_.c_str());
}

Error ExportFile::sync() {
    return retryOnInterrupt([&] { return ::fsync(file_.get()); }) == 0 ? Error() : Error::fromErrno();
}

std::string ExportFile::ownEntry() const { return "/proc/self/fd/" + std::to_string(file_.get()); }

ExportFile::Placing ExportFile::placingFor(bool written, bool loggedIn, bool complete) {
    if (!written || !loggedIn) return Placing::UnlessTaken;
    return complete ? Placing::Replace : Placing::Beside;
}

ExportFile::Placed ExportFile::place(Placing placing) {
    switch (placing) {
        case Placing::Replace: return replace();
        case Placing::Beside: return placeBeside(incompleteFileName(name_));
        case Placing::UnlessTaken: break;
    }
    return placeUnlessTaken();
}

ExportFile::Placed ExportFile::replace() { return replaceAt(name_); }

ExportFile::Placed ExportFile::replaceAt(const std::string& target) {
    return moveTo(target, true) ? settle(Placed::Replaced) : fail();
}

ExportFile::Placed ExportFile::placeUnlessTaken() {
    if (moveTo(name_, false)) return settle(Placed::Replaced);
    if (errno != EEXIST) return fail();
    if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
    return settle(Placed::KeptEarlier);
}

ExportFile::Placed ExportFile::placeBeside(const std::string& besideName) {
    if (moveTo(name_, false)) return settle(Placed::Replaced);
    if (errno != EEXIST) return fail();
    return moveTo(besideName, true) ? settle(Placed::Beside) : fail();
}

bool ExportFile::moveTo(const std::string& target, bool overwrite) {
    // A file the dealer made private stays so, also where the umask took bits at the start.
    if (const auto bits = placedBits()) ::fchmod(file_.get(), *bits);
    if (temporaryName_.empty()) {
        if (!overwrite) return linkUnnamedTo(target);
        // No link replaces a name: the file gets a hidden one first, and that is renamed over.
        const auto linked = takeHiddenName(name_, [this](const std::string& hidden) { return linkUnnamedTo(hidden); });
        if (!linked) return false;
        temporaryName_ = *linked;
    }
    const char* from = temporaryName_.c_str();
    const char* to = target.c_str();
    if (overwrite) return ::rename(from, to) == 0;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system without RENAME_NOREPLACE: a link fails as well where the name is taken.
    if (::link(from, to) != 0) return false;
    ::unlink(from);
    return true;
}

std::optional<mode_t> ExportFile::placedBits() const {
    if (const auto bits = earlierBits(name_)) return bits;
    if (!companion_.empty()) {
        if (const auto bits = earlierBits(companion_)) return bits;
    }
    return createdBits_;
}

bool ExportFile::linkUnnamedTo(const std::string& target) {
    if (::linkat(AT_FDCWD, ownEntry().c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != ENOENT) return false;
    // Without /proc, only a process that may read any file can link an open descriptor.
    return ::linkat(file_.get(), "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0;
}

ExportFile::Placed ExportFile::settle(Placed placed) {
    file_.close();
    settled_ = true;
    if (placed == Placed::Replaced || placed == Placed::Beside) syncFolder(folder_);
    return placed;
}

ExportFile::Placed ExportFile::fail() {
    error_ = Error::fromErrno();
    // Nothing is left behind: a hidden file is as lost to the dealer as an unnamed one.
    if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
    return settle(Placed::Failed);
}

}  // namespace kavri
