// SPDX-License-Identifier: MIT
// A run's export: the CSV file and its table, one pair. Both are written as the records come,
// where no one sees them, and put in place together when the run ends: the table goes where its
// CSV file goes (under the day's name, beside the day's files as "-unvollstaendig", or nowhere) and
// takes the same permission bits, and it goes there only when it is known whole. What became of
// the two is given back as a value, for the run to put into words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/csv_writer.h"
#include "export/export_file.h"
#include "export/workbook.h"

namespace kavri {

struct RunOutcome {
    // The CSV file: where it went, under which name, and what it could not do.
    ExportFile::Placed csv = ExportFile::Placed::Failed;
    std::string csvPlacedAs;  // the name it has now; empty when it has none
    Error csvWriteError;      // the first write (or the sync) that failed
    Error csvLost;            // why it could not be put in place (Placed::Failed)

    // The table: its name now, empty when the run has none. Where the CSV file went but its table
    // could not, why, and the table of an earlier run that stands under the table's name instead.
    std::string tablePlacedAs;
    Error tableError;
    std::string earlierTable;
    // What the table holds less than the CSV file: cells cut to what a cell holds, and the records
    // at the end that did not fit the sheet.
    std::size_t cutCells = 0;
    std::size_t leftOut = 0;
    Workbook::Full full = Workbook::Full::No;
};

class RunOutput {
public:
    // Creates the CSV file `csvName` and its table (the same name with ".xlsx", one sheet named
    // `sheetName`). Where the CSV file cannot be made there is no table either, and the records go
    // nowhere.
    RunOutput(const std::string& csvName, std::string_view sheetName, SheetLimits sheetLimits = {});
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // Whether the CSV file was made; creationError() says why not.
    explicit operator bool() const { return created_; }
    [[nodiscard]] const Error& creationError() const { return csv_.error(); }
    [[nodiscard]] const std::string& csvName() const { return csv_.name(); }
    // The hidden files being written, for whatever must remove them on the way out; empty names
    // for unnamed files.
    [[nodiscard]] std::vector<std::string> hiddenFiles() const;

    void write(const CsvFields& record);
    // Ends both files and writes them through to the disk.
    void close();
    // Puts the pair in place after close(): the CSV file as ExportFile::placingFor says, the table
    // where the CSV file went.
    [[nodiscard]] RunOutcome place(bool loggedIn, bool complete);

private:
    void placeTable(RunOutcome& outcome);

    ExportFile csv_;
    bool created_;
    CsvWriter csvWriter_;
    std::optional<ExportFile> table_;
    std::optional<Workbook> workbook_;
    Error csvError_;
    Error tableError_;
};

}  // namespace kavri
