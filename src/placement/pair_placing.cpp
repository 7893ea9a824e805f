// SPDX-License-Identifier: MIT
#include "placement/pair_placing.h"

#include <initializer_list>

#include "common/files.h"
#include "placement/hidden_files.h"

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

PairPlacing::PairPlacing(const std::string& csvName)
    : names_(csvName), freshBits_(0666 & ~currentUmask()), createdBits_(prepareFolder(names_)) {}

void PairPlacing::waitForTurn(const std::function<void()>& waiting) { turn_.emplace(names_.folder, waiting); }

PlacingOutcome PairPlacing::place(ExportFile& csv, ExportFile* table, const RunResult& run) {
    PlacingOutcome outcome;
    const DayFiles day = readDayFiles(names_);
    const Placement placement = placePair(day, run, freshBits_);
    outcome.where = placement.where;
    if (placement.where == PairPlace::Beside && day.namesTaken()) {
        outcome.folderInTheWay = day.csv.isFolder() ? names_.day.csv : names_.day.table;
    }
    const PairNames* placedTo = nullptr;
    if (placement.where != PairPlace::Nowhere) {
        placedTo = &namesOf(names_, placement.where);
        placeFiles(placement, *placedTo, csv, table, outcome);
    }
    // Whatever did not go to a name goes now, before a signal that waits for this step can act.
    for (ExportFile* file : {&csv, table}) {
        if (file == nullptr) continue;
        file->discard();
        if (file->leftBehind()) outcome.leftBehind.push_back(file->leftBehind());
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

void PairPlacing::splitPairsNamed() {
    if (deadPlacings_) deadPlacings_->forget();
}

void PairPlacing::placeFiles(const Placement& placement, const PairNames& target, ExportFile& csv, ExportFile* table,
                             PlacingOutcome& outcome) {
    ExportFile* placedTable = placement.table.placed ? table : nullptr;
    const FileId csvFile = csv.id();
    const FileId tableFile = placedTable != nullptr ? placedTable->id() : FileId{};
    {
        // Until the pair is placed and on the disk, a cut-off is left known.
        const PlacingMarker marker(target, names_.folder, csv.fd(), placedTable != nullptr ? placedTable->fd() : -1);
        outcome.csvLost = csv.placeAt(target.csv, placement.csv.bits, placement.csv.over);
        if (!outcome.csvLost) {
            outcome.csvPlacedAs = target.csv;
            if (placedTable != nullptr)
                outcome.tableLost = placedTable->placeAt(target.table, placement.table.bits, placement.table.over);
            if (placedTable != nullptr && !outcome.tableLost) {
                outcome.tablePlacedAs = target.table;
            } else if (table != nullptr) {
                outcome.tableTarget = target.table;
                outcome.atTableTarget = entryAt(target.table);
            }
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

}  // namespace kavri
