// SPDX-License-Identifier: MIT
#include "table/workbook.h"

#include <array>
#include <charconv>

#include "table/sheet_cells.h"
#include "table/sheet_xml.h"
#include "table/workbook_parts.h"

namespace kavri {

namespace {

// One letter for each field of a record, in the record's order. appendCell() takes the letter back
// to the index by subtracting 'A', so the letters must stay consecutive.
constexpr std::array<char, kRecordFieldCount> kColumnLetters = {'A', 'B', 'C', 'D', 'E', 'F', 'G',
                                                                'H', 'I', 'J', 'K', 'L', 'M'};
constexpr std::size_t kOpenColumn = 7;  // Offen

// Rows are handed to the archive in pieces of about this size.
constexpr std::size_t kPendingBytes = std::size_t{64} << 10;

void appendDecimal(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so to_chars() cannot run out of room; it writes no
    // terminator, hence the append up to `end`.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

// Whether a record is a position that is still open: its open quantity a number above zero.
bool isOpen(const Record& record) {
    // A field that is shown as text or has decimals gives no units and does not count as open, nor
    // do zero and negative quantities.
    const auto open = sheetUnits(CellKind::Quantity, record[kOpenColumn], 0);
    return open && *open > 0;
}

}  // namespace

// Rows gather in pending_, and passOn() hands them in blocks to writer_, whose callbacks write
// them to zip_. Both callbacks hold `this`, so the object must stay at its address. The header row
// is made here, but nothing goes to the archive yet.
Workbook::Workbook(int fd, std::string_view sheetName, TableOptions options)
    : zip_(fd),
      writer_([this](const BlockHandoff::Block& block) { return writeToArchive(block); }, [this] { zip_.finish(); }),
      sheetName_(sheetName),
      options_(options),
      summary_(options.summary),
      nextPart_(kPositionsSheetPart) {
    // Without an earlier export, or with one that is too large, there is no comparison and no
    // sheet of changes; close() reports the second case.
    const EarlierExport* earlier = options.changes.earlier;
    if (earlier != nullptr && !earlier->tooLarge())
        changes_.emplace(*earlier, options.changes.openOnly, options.changes.limits);
    withChangesSheet_ = changes_.has_value();
    pending_ = kXmlDeclaration;
    pending_ += positionsSheetStart();
    appendRow(kRecordHeader, true);
    // rows_ counts the header, so the first record becomes row 2.
    rows_ = 1;
    // The sheet's end is counted in advance, so that room for it is left when the rows reach the
    // bound.
    sheetBytes_ = pending_.size() + kSheetEndBytes;
}

void Workbook::write(const Record& record) {
    if (writerStopped_) return;  // the table is lost already
    // The summary and the comparison take the record before the sheet's bounds are tested, so they
    // also cover positions that get no row.
    summary_.add(record);
    if (changes_) changes_->add(record);
    using Full = TableOutcome::Full;
    // full_ is never set back: after the first record left out, all later ones are only counted.
    // As rows_ includes the header, a bound of 1000 rows holds 999 records.
    if (full_ == Full::No && rows_ == options_.sheet.rows) full_ = Full::Rows;
    if (full_ != Full::No) {
        ++leftOut_;
        return;
    }
    // The row is written straight into pending_ and measured there. If it passes the bound,
    // resize() takes it off again, and its cut cells are not counted.
    const std::size_t start = pending_.size();
    const std::size_t cut = appendRow(record, false);
    const std::size_t rowBytes = pending_.size() - start;
    if (sheetBytes_ + rowBytes > options_.sheet.bytes) {
        pending_.resize(start);
        full_ = Full::Bytes;
        ++leftOut_;
        return;
    }
    sheetBytes_ += rowBytes;
    cutCells_ += cut;
    ++rows_;
    if (pending_.size() >= kPendingBytes) passPendingOn();
}

void Workbook::orderListed(std::string_view nr, std::string_view date) {
    if (changes_) changes_->orderListed(nr, date);
}

void Workbook::endOrder(std::string_view nr, std::string_view date) {
    summary_.endOrder(nr, date);
    if (changes_) changes_->endOrder(nr, date);
}

TableOutcome Workbook::close(const RunReach& reach) {
    // Must come before the sheet's last row is asked for and the sheet is passed on.
    if (changes_) changes_->finish(reach);
    // A run that did not log in compares nothing: its table has no sheet of changes, where its
    // parts are not yet begun (they begin with its records).
    if (!reach.loggedIn && !firstPassed_) withChangesSheet_ = false;
    pending_ += sheetEnd(cellRange('A', 1, 'M', rows_));
    passPendingOn();
    // The workbook part before the sheets that follow it: readers that take the parts as they
    // come trip over a workbook part that comes last.
    passPart(kWorkbookPart, workbookPart(sheetName_, rows_, summary_.orderFilterRows(),
                                         withChangesSheet_ ? changes_->filterLastRow() : 0));
    // Set by hand and not through passPart(), because the sheet comes in several pieces that all
    // belong to this one part.
    nextPart_ = kOrdersSheetPart;
    summary_.passOrdersSheet([this](std::string_view xml) { passOn(xml); });
    passPart(kMonthsSheetPart, summary_.monthsSheet());
    passPart(kMonthsSheetRelationshipsPart, std::string(kXmlDeclaration) + std::string(monthsSheetRelationships()));
    passPart(kDrawingPart, drawingPart());
    passPart(kDrawingRelationshipsPart, std::string(kXmlDeclaration) + std::string(drawingRelationships()));
    passPart(kChartPart, monthChart(summary_.monthRows()));
    if (withChangesSheet_) {
        nextPart_ = kChangesSheetPart;
        changes_->passSheet([this](std::string_view xml) { passOn(xml); });
    }
    // Finishing the writer also finishes the archive, which can itself fail, so zip_.error() is
    // read only after it.
    writer_.finish();
    TableOutcome outcome{
        zip_.error(), cutCells_, leftOut_, rows_ - 1, full_, summary_.ordersHeld(), summary_.ordersLeftOut(), {}};
    if (withChangesSheet_) outcome.changes = changes_->outcome();
    const EarlierExport* earlier = options_.changes.earlier;
    if (earlier != nullptr && earlier->tooLarge()) {
        outcome.changes.earlierTooLarge = reach.loggedIn;
        outcome.changes.earlierDay = earlier->day();
    }
    return outcome;
}

std::size_t Workbook::appendRow(const Record& record, bool header) {
    rowNumber_.clear();
    appendDecimal(rowNumber_, rows_ + 1);
    // The header goes through this function as a record too, and is never asked for an open
    // quantity.
    const bool open = !header && options_.markOpenPositions && isOpen(record);
    if (open) {
        beginRow(pending_, rowNumber_, Style::Open);
    } else {
        beginRow(pending_, rowNumber_);
    }
    std::size_t cut = 0;
    for (std::size_t column = 0; column < record.size(); ++column) {
        // An empty field gets no element; in an open position the row's own style fills its place.
        if (record[column].empty()) continue;
        const char letter = kColumnLetters[column];
        if (header) {
            if (appendTextCell(pending_, letter, rowNumber_, record[column], Style::Bold)) ++cut;
        } else if (appendCell(letter, record[column], open)) {
            ++cut;
        }
    }
    endRow(pending_);
    return cut;
}

bool Workbook::appendCell(char column, std::string_view field, bool open) {
    // An open row's cells need the filled styles themselves, since a cell's style takes the place
    // of its row's.
    const FieldStyles styles = open ? FieldStyles{Style::Open, Style::OpenDate, Style::OpenAmount} : FieldStyles{};
    return appendFieldCell(pending_, column, rowNumber_, columnKind(static_cast<std::size_t>(column - 'A')), field,
                           styles);
}

void Workbook::passPart(std::string_view part, std::string_view xml) {
    nextPart_ = part;
    passOn(xml);
}

void Workbook::passOn(std::string_view xml) {
    // From here on withChangesSheet_ must not change, as the first block makes writeToArchive()
    // write the fixed parts that depend on it.
    firstPassed_ = true;
    // 150 KiB go as blocks of 64, 64 and 22 KiB. Only the first carries the part's name; the empty
    // name of the others continues the same entry. Once the writer refuses a block, nothing more
    // is passed, and write() ignores further records.
    for (std::size_t offset = 0; offset < xml.size() && !writerStopped_; offset += kPendingBytes) {
        writerStopped_ = !writer_.pass({nextPart_, xml.substr(offset, kPendingBytes)});
        nextPart_ = {};
    }
}

void Workbook::passPendingOn() {
    passOn(pending_);
    pending_.clear();
    // A large row's room is given back, so that a large page costs the table nothing after it.
    if (pending_.capacity() > 4 * kPendingBytes) pending_.shrink_to_fit();
}

bool Workbook::writeToArchive(const BlockHandoff::Block& block) {
    // The fixed parts wait for the first block and not the constructor, because close() can still
    // drop the sheet of changes until then.
    if (!archiveBegun_) {
        archiveBegun_ = true;
        for (const auto& [name, body] : fixedParts(withChangesSheet_)) {
            zip_.beginEntry(name);
            zip_.write(kXmlDeclaration);
            zip_.write(body);
        }
    }
    if (!block.part.empty()) zip_.beginEntry(block.part);
    zip_.write(block.bytes);
    // False after an error makes the writer stop, which passOn() learns from pass().
    return !zip_.error();
}

}  // namespace kavri
