// SPDX-License-Identifier: MIT
#include "export/placing_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <optional>

#include "common/fd_io.h"
#include "common/files.h"
#include "export/pair_placement.h"

namespace kavri {

namespace {

// Writes, and later reads back, a small hidden file that records the inode numbers of a CSV file
// and its table while the two are placed. The constructor makes and locks it, writes the line and
// syncs it; the destructor unlinks it. A later run goes through the markers whose lock is free and
// compares the recorded inodes with the files now under the pair's names: exactly one match means
// a split pair.
constexpr std::string_view kMarkerEnd = ".placing";
constexpr std::size_t kSuffixBytes = 7;  // ".XXXXXX"

// ".kavri-orders-<…>.placing.XXXXXX": the marker of the pair "kavri-orders-<…>".
bool isMarker(std::string_view entry) {
    if (!entry.starts_with(".kavri-orders-") || entry.size() < kMarkerEnd.size() + kSuffixBytes) return false;
    return entry.substr(0, entry.size() - kSuffixBytes).ends_with(kMarkerEnd) &&
           entry[entry.size() - kSuffixBytes] == '.';
}

// 0 stands for no file, be it a descriptor of -1 or a failed fstat; isFile() lets 0 match nothing.
ino_t inodeOf(int fd) {
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

// The marker's two inode numbers, "<csv> <table>\n"; nothing where it says anything else.
std::optional<std::pair<ino_t, ino_t>> readMarker(int fd) {
    // Two numbers of up to 20 digits, a space and a line feed make 42 bytes, so the buffer holds
    // the whole line.
    char buffer[64];
    const ssize_t n = retryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
    if (n <= 0) return std::nullopt;
    const char* end = buffer + n;
    std::pair<ino_t, ino_t> inodes;
    const auto csv = std::from_chars(buffer, end, inodes.first);
    if (csv.ec != std::errc() || csv.ptr == end || *csv.ptr != ' ') return std::nullopt;
    const auto table = std::from_chars(csv.ptr + 1, end, inodes.second);
    // The line feed must be the last byte: "12 34" without it is refused, since 34 may be the
    // start of a longer number.
    if (table.ec != std::errc() || table.ptr + 1 != end || *table.ptr != '\n') return std::nullopt;
    return inodes;
}

// Whether `name` is the file `inode` on the marker's device; false where there is none.
bool isFile(const std::string& name, dev_t device, ino_t inode) {
    struct stat info {};
    return inode != 0 && ::fstatat(AT_FDCWD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == device &&
           info.st_ino == inode;
}

}  // namespace

PlacingMarker::PlacingMarker(const PairNames& pair, const std::string& folder, int csvFd, int tableFd) {
    const std::string stem = pair.csv.substr(0, pair.csv.rfind('.'));
    const HiddenName made = takeHiddenName(stem + std::string(kMarkerEnd), [this](const std::string& hidden) {
        marker_ = UniqueFd(::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        const std::error_code error = marker_.isOpen() ? lockAsAlive(marker_.get(), hidden) : lastSystemError();
        if (error) marker_.close();
        return error;
    });
    // name_ stays empty, so the destructor has nothing to unlink.
    if (made.error) return;
    name_ = made.name;
    const std::string inodes = std::to_string(inodeOf(csvFd)) + " " + std::to_string(inodeOf(tableFd)) + "\n";
    // The marker's bytes are synced first, then the folder that names it; if writing or syncing
    // the bytes fails, the folder is not synced.
    if (!writeAll(marker_.get(), inodes) && ::fsync(marker_.get()) == 0) syncFolder(folder);
}

PlacingMarker::~PlacingMarker() {
    if (!name_.empty()) ::unlink(name_.c_str());
}

std::vector<SplitPair> splitPairsOfDeadRuns(const std::string& folder) {
    std::vector<SplitPair> split;
    forEachFileOfDeadRuns(folder, isMarker, [&](int fd, std::string_view entry) {
        struct stat marker {};
        const auto inodes = readMarker(fd);
        if (!inodes || ::fstat(fd, &marker) != 0) return;
        // Takes off the leading dot, ".placing" and the suffix: ".kavri-orders-x.placing.AbC123"
        // gives "kavri-orders-x".
        const std::string stem(entry.substr(1, entry.size() - 1 - kMarkerEnd.size() - kSuffixBytes));
        const std::string prefix = folder == "." ? "" : folder + "/";
        const std::string csv = prefix + stem + ".csv";
        const std::string table = prefix + stem + ".xlsx";
        const bool newCsv = isFile(csv, marker.st_dev, inodes->first);
        const bool newTable = isFile(table, marker.st_dev, inodes->second);
        // Two matches mean that both files were placed, none that neither is there now. A run
        // without a table recorded 0 for it, so an old table beside its new CSV file counts as
        // split.
        if (newCsv == newTable || !entryAt(csv).exists() || !entryAt(table).exists()) return;
        split.push_back(newCsv ? SplitPair{table, csv} : SplitPair{csv, table});
    });
    return split;
}

}  // namespace kavri
