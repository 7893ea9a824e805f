// SPDX-License-Identifier: MIT
#include "export/run_output.h"

#include <initializer_list>

#include "common/files.h"
#include "export/hidden_files.h"

namespace kavri {

namespace {

// Clears what dead runs left in the folder, and gives the bits that the run's files are made
// with: no more than any file of the day that they may replace or take their bits from.
mode_t prepareFolder(const DayNames& names) {
    removeFilesOfDeadRuns(names.folder);
    const DayFiles day = readDayFiles(names);
    mode_t bits = 0666;
    for (const NameEntry* entry : {&day.csv, &day.table, &day.csvBeside, &day.tableBeside}) {
        if (entry->isFile()) bits &= entry->bits;
    }
    return bits;
}

}  // namespace

RunOutput::RunOutput(const std::string& csvName, std::string_view sheetName, TableOptions tableOptions,
                     ExportFile::Creation creation)
    : names_(csvName),
      freshBits_(0666 & ~currentUmask()),
      createdBits_(prepareFolder(names_)),
      csv_(names_.day.csv, createdBits_, creation),
      csvWriter_(csv_.fd()) {
    if (!csv_) return;
    table_.emplace(names_.day.table, createdBits_, creation);
    if (*table_) {
        workbook_.emplace(table_->fd(), sheetName, tableOptions);
    } else {
        tableError_ = table_->error();
    }
}

std::vector<std::string> RunOutput::hiddenFiles() const {
    return {csv_.temporaryName(), table_ ? table_->temporaryName() : std::string()};
}

void RunOutput::write(const Record& record) {
    csvWriter_.write(record);
    if (workbook_) workbook_->write(record);
}

void RunOutput::endOrder(std::string_view nr, std::string_view date) {
    if (workbook_) workbook_->endOrder(nr, date);
}

void RunOutput::close() {
    if (!*this) return;
    csvWriter_.flush();
    csvError_ = csvWriter_.error() ? csvWriter_.error() : csv_.sync();
    if (!workbook_) return;
    tableError_ = workbook_->close();
    if (!tableError_) tableError_ = table_->sync();
}

void RunOutput::waitForTurn(const std::function<void()>& waiting) {
    if (*this) turn_.emplace(names_.folder, waiting);
}

RunOutcome RunOutput::place(RunEnd end) {
    RunOutcome outcome;
    if (!*this) return outcome;
    const DayFiles day = readDayFiles(names_);
    const Placement placement = placePair(day, {end, !csvError_, workbook_ && !tableError_}, freshBits_);
    outcome.where = placement.where;
    outcome.csvWriteError = csvError_;
    if (placement.where == PairPlace::Beside && day.namesTaken()) {
        outcome.folderInTheWay = day.csv.isFolder() ? names_.day.csv : names_.day.table;
    }
    const PairNames* placedTo = nullptr;
    if (placement.where != PairPlace::Nowhere) {
        placedTo = &namesOf(names_, placement.where);
        placeFiles(placement, *placedTo, outcome);
    }
    // Whatever did not go to a name goes now, before a signal that waits for this step can act.
    csv_.discard();
    if (table_) table_->discard();
    for (const ExportFile* file : {&csv_, table_ ? &*table_ : nullptr}) {
        if (file != nullptr && file->leftBehind()) outcome.leftBehind.push_back(file->leftBehind());
    }
    if (placement.where != PairPlace::Day) {
        if (day.csv.isFile()) outcome.kept.push_back(names_.day.csv);
        if (day.table.isFile()) outcome.kept.push_back(names_.day.table);
    }
    deadPlacings_.emplace(names_.folder, placedTo);
    outcome.splitPairs = deadPlacings_->splitPairs();
    turn_.reset();
    return outcome;
}

void RunOutput::splitPairsNamed() {
    if (deadPlacings_) deadPlacings_->forget();
}

void RunOutput::placeFiles(const Placement& placement, const PairNames& target, RunOutcome& outcome) {
    const FileId csvFile = csv_.id();
    const FileId tableFile = placement.table.placed ? table_->id() : FileId{};
    {
        // Until the pair is placed and on the disk, a cut-off is left known.
        const PlacingMarker marker(target, names_.folder, csv_.fd(), placement.table.placed ? table_->fd() : -1);
        outcome.csvLost = csv_.placeAt(target.csv, placement.csv.bits, placement.csv.over);
        if (!outcome.csvLost) {
            outcome.csvPlacedAs = target.csv;
            placeTable(placement, target, outcome);
        }
        outcome.folderNotSynced = syncFolder(names_.folder);
    }
    if (!outcome.tablePlacedAs.empty()) {
        const FileId csvThere = fileIdAt(target.csv);
        const FileId tableThere = fileIdAt(target.table);
        outcome.mixedPair =
            csvThere != FileId{} && tableThere != FileId{} && (csvThere == csvFile) != (tableThere == tableFile);
    }
}

void RunOutput::placeTable(const Placement& placement, const PairNames& target, RunOutcome& outcome) {
    Error error = tableError_;
    if (!error) error = table_->placeAt(target.table, placement.table.bits, placement.table.over);
    if (!error) {
        outcome.tablePlacedAs = target.table;
        outcome.cutCells = workbook_->cutCells();
        outcome.leftOut = workbook_->leftOut();
        outcome.recordsHeld = workbook_->recordsHeld();
        outcome.full = workbook_->full();
        outcome.ordersHeld = workbook_->ordersHeld();
        outcome.ordersLeftOut = workbook_->ordersLeftOut();
        return;
    }
    outcome.tableError = error;
    outcome.tableTarget = target.table;
    outcome.atTableTarget = entryAt(target.table);
}

}  // namespace kavri
