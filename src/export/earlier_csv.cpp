// SPDX-License-Identifier: MIT
#include "export/earlier_csv.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/fd_io.h"
#include "common/unique_fd.h"
#include "placement/day_names.h"
#include "record/csv_fields.h"

namespace kavri {

namespace {

// The longest line the program's file holds of a real shop, many times over; a longer one is no
// shop's, and the file too large to compare with.
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// The files of the mode in `folder`, newest first, up to the day of `dayName` ("YYYY-MM-DD" names
// order as their days do); the day's own among them.
std::vector<std::string> candidates(const std::string& folder, std::string_view dayName) {
    const std::string_view mode = parseExportName(dayName)->rest;  // "-<mode>.csv"
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        const std::optional<ExportName> parsed = parseExportName(name);
        if (parsed && parsed->rest == mode && name <= dayName) names.emplace_back(name);
    }
    std::sort(names.rbegin(), names.rend());
    return names;
}

enum class Read { Whole, NotTheProgramsFile, TooLarge };

// Reads the file open as `fd` into `earlier`: its first line the program's header, then each
// record in the program's form.
Read readFile(int fd, EarlierExport& earlier) {
    CsvRecordReader reader(kMaxRecordBytes);
    bool header = true;
    bool headerRight = true;
    bool tooLarge = false;
    char buffer[64 << 10];
    for (;;) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
        if (n < 0) return Read::NotTheProgramsFile;  // unreadable: passed over as one that is not
        if (n == 0) break;
        const bool inForm =
            reader.take(std::string_view(buffer, static_cast<std::size_t>(n)), [&](const Record& record) {
                if (header) {
                    headerRight = record == kRecordHeader;
                    header = false;
                } else if (headerRight && !tooLarge) {
                    tooLarge = !earlier.add(record);
                }
            });
        if (!headerRight) return Read::NotTheProgramsFile;
        if (tooLarge) return Read::TooLarge;
        if (!inForm) return reader.tooLarge() ? Read::TooLarge : Read::NotTheProgramsFile;
    }
    return reader.endedWhole() && !header ? Read::Whole : Read::NotTheProgramsFile;
}

}  // namespace

std::optional<EarlierExport> readEarlierExport(const std::string& dayCsvName, std::size_t maxBytes) {
    const std::string folder = folderOf(dayCsvName);
    const std::string dayName = dayCsvName.substr(dayCsvName.rfind('/') + 1);
    for (const std::string& name : candidates(folder, dayName)) {
        const UniqueFd fd(::open(inFolder(folder, name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        EarlierExport earlier(parseExportName(name)->day, maxBytes);
        earlier.reserve(static_cast<std::size_t>(info.st_size));
        switch (readFile(fd.get(), earlier)) {
            case Read::Whole:
                // Without a position, it says nothing of which orders it saw (a refused run's).
                if (earlier.positions().size() == 0) break;
                return earlier;
            case Read::TooLarge: earlier.markTooLarge(); return earlier;
            case Read::NotTheProgramsFile: break;
        }
    }
    return std::nullopt;
}

}  // namespace kavri
