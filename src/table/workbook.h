// SPDX-License-Identifier: MIT
// The records of a run as an Office Open XML workbook, the table the dealer opens: the positions,
// the CSV file's header as their first row (bold, frozen, with the filter buttons), each field in
// a cell typed by the rules of sheet_cells.h, an open position's row filled where asked; and beside
// them the orders and the months with their chart (summary_sheets.h, month_chart.h). It is written into its file
// as the records come: the rows as XML here, handed in blocks to a thread of their own (see
// BlockHandoff), which alone writes the archive: its fixed parts, the positions deflated into
// their zip entry, and the parts that end it, every byte through a checked write and nothing
// anywhere else. Its memory stays within a bound however many records come (the orders' rows
// within theirs), and making it writes nothing yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "record/record.h"
#include "table/block_handoff.h"
#include "table/changes.h"
#include "table/earlier_export.h"
#include "table/summary_sheets.h"
#include "table/zip_writer.h"

namespace kavri {

// What a sheet takes: its rows, the header's included, and the bytes of its XML, which the
// archive holds without its 64-bit extension.
struct SheetLimits {
    std::uint32_t rows = 1'048'576;
    std::uint64_t bytes = 4'000'000'000;
};

// What a table compares its run with: an earlier export of the mode, where there is one, and
// whether the mode is "offen" (a position gone from it is no longer open).
struct ChangesOptions {
    const EarlierExport* earlier = nullptr;
    bool openOnly = false;
    ChangesLimits limits;
};

// How a table is made: the limits of the positions sheet and of the orders sheet, whether the rows
// of open positions are marked (the mode "alle"; in "offen" every row is one), and what it compares
// the run with.
struct TableOptions {
    SheetLimits sheet;
    SummaryLimits summary;
    bool markOpenPositions = false;
    ChangesOptions changes;
};

// What became of a table: why it is not whole, where it is not, and what it holds less than the
// CSV file.
struct TableOutcome {
    enum class Full : std::uint8_t { No, Rows, Bytes };
    Error error;
    std::size_t cutCells = 0;     // cells cut to kMaxCellCharacters
    std::size_t leftOut = 0;      // the last records, past the limit that `full` names
    std::size_t recordsHeld = 0;  // the records the positions sheet holds below its header
    Full full = Full::No;
    std::size_t ordersHeld = 0;     // the orders that the orders sheet holds
    std::size_t ordersLeftOut = 0;  // the last orders, past its bound
    ChangesOutcome changes;         // what changed since the earlier export, where there is one
    bool operator==(const TableOutcome&) const = default;
};

class Workbook {
public:
    // Writes into `fd`, a new empty file that the workbook does not own, with the positions' sheet
    // named `sheetName` (plain text: no quote, no markup), whose header row, kRecordHeader, it
    // holds from the start.
    Workbook(int fd, std::string_view sheetName, TableOptions options = {});
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // One row a record. A record past the sheet's limits is left out, and so is every one after
    // it: the sheet holds the records from the first on, without a gap. Every record counts in its
    // order's sums and changes.
    void write(const Record& record);
    // The run's list gave the order `nr` of `date`: how far the run reached, for the changes.
    void orderListed(std::string_view nr, std::string_view date);
    // The order whose records came since the last has ended.
    void endOrder(std::string_view nr, std::string_view date);
    // Ends the workbook, with the changes since the earlier export as far as `reach` tells them
    // (none where the run did not log in: then there is no sheet of changes, where none has begun);
    // it is whole only where the outcome has no error.
    [[nodiscard]] TableOutcome close(const RunReach& reach = {});

    // What the sheet's XML takes, as its limit counts it: the rows so far and room for its end.
    [[nodiscard]] std::uint64_t sheetBytes() const { return sheetBytes_; }

private:
    // Append a row, or a cell, of the sheet's XML to pending_; give how many cells were cut.
    std::size_t appendRow(const Record& record, bool header);
    bool appendCell(char column, std::string_view field, bool open);
    // Hands `xml` to the writer thread in blocks, the first beginning nextPart_ where one is named;
    // pending_ so; or `xml` as the whole of `part`.
    void passOn(std::string_view xml);
    void passPendingOn();
    void passPart(std::string_view part, std::string_view xml);
    // On the writer thread: the archive's fixed parts before its first block, then each block.
    bool writeToArchive(const BlockHandoff::Block& block);

    ZipWriter zip_;               // the writer thread's alone, from its first block on
    bool archiveBegun_ = false;   // the writer thread's
    bool firstPassed_ = false;    // a block was handed over: what the fixed parts say is fixed
    bool withChangesSheet_;       // set before the first block is handed over, then read there
    BlockHandoff writer_;         // after zip_, which it writes to
    bool writerStopped_ = false;  // the archive failed: nothing more is worth writing
    std::string sheetName_;
    TableOptions options_;
    SummarySheets summary_;
    std::optional<Changes> changes_;
    std::string pending_;        // rows not yet handed to the archive
    std::string_view nextPart_;  // the part that pending_ begins, if any
    std::string rowNumber_;      // the row being written, in digits
    std::uint64_t sheetBytes_ = 0;
    std::uint32_t rows_ = 0;
    std::size_t cutCells_ = 0;
    std::size_t leftOut_ = 0;
    TableOutcome::Full full_ = TableOutcome::Full::No;
};

}  // namespace kavri
