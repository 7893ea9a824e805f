// SPDX-License-Identifier: MIT
// A run's export: the CSV file and its table, one pair. Both are written as the records come,
// where no one sees them, and put in place together when the run ends (placement/pair_placing.h),
// in one step that another run cannot split and that a cut-off leaves known; the table goes there
// only when it is known whole. What became of the three (the CSV file, the table, the placing) is
// given back as values side by side, for the run to put into words.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/csv_writer.h"
#include "export/earlier_csv.h"
#include "placement/export_file.h"
#include "placement/pair_placing.h"
#include "table/workbook.h"

namespace kavri {

struct RunOutcome {
    Error csv;  // the CSV file's: the first write, or the sync, that failed
    TableOutcome table;
    PlacingOutcome placing;
};

class RunOutput {
public:
    // Creates the CSV file `csvName` and its table (the same name with ".xlsx", the positions'
    // sheet named `sheetName`), after removing what dead runs left in the folder; neither is more
    // open than any file of the day it may replace. Where the CSV file cannot be made there is no
    // table either, and the records go nowhere. Each writer holds its header; nothing is written
    // to the files yet. The earlier export that the table compares the run with is read now,
    // before anything of the day is replaced (export/earlier_csv.h).
    RunOutput(const std::string& csvName, std::string_view sheetName, TableOptions tableOptions = {},
              ExportFile::Creation creation = ExportFile::Creation::UnnamedWherePossible);
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // Whether the CSV file was made; creationError() says why not.
    explicit operator bool() const { return static_cast<bool>(csv_); }
    [[nodiscard]] const Error& creationError() const { return csv_.error(); }
    [[nodiscard]] const DayNames& names() const { return placing_.names(); }
    [[nodiscard]] bool hasTable() const { return workbook_.has_value(); }
    // The hidden files being written, for whatever must remove them on the way out; empty names
    // for unnamed files.
    [[nodiscard]] std::vector<std::string> hiddenFiles() const;

    void write(const Record& record);
    // The run's list gave the order `nr` of `date`, and its page is asked for.
    void orderListed(std::string_view nr, std::string_view date);
    // The order whose records came since the last has ended: its row in the table's orders.
    void endOrder(std::string_view nr, std::string_view date);
    // Ends both files and writes them through to the disk; the table compares the run with the
    // earlier export as far as `reach` tells.
    void close(const RunReach& reach = {});
    // Waits until no other run of the user places files in the folder, and keeps it so until
    // place() ends; calls `waiting` where that takes longer than a moment.
    void waitForTurn(const std::function<void()>& waiting = {});
    // Puts the pair in place after close(), as the placement rule says for a run that ended so;
    // afterwards no file of the run is left hidden, placed or not.
    [[nodiscard]] RunOutcome place(RunEnd end);
    // The split pairs of the outcome are named: their markers may go.
    void splitPairsNamed() { placing_.splitPairsNamed(); }

private:
    PairPlacing placing_;
    std::optional<EarlierExport> earlier_;  // before the table, which compares with it
    ExportFile csv_;
    CsvWriter csvWriter_;
    std::optional<ExportFile> table_;
    std::optional<Workbook> workbook_;
    Error csvError_;
    TableOutcome tableOutcome_;
};

}  // namespace kavri
