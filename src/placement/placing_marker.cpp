// SPDX-License-Identifier: MIT
#include "placement/placing_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "common/fd_io.h"
#include "common/files.h"
#include "placement/hidden_files.h"
#include "placement/pair_placement.h"

namespace kavri {

namespace {

constexpr std::string_view kMarkerEnd = ".placing";

// ".kavri-orders-<…>.placing…": the marker of the pair "kavri-orders-<…>".
bool isMarker(std::string_view hides) { return hides.starts_with(kExportNamePrefix) && hides.ends_with(kMarkerEnd); }

// A file as the marker names it: its place on the device, its last write and its size. A file
// that takes the place later was written later.
struct FileStamp {
    std::uint64_t inode = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::int64_t size = 0;
};

FileStamp stampOf(const struct stat& info) {
    return {info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

std::optional<FileStamp> stampOf(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return std::nullopt;
    return stampOf(info);
}

void appendStamp(std::string& out, const std::optional<FileStamp>& stamp) {
    const FileStamp written = stamp.value_or(FileStamp{});
    for (const std::int64_t number :
         {static_cast<std::int64_t>(written.inode), written.seconds, written.nanoseconds, written.size}) {
        out += std::to_string(number);
        out += ' ';
    }
}

// The marker's two stamps, "<csv> <table>\n", four numbers each (a table's all 0 where none went
// with the pair); nothing where it says anything else.
std::optional<std::array<FileStamp, 2>> readMarker(int fd) {
    char buffer[256];
    const ssize_t n = retryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
    if (n <= 0) return std::nullopt;
    const char* at = buffer;
    const char* end = buffer + n;
    std::array<std::int64_t, 8> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto parsed = std::from_chars(at, end, numbers[i]);
        const char after = i + 1 < numbers.size() ? ' ' : '\n';
        if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != after) return std::nullopt;
        at = parsed.ptr + 1;
    }
    if (at != end) return std::nullopt;
    const auto stamp = [&](std::size_t first) {
        return FileStamp{static_cast<std::uint64_t>(numbers[first]), numbers[first + 1], numbers[first + 2],
                         numbers[first + 3]};
    };
    return std::array<FileStamp, 2>{stamp(0), stamp(4)};
}

// Whether `name` holds the file `stamp` names on `device`; false where the stamp names none.
bool holds(const std::string& name, dev_t device, const FileStamp& stamp) {
    struct stat info {};
    if (stamp.inode == 0 || ::fstatat(AT_FDCWD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const FileStamp there = stampOf(info);
    return info.st_dev == device && there.inode == stamp.inode && there.seconds == stamp.seconds &&
           there.nanoseconds == stamp.nanoseconds && there.size == stamp.size;
}

}  // namespace

PlacingMarker::PlacingMarker(const PairNames& pair, const std::string& folder, int csvFd, int tableFd) {
    const std::string stem = pair.csv.substr(0, pair.csv.rfind('.'));
    HiddenFile made = makeHiddenFile(stem + std::string(kMarkerEnd), 0600);
    if (made.error) return;
    marker_ = std::move(made.fd);
    name_ = made.name;
    std::string stamps;
    appendStamp(stamps, stampOf(csvFd));
    appendStamp(stamps, stampOf(tableFd));
    stamps.back() = '\n';
    // Unwritten, it names nothing: the placing goes on unmarked.
    if (!writeAll(marker_.get(), stamps) && ::fsync(marker_.get()) == 0) (void)syncFolder(folder);
}

PlacingMarker::~PlacingMarker() {
    if (!name_.empty()) ::unlink(name_.c_str());
}

DeadPlacings::DeadPlacings(const std::string& folder, const PairNames* placed) {
    forEachFileOfDeadRuns(folder, isMarker, [&](int fd, std::string_view entry) {
        struct stat marker {};
        if (::fstat(fd, &marker) != 0 || marker.st_uid != ::geteuid()) return false;  // not the user's
        const std::string_view hides = parseHiddenName(entry)->hides;
        const std::string stem(hides.substr(0, hides.size() - kMarkerEnd.size()));
        const PairNames pair{inFolder(folder, stem + ".csv"), inFolder(folder, stem + ".xlsx")};
        const auto stamps = readMarker(fd);
        if (!stamps || (placed != nullptr && placed->csv == pair.csv)) return true;
        const bool newCsv = holds(pair.csv, marker.st_dev, (*stamps)[0]);
        const bool newTable = holds(pair.table, marker.st_dev, (*stamps)[1]);
        if (newCsv == newTable) return true;  // both placed, or neither: the pair is whole
        const std::string& newer = newCsv ? pair.csv : pair.table;
        const std::string& other = newCsv ? pair.table : pair.csv;
        const bool otherMeant = (*stamps)[newCsv ? 1 : 0].inode != 0;
        const bool otherGone = !entryAt(other).exists();
        if (otherGone && !otherMeant) return true;  // a CSV file that went without a table
        split_.push_back({newer, other, otherGone});
        markers_.push_back({inFolder(folder, entry), {marker.st_dev, marker.st_ino}});
        return false;
    });
}

void DeadPlacings::forget() {
    for (const Marker& marker : markers_) {
        if (fileIdAt(marker.name) == marker.file) ::unlink(marker.name.c_str());
    }
    markers_.clear();
}

}  // namespace kavri
