// SPDX-License-Identifier: MIT
// Where a run's pair goes, decided once, with all of the day's names in view: the rule is a pure
// function of what stands under those names and how the run ended.
//
// The day "has a file" where anything but a folder stands under its CSV file's name or its
// table's. A complete run replaces the day's pair. A run that could not read everything goes
// beside a day that has a file ("-unvollstaendig", replacing an earlier incomplete pair). A refused
// login, or a CSV file that could not be written whole, places nothing beside a day that has a
// file. A day without one takes whatever a run that was not stopped has. So a file of the day is
// never replaced by less than a complete run. Where a folder stands under one of the day's names,
// which no file can replace, a run that read the shop goes beside it instead, complete or not, and
// a refused one places nothing. The table goes where its CSV file goes, when it was written whole.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "placement/day_names.h"

namespace kavri {

// What stands under a name: nothing, a regular file with its permission bits, a folder, or
// anything else (a symbolic link, a device).
struct NameEntry {
    enum class Kind : std::uint8_t { None, File, Folder, Other };
    Kind kind = Kind::None;
    mode_t bits = 0;

    [[nodiscard]] bool exists() const { return kind != Kind::None; }
    [[nodiscard]] bool isFile() const { return kind == Kind::File; }
    [[nodiscard]] bool isFolder() const { return kind == Kind::Folder; }
    bool operator==(const NameEntry&) const = default;
};

// What stands under `name` now; a symbolic link is not followed.
[[nodiscard]] NameEntry entryAt(const std::string& name);

// What stands under the day's names.
struct DayFiles {
    NameEntry csv;
    NameEntry table;
    NameEntry csvBeside;
    NameEntry tableBeside;

    [[nodiscard]] bool hasFile() const {
        return (csv.exists() && !csv.isFolder()) || (table.exists() && !table.isFolder());
    }
    // Whether a folder takes one of the day's names.
    [[nodiscard]] bool namesTaken() const { return csv.isFolder() || table.isFolder(); }
};

[[nodiscard]] DayFiles readDayFiles(const DayNames& names);

enum class RunEnd : std::uint8_t {
    Stopped,     // by a signal
    Refused,     // the shop refused the login, or the session never opened
    Incomplete,  // logged in, and could not read everything
    Complete,    // logged in, and read everything
};

// How a run ended, and which of its files were written whole.
struct RunResult {
    RunEnd end = RunEnd::Stopped;
    bool csvWhole = false;
    bool tableWhole = false;
};

enum class PairPlace : std::uint8_t { Nowhere, Day, Beside };

// One file's part in a placement: whether it goes to the pair's place, and with which bits, over
// what stands there or only where nothing does.
struct FilePlacement {
    bool placed = false;
    bool over = false;
    mode_t bits = 0;
    bool operator==(const FilePlacement&) const = default;
};

struct Placement {
    PairPlace where = PairPlace::Nowhere;
    FilePlacement csv;
    FilePlacement table;
    bool operator==(const Placement&) const = default;
};

// The rule above. A file takes the bits of the file it replaces, else those of the other file
// of the pair it joins; one that goes beside the day's files, those of the day's file of its kind,
// else of the other; else `freshBits`, a new file's.
[[nodiscard]] Placement placePair(const DayFiles& day, const RunResult& run, mode_t freshBits);

// The names that `where` stands for.
[[nodiscard]] const PairNames& namesOf(const DayNames& names, PairPlace where);

}  // namespace kavri
