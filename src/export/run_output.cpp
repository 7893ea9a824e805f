// SPDX-License-Identifier: MIT
#include "export/run_output.h"

namespace kavri {

// Keeps a CSV file and its table side by side and passes the records to both. Without a CSV file
// no table is tried; without a table the CSV file goes on alone. After the last record come
// close(), waitForTurn() and place(), in that order; errors are kept until place() returns them.
RunOutput::RunOutput(const std::string& csvName, std::string_view sheetName, TableOptions tableOptions,
                     ExportFile::Creation creation)
    : placing_(csvName),
      earlier_(readEarlierExport(names().day.csv)),
      csv_(names().day.csv, placing_.createdBits(), creation),
      csvWriter_(csv_.fd()) {
    if (!csv_) return;
    table_.emplace(names().day.table, placing_.createdBits(), creation);
    if (*table_) {
        // A pointer into earlier_, which is declared before workbook_ and so outlives it.
        tableOptions.changes.earlier = earlier_ ? &*earlier_ : nullptr;
        workbook_.emplace(table_->fd(), sheetName, tableOptions);
    } else {
        tableOutcome_.error = table_->error();
    }
}

std::vector<std::string> RunOutput::hiddenFiles() const {
    return {csv_.temporaryName(), table_ ? table_->temporaryName() : std::string()};
}

void RunOutput::write(const Record& record) {
    csvWriter_.write(record);
    if (workbook_) workbook_->write(record);
}

void RunOutput::orderListed(std::string_view nr, std::string_view date) {
    if (workbook_) workbook_->orderListed(nr, date);
}

void RunOutput::endOrder(std::string_view nr, std::string_view date) {
    if (workbook_) workbook_->endOrder(nr, date);
}

void RunOutput::close(const RunReach& reach) {
    if (!*this) return;
    csvWriter_.flush();
    // The writer's error goes first; the file is synced only when there is none.
    csvError_ = csvWriter_.error() ? csvWriter_.error() : csv_.sync();
    if (!workbook_) return;
    tableOutcome_ = workbook_->close(reach);
    if (!tableOutcome_.error) tableOutcome_.error = table_->sync();
}

void RunOutput::waitForTurn(const std::function<void()>& waiting) {
    if (*this) placing_.waitForTurn(waiting);
}

RunOutcome RunOutput::place(RunEnd end) {
    if (!*this) return {};
    // The table counts as whole only if it was begun and neither its close nor its sync failed.
    const RunResult run{end, !csvError_, workbook_ && !tableOutcome_.error};
    return {csvError_, tableOutcome_, placing_.place(csv_, table_ ? &*table_ : nullptr, run)};
}

}  // namespace kavri
