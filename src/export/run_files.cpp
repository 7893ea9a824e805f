// SPDX-License-Identifier: MIT
#include "export/run_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "common/ascii.h"
#include "common/error.h"
#include "common/fd_io.h"
#include "common/unique_fd.h"

namespace kavri {

namespace {

// Six random letters and digits.
std::string randomSuffix() {
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix;
    // The - 1 leaves out the array's closing null character, which would otherwise end up in some
    // names.
    for (int i = 0; i < 6; ++i) suffix += kCharacters[random() % (sizeof kCharacters - 1)];
    return suffix;
}

bool isRandomSuffix(std::string_view text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](char c) { return isAsciiDigit(c) || isAsciiLetter(c); });
}

// Whether `entry` is a name that a run gives a file while it writes it: ".kavri-orders-….csv.XXXXXX",
// or ".xlsx.XXXXXX" for the table.
bool isHiddenRunFile(std::string_view entry) {
    if (!entry.starts_with(".kavri-orders-") || entry.size() < 7) return false;
    const std::string_view stem = entry.substr(0, entry.size() - 7);
    // The extension is required, so a marker (".placing.XXXXXX") does not match:
    // splitPairsOfDeadRuns() has to read it before it is removed.
    return entry[entry.size() - 7] == '.' && isRandomSuffix(entry.substr(entry.size() - 6)) &&
           (stem.ends_with(".csv") || stem.ends_with(".xlsx"));
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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

// A name without a dot is kept whole, as substr(0, npos) gives all of it, and ".xlsx" is added.
std::string workbookFileName(std::string_view csvName) {
    return std::string(csvName.substr(0, csvName.rfind('.'))) + ".xlsx";
}

std::string incompleteFileName(std::string_view name) {
    // The name must have a dot: without one the second substr() would start at npos and throw.
    const std::size_t dot = name.rfind('.');
    return std::string(name.substr(0, dot)) + "-unvollstaendig" + std::string(name.substr(dot));
}

// "out/a.csv" gives the day's "out/a.csv" and "out/a.xlsx", beside them "out/a-unvollstaendig.csv"
// and "out/a-unvollstaendig.xlsx", and the folder "out".
DayNames::DayNames(const std::string& csvName)
    : day{csvName, workbookFileName(csvName)},
      beside{incompleteFileName(csvName), workbookFileName(incompleteFileName(csvName))},
      folder(folderOf(csvName)) {}

std::string folderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a.csv" the slash is at 0, and substr(0, 0) would give an empty name instead of the
    // root.
    return slash == 0 ? "/" : name.substr(0, slash);
}

HiddenName takeHiddenName(const std::string& name, const std::function<std::error_code(const std::string&)>& take) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    HiddenName taken;
    // Bounded, so that a `take` that keeps answering file_exists cannot hold the run for ever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The dot goes after the last slash, so the file stays in its folder: "out/a.csv" becomes
        // "out/.a.csv.AbC123".
        std::string hidden = name.substr(0, start) + "." + name.substr(start) + "." + randomSuffix();
        taken.error = take(hidden);
        if (!taken.error) {
            taken.name = std::move(hidden);
            break;
        }
        // Another error, such as a folder that may not be written to, would not go away with a new
        // name.
        if (taken.error != std::errc::file_exists) break;
    }
    return taken;
}

std::error_code lockAsAlive(int fd, const std::string& hiddenName) {
    // The lock comes first and the look at the name second: forEachFileOfDeadRuns() unlinks only
    // while it holds this lock, so once it is had here, that clean-up can no longer take the name
    // away.
    if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX); }) != 0) return lastSystemError();
    if (hiddenName.empty()) return {};
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0) return lastSystemError();
    const bool stillNamed =
        ::fstatat(AT_FDCWD, hiddenName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named);
    return stillNamed ? std::error_code() : std::make_error_code(std::errc::file_exists);
}

void forEachFileOfDeadRuns(const std::string& folder, const std::function<bool(std::string_view name)>& matches,
                           const std::function<void(int fd, std::string_view name)>& each) {
    const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.isOpen()) return;
    // closedir() also closes the descriptor that fdopendir() took over, so the listing gets a
    // duplicate and folderFd stays open for the calls below.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(::dup(folderFd.get())), ::closedir);
    if (!listing) return;
    // The names are collected first, so that no file is removed while readdir() is still going
    // through the folder.
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (matches(entry->d_name)) candidates.emplace_back(entry->d_name);
    }
    for (const std::string& candidate : candidates) {
        // O_NONBLOCK keeps the open from waiting on a FIFO that bears such a name; S_ISREG then
        // drops whatever is not a regular file.
        const UniqueFd fd(
            ::openat(folderFd.get(), candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a live run's
        // Still the file that was opened: the name is not removed from under another file.
        if (::fstatat(folderFd.get(), candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(opened, named)) {
            continue;
        }
        // fd, and with it the lock, lasts to the end of the loop's body, so the file is still
        // locked when its name is removed. A run waiting in lockAsAlive() gets the lock after that
        // and finds its name gone.
        each(fd.get(), candidate);
        ::unlinkat(folderFd.get(), candidate.c_str(), 0);
    }
}

void removeFilesOfDeadRuns(const std::string& folder) {
    // The callback is empty because forEachFileOfDeadRuns() removes each file itself after the
    // call.
    forEachFileOfDeadRuns(folder, isHiddenRunFile, [](int, std::string_view) {});
}

}  // namespace kavri
