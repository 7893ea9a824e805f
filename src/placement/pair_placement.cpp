// SPDX-License-Identifier: MIT
#include "placement/pair_placement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <initializer_list>

namespace kavri {

namespace {

// The order of the checks carries the rule: a day without a file returns before `csvWhole` is
// asked, so it takes even a partial CSV file. With a file there, an Incomplete run with a whole
// CSV file gives Beside, with a partial one Nowhere.
PairPlace placeFor(const DayFiles& day, const RunResult& run) {
    if (run.end == RunEnd::Stopped) return PairPlace::Nowhere;
    const PairPlace dayOrBeside = day.namesTaken() ? PairPlace::Beside : PairPlace::Day;
    if (day.namesTaken() && run.end == RunEnd::Refused) return PairPlace::Nowhere;
    if (!day.hasFile()) return dayOrBeside;
    if (!run.csvWhole) return PairPlace::Nowhere;
    switch (run.end) {
        case RunEnd::Complete: return dayOrBeside;
        case RunEnd::Incomplete: return PairPlace::Beside;
        case RunEnd::Refused:
        case RunEnd::Stopped: break;
    }
    return PairPlace::Nowhere;
}

// The bits of the first regular file among `entries`, else `freshBits`.
mode_t bitsFrom(std::initializer_list<const NameEntry*> entries, mode_t freshBits) {
    // The order of `entries` is the precedence; folders, links and missing names are passed over,
    // as their `bits` are only 0.
    for (const NameEntry* entry : entries) {
        if (entry->isFile()) return entry->bits;
    }
    return freshBits;
}

}  // namespace

NameEntry entryAt(const std::string& name) {
    struct stat info {};
    // Any failure, not just a missing name, reads as None; `over` then stays false, so placing
    // cannot replace something unseen.
    if (::fstatat(AT_FDCWD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
    // The mask drops the file type: 0100640 becomes 0640.
    if (S_ISREG(info.st_mode)) return {NameEntry::Kind::File, static_cast<mode_t>(info.st_mode & 07777)};
    return {S_ISDIR(info.st_mode) ? NameEntry::Kind::Folder : NameEntry::Kind::Other, 0};
}

DayFiles readDayFiles(const DayNames& names) {
    return {entryAt(names.day.csv), entryAt(names.day.table), entryAt(names.beside.csv), entryAt(names.beside.table)};
}

Placement placePair(const DayFiles& day, const RunResult& run, mode_t freshBits) {
    Placement placement;
    placement.where = placeFor(day, run);
    if (placement.where == PairPlace::Nowhere) return placement;
    const bool beside = placement.where == PairPlace::Beside;
    const NameEntry& csvThere = beside ? day.csvBeside : day.csv;
    const NameEntry& tableThere = beside ? day.tableBeside : day.table;
    // With only a day's CSV file of 0600 there, an incomplete pair gets 0600 for both files, even
    // where `freshBits` is 0644.
    placement.csv = {true, csvThere.exists(),
                     beside ? bitsFrom({&csvThere, &tableThere, &day.csv, &day.table}, freshBits)
                            : bitsFrom({&csvThere, &tableThere}, freshBits)};
    placement.table = {run.tableWhole, tableThere.exists(),
                       beside ? bitsFrom({&tableThere, &csvThere, &day.table, &day.csv}, freshBits)
                              : bitsFrom({&tableThere, &csvThere}, freshBits)};
    return placement;
}

// Nowhere also yields the day's names, so callers rule it out first; the reference lives only as
// long as `names`.
const PairNames& namesOf(const DayNames& names, PairPlace where) {
    return where == PairPlace::Beside ? names.beside : names.day;
}

}  // namespace kavri
