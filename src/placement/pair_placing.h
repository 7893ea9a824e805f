// SPDX-License-Identifier: MIT
// A run's pair in its folder, from before its files are made to after they have their names: the
// folder cleared of what dead runs left, the bits the files are made with (no more than any file of
// the day they may replace or take their bits from), the run's turn, and the one step that puts the
// pair in place. That step decides by the rule of pair_placement.h with the day's names as they
// stand then, gives the files their names under a placing marker, discards whatever it did not
// place, and reads what dead runs' placings left split.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "placement/day_names.h"
#include "placement/export_file.h"
#include "placement/folder_lock.h"
#include "placement/pair_placement.h"
#include "placement/placing_marker.h"

namespace kavri {

// Where a run's two files went, and what the folder held.
struct PlacingOutcome {
    // Where the pair was to go; beside the day's names also where a folder took one of them.
    PairPlace where = PairPlace::Nowhere;
    std::string folderInTheWay;  // the day's name that a folder took, where one did

    // The CSV file: its name now (empty when it has none), and why it could not be put where it
    // was to go.
    std::string csvPlacedAs;
    Error csvLost;

    // The table: its name now, empty when the run has none. Where the CSV file went and its table
    // did not, the table's name there (`tableTarget`), why not where the placing failed
    // (`tableLost`; else the table was not whole), and what stands under its name instead.
    std::string tablePlacedAs;
    std::string tableTarget;
    Error tableLost;
    NameEntry atTableTarget;

    // The day's files (under the day's names) that stay as they were, because the run went beside
    // them or nowhere.
    std::vector<std::string> kept;
    // Pairs whose placing an earlier run began and did not end, and whose files are from two runs.
    std::vector<SplitPair> splitPairs;
    // The run placed both files, and the pair's names hold one of them and another run's file: a
    // run whose turn this run could not see (another path to the folder, another machine or user)
    // placed a file in between.
    bool mixedPair = false;
    // The folder's new names may not be on the disk yet; hidden names the folder would not remove.
    Error folderNotSynced;
    std::vector<Error> leftBehind;
};

class PairPlacing {
public:
    // For the pair whose day's CSV file is `csvName`: clears what dead runs left in its folder.
    explicit PairPlacing(const std::string& csvName);
    PairPlacing(const PairPlacing&) = delete;
    PairPlacing& operator=(const PairPlacing&) = delete;

    [[nodiscard]] const DayNames& names() const { return names_; }
    // The bits the run's files are to be made with.
    [[nodiscard]] mode_t createdBits() const { return createdBits_; }

    // Waits until no other run of the user places files in the folder, and keeps it so until
    // place() ends; calls `waiting` where that takes longer than a moment.
    void waitForTurn(const std::function<void()>& waiting = {});
    // Puts the CSV file and the table (none where null) in place, as the rule says for a run that
    // ended so; afterwards no file of the pair is left hidden, placed or not.
    [[nodiscard]] PlacingOutcome place(ExportFile& csv, ExportFile* table, const RunResult& run);
    // The outcome's split pairs are named: their markers may go.
    void splitPairsNamed();

private:
    // Gives both files their names under `target` as one marked step.
    void placeFiles(const Placement& placement, const PairNames& target, ExportFile& csv, ExportFile* table,
                    PlacingOutcome& outcome);

    DayNames names_;
    mode_t freshBits_;  // a file's bits where no file lends it any
    mode_t createdBits_;
    std::optional<FolderLock> turn_;
    std::optional<DeadPlacings> deadPlacings_;
};

}  // namespace kavri
