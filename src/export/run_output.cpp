// SPDX-License-Identifier: MIT
#include "export/run_output.h"

#include <sys/stat.h>

namespace kavri {

RunOutput::RunOutput(const std::string& csvName, std::string_view sheetName, SheetLimits sheetLimits)
    : csv_(csvName), created_(static_cast<bool>(csv_)), csvWriter_(csv_.fd()) {
    if (!created_) return;
    table_.emplace(workbookFileName(csvName), csvName);
    if (*table_) {
        workbook_.emplace(table_->fd(), sheetName, sheetLimits);
    } else {
        tableError_ = table_->error();
    }
}

std::vector<std::string> RunOutput::hiddenFiles() const {
    return {csv_.temporaryName(), table_ ? table_->temporaryName() : std::string()};
}

void RunOutput::write(const CsvFields& record) {
    csvWriter_.write(record);
    if (workbook_) workbook_->write(record);
}

void RunOutput::close() {
    if (!created_) return;
    csvWriter_.flush();
    csvError_ = csvWriter_.error() ? csvWriter_.error() : csv_.sync();
    if (!workbook_) return;
    tableError_ = workbook_->close();
    if (!tableError_) tableError_ = table_->sync();
}

RunOutcome RunOutput::place(bool loggedIn, bool complete) {
    RunOutcome outcome;
    if (!created_) return outcome;
    outcome.csvWriteError = csvError_;
    outcome.csv = csv_.place(ExportFile::placingFor(!csvError_, loggedIn, complete));
    switch (outcome.csv) {
        case ExportFile::Placed::Replaced: outcome.csvPlacedAs = csv_.name(); break;
        case ExportFile::Placed::Beside: outcome.csvPlacedAs = incompleteFileName(csv_.name()); break;
        case ExportFile::Placed::KeptEarlier: break;
        case ExportFile::Placed::Failed: outcome.csvLost = csv_.error(); break;
    }
    // Where the CSV file did not go, its table does not go either: it is removed with the object.
    if (!outcome.csvPlacedAs.empty()) placeTable(outcome);
    return outcome;
}

void RunOutput::placeTable(RunOutcome& outcome) {
    const std::string target = workbookFileName(outcome.csvPlacedAs);
    if (!tableError_ && table_->replaceAt(target) == ExportFile::Placed::Failed) tableError_ = table_->error();
    if (!tableError_) {
        outcome.tablePlacedAs = target;
        outcome.cutCells = workbook_->cutCells();
        outcome.leftOut = workbook_->leftOut();
        outcome.full = workbook_->full();
        return;
    }
    outcome.tableError = tableError_;
    struct stat earlier {};
    if (::lstat(target.c_str(), &earlier) == 0) outcome.earlierTable = target;
}

}  // namespace kavri
