// SPDX-License-Identifier: MIT
#include "placement/hidden_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <vector>

#include "common/ascii.h"
#include "common/error.h"
#include "common/fd_io.h"
#include "common/files.h"
#include "common/unique_fd.h"
#include "placement/day_names.h"
#include "placement/run_liveness.h"

namespace kavri {

namespace {

constexpr std::size_t kSuffixBytes = 7;  // ".XXXXXX"

// Six random letters and digits.
std::string randomSuffix() {
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kCharacters[random() % (sizeof kCharacters - 1)];
    return suffix;
}

bool isRandomSuffix(std::string_view text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](char c) { return isAsciiDigit(c) || isAsciiLetter(c); });
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether a run's table or CSV file hides under the name.
bool hidesExportFile(std::string_view hides) {
    return hides.starts_with(kExportNamePrefix) && (hides.ends_with(".csv") || hides.ends_with(".xlsx"));
}

// Whether the run that holds the file open as `fd` is gone, by its lock (taken here where it is
// free) and by `tag`.
bool isDeadRunsFile(int fd, std::string_view tag) {
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno == EWOULDBLOCK) return false;  // its run holds it
    switch (livenessOf(tag)) {
        case Liveness::Alive: return false;  // whatever a lock through this path says
        case Liveness::Dead: return true;
        case Liveness::Unknown: break;
    }
    return locked;  // another machine's: the lock alone can tell, where there is one
}

}  // namespace

HiddenName takeHiddenName(const std::string& name, const std::function<std::error_code(const std::string&)>& take) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string tag = runTag();
    HiddenName taken;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = name.substr(0, start) + "." + name.substr(start) + "." + tag + "." + randomSuffix();
        taken.error = take(hidden);
        if (!taken.error) {
            taken.name = std::move(hidden);
            break;
        }
        if (taken.error != std::errc::file_exists) break;
    }
    return taken;
}

HiddenFile makeHiddenFile(const std::string& name, mode_t mode) {
    HiddenFile made;
    const HiddenName taken = takeHiddenName(name, [&](const std::string& hidden) {
        // O_EXCL never follows a symbolic link.
        made.fd = UniqueFd(::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!made.fd.isOpen()) return lastSystemError();
        const std::error_code error = lockAsAlive(made.fd.get(), hidden);
        // Where the name was taken from the file (file_exists), it is another's now.
        if (error && error != std::errc::file_exists) ::unlink(hidden.c_str());
        if (error) made.fd.close();
        return error;
    });
    made.name = taken.name;
    made.error = taken.error;
    return made;
}

std::optional<HiddenEntry> parseHiddenName(std::string_view entry) {
    if (entry.size() < 2 + kSuffixBytes || entry.front() != '.' || entry[entry.size() - kSuffixBytes] != '.' ||
        !isRandomSuffix(entry.substr(entry.size() - kSuffixBytes + 1))) {
        return std::nullopt;
    }
    HiddenEntry hidden{entry.substr(1, entry.size() - 1 - kSuffixBytes), {}};
    const std::size_t dot = hidden.hides.rfind('.');
    if (dot != std::string_view::npos && isRunTag(hidden.hides.substr(dot + 1))) {
        hidden.runTag = hidden.hides.substr(dot + 1);
        hidden.hides = hidden.hides.substr(0, dot);
    }
    return hidden;
}

std::error_code lockAsAlive(int fd, const std::string& hiddenName) {
    // A file system without locks (ENOLCK), or with locks of another kind: the tag speaks for the run.
    retryOnInterrupt([&] { return ::flock(fd, LOCK_EX); });
    if (hiddenName.empty() || namesOpenFile(hiddenName, fd)) return {};
    return std::make_error_code(std::errc::file_exists);
}

void forEachFileOfDeadRuns(const std::string& folder, const std::function<bool(std::string_view hides)>& matches,
                           const std::function<bool(int fd, std::string_view entry)>& each) {
    const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.isOpen()) return;
    UniqueFd listed(::fcntl(folderFd.get(), F_DUPFD_CLOEXEC, 0));
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(listed.isOpen() ? ::fdopendir(listed.get()) : nullptr,
                                                      ::closedir);
    if (!listing) return;
    listed.release();  // the listing owns it now
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::optional<HiddenEntry> hidden = parseHiddenName(entry->d_name);
        if (hidden && matches(hidden->hides)) candidates.emplace_back(entry->d_name);
    }
    for (const std::string& candidate : candidates) {
        // For writing: a network file system maps the lock to one that needs it, and a file this
        // user may not write is not this user's to judge.
        const UniqueFd fd(
            ::openat(folderFd.get(), candidate.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (!isDeadRunsFile(fd.get(), parseHiddenName(candidate)->runTag)) continue;
        // Still the file that was opened: the name is not removed from under another file.
        if (::fstatat(folderFd.get(), candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(opened, named)) {
            continue;
        }
        if (each(fd.get(), candidate)) ::unlinkat(folderFd.get(), candidate.c_str(), 0);
    }
}

void removeFilesOfDeadRuns(const std::string& folder) {
    forEachFileOfDeadRuns(folder, hidesExportFile, [](int, std::string_view) { return true; });
}

}  // namespace kavri
