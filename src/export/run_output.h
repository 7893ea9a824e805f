// SPDX-License-Identifier: MIT
// A run's export: the CSV file and its table, one pair. Both are written as the records come,
// where no one sees them, and put in place together when the run ends, in one step that another
// run cannot split (the folder's lock) and that a cut-off leaves known (the placing marker): where
// the pair goes is decided by the rule of pair_placement.h, and the table goes there only when it
// is known whole. What became of the two is given back as a value, for the run to put into words.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/csv_writer.h"
#include "export/day_names.h"
#include "export/export_file.h"
#include "export/folder_lock.h"
#include "export/pair_placement.h"
#include "export/placing_marker.h"
#include "export/workbook.h"

namespace kavri {

struct RunOutcome {
    // Where the pair was to go; beside the day's names also where a folder took one of them.
    PairPlace where = PairPlace::Nowhere;
    std::string folderInTheWay;  // the day's name that a folder took, where one did

    // The CSV file: its name now (empty when it has none), and what it could not do.
    std::string csvPlacedAs;
    Error csvWriteError;  // the first write (or the sync) that failed
    Error csvLost;        // why it could not be put where it was to go

    // The table: its name now, empty when the run has none. Where the CSV file went but its table
    // did not, why, and what stands under the table's name instead.
    std::string tablePlacedAs;
    Error tableError;
    std::string tableTarget;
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

    // What the table holds less than the CSV file: cells cut to what a cell holds, and the records
    // at the end that did not fit the sheet, after the `recordsHeld` it holds.
    std::size_t cutCells = 0;
    std::size_t leftOut = 0;
    std::size_t recordsHeld = 0;
    Workbook::Full full = Workbook::Full::No;
    // The orders that the orders sheet holds, and those it does not, past its bound.
    std::size_t ordersHeld = 0;
    std::size_t ordersLeftOut = 0;
};

class RunOutput {
public:
    // Creates the CSV file `csvName` and its table (the same name with ".xlsx", one sheet named
    // `sheetName`), after removing what dead runs left in the folder; neither is more open than
    // any file of the day it may replace. Where the CSV file cannot be made there is no table
    // either, and the records go nowhere. Nothing is written yet.
    RunOutput(const std::string& csvName, std::string_view sheetName, TableOptions tableOptions = {},
              ExportFile::Creation creation = ExportFile::Creation::UnnamedWherePossible);
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // Whether the CSV file was made; creationError() says why not.
    explicit operator bool() const { return static_cast<bool>(csv_); }
    [[nodiscard]] const Error& creationError() const { return csv_.error(); }
    [[nodiscard]] const DayNames& names() const { return names_; }
    [[nodiscard]] bool hasTable() const { return workbook_.has_value(); }
    // The hidden files being written, for whatever must remove them on the way out; empty names
    // for unnamed files.
    [[nodiscard]] std::vector<std::string> hiddenFiles() const;

    void write(const Record& record);
    // The order whose records came since the last has ended: its row in the table's orders.
    void endOrder(std::string_view nr, std::string_view date);
    // Ends both files and writes them through to the disk.
    void close();
    // Waits until no other run of the user places files in the folder, and keeps it so until
    // place() ends; calls `waiting` where that takes longer than a moment.
    void waitForTurn(const std::function<void()>& waiting = {});
    // Puts the pair in place after close(), as the placement rule says for a run that ended so;
    // afterwards no file of the run is left hidden, placed or not.
    [[nodiscard]] RunOutcome place(RunEnd end);
    // The split pairs of the outcome are named: their markers may go.
    void splitPairsNamed();

private:
    // Places the CSV file and the table under `target` as `placement` says, as one marked step.
    void placeFiles(const Placement& placement, const PairNames& target, RunOutcome& outcome);
    // Places the table beside its CSV file, under `target`, or notes why not.
    void placeTable(const Placement& placement, const PairNames& target, RunOutcome& outcome);

    DayNames names_;
    mode_t freshBits_;    // a file's bits where no file lends it any
    mode_t createdBits_;  // the bits the files are made with
    ExportFile csv_;
    CsvWriter csvWriter_;
    std::optional<ExportFile> table_;
    std::optional<Workbook> workbook_;
    Error csvError_;
    Error tableError_;
    std::optional<FolderLock> turn_;
    std::optional<DeadPlacings> deadPlacings_;
};

}  // namespace kavri
