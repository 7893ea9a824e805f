// SPDX-License-Identifier: MIT
#include "export/workbook.h"

#include <array>
#include <charconv>

#include "export/sheet_cells.h"

namespace kavri {

namespace {

// Builds a workbook of one sheet as a stream while the records come. Rows become XML in pending_,
// which goes on in pieces through writer_ to writeToArchive(), where the fixed parts are put ahead
// of the first piece. The first record is taken as the header, and once a limit is met, further
// records are only counted. close() must come last: it ends the sheet and adds the workbook part,
// which needs the final number of rows.
constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The part names must agree with the archive's entries, such as "xl/styles.xml" in kFixedParts and
// "xl/workbook.xml" in close().
constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "</Types>";

constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// workbookPart() refers to its sheet by rId1, so the two must change together.
constexpr std::string_view kWorkbookRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// The cell styles by their index: 0 the default, 1 bold (the header), 2 the date, 3 an amount.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"DD.MM.YY\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs count=\"0\"/><tableStyles count=\"0\"/>"
    "</styleSheet>";

// The parts that are the same in every table, written before the sheet.
constexpr std::pair<std::string_view, std::string_view> kFixedParts[] = {
    {"[Content_Types].xml", kContentTypes},
    {"_rels/.rels", kPackageRelationships},
    {"xl/_rels/workbook.xml.rels", kWorkbookRelationships},
    {"xl/styles.xml", kStyles},
};

// The first row frozen, the columns as wide as their usual texts (in characters, and the five
// pixels of padding that a width takes in the format), then the rows.
constexpr std::string_view kSheetStart =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
    "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
    "<selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><cols>"
    "<col min=\"1\" max=\"1\" width=\"14.7109375\" customWidth=\"1\"/>"
    "<col min=\"2\" max=\"2\" width=\"10.7109375\" customWidth=\"1\"/>"
    "<col min=\"3\" max=\"3\" width=\"12.7109375\" customWidth=\"1\"/>"
    "<col min=\"4\" max=\"4\" width=\"40.7109375\" customWidth=\"1\"/>"
    "<col min=\"5\" max=\"5\" width=\"14.7109375\" customWidth=\"1\"/>"
    "<col min=\"6\" max=\"6\" width=\"10.7109375\" customWidth=\"1\"/>"
    "<col min=\"7\" max=\"7\" width=\"10.7109375\" customWidth=\"1\"/>"
    "<col min=\"8\" max=\"8\" width=\"8.7109375\" customWidth=\"1\"/>"
    "<col min=\"9\" max=\"9\" width=\"10.7109375\" customWidth=\"1\"/>"
    "<col min=\"10\" max=\"10\" width=\"11.7109375\" customWidth=\"1\"/>"
    "<col min=\"11\" max=\"11\" width=\"10.7109375\" customWidth=\"1\"/>"
    "<col min=\"12\" max=\"12\" width=\"12.7109375\" customWidth=\"1\"/>"
    "<col min=\"13\" max=\"13\" width=\"13.7109375\" customWidth=\"1\"/>"
    "</cols><sheetData>";

constexpr std::string_view kPageMargins =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";

// What the sheet's end takes at most: the filter's range and the margins.
constexpr std::uint64_t kSheetEndBytes = 256;

// appendCell() gets the index back by subtracting 'A', so the letters must stay in order without a
// gap. The 13 columns are also fixed in the widths of kSheetStart and in the "M" of both filter
// ranges; a larger kRecordFieldCount would still compile, with null characters for the missing
// letters.
constexpr std::array<char, kRecordFieldCount> kColumnLetters = {'A', 'B', 'C', 'D', 'E', 'F', 'G',
                                                                'H', 'I', 'J', 'K', 'L', 'M'};

// Rows are handed to the archive in pieces of about this size.
constexpr std::size_t kPendingBytes = std::size_t{64} << 10;

void appendDecimal(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so to_chars() cannot run out of room and its error
    // need not be looked at.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

// "A1:M<rows>", the range of the header and the rows below it.
std::string filterRange(std::uint32_t rows) {
    std::string range = "A1:M";
    appendDecimal(range, rows);
    return range;
}

std::string workbookPart(std::string_view sheetName, std::uint32_t rows) {
    std::string part(kXmlDeclaration);
    part +=
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/>"
        "</bookViews><sheets><sheet name=\"";
    // The name is written as it stands, so it must come without markup characters, and without an
    // apostrophe because of the single quotes around it below.
    part += sheetName;
    part += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
    // With no rows the range would end in row 0, which a sheet does not have.
    if (rows > 0) {
        // The filter buttons' range, as a name of the sheet that the format hides.
        part += "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">'";
        part += sheetName;
        part += "'!$A$1:$M$";
        appendDecimal(part, rows);
        part += "</definedName></definedNames>";
    }
    part += "</workbook>";
    return part;
}

// Whether a cell's text keeps its white space only when told to: it starts or ends with some.
bool hasEdgeSpace(std::string_view field) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    // front() and back() need at least one character; appendRow() passes no empty field on.
    return isSpace(field.front()) || isSpace(field.back());
}

}  // namespace

Workbook::Workbook(int fd, std::string_view sheetName, SheetLimits limits)
    : zip_(fd),
      writer_([this](const BlockHandoff::Block& block) { return writeToArchive(block); }, [this] { zip_.finish(); }),
      sheetName_(sheetName),
      limits_(limits) {
    pending_ = kXmlDeclaration;
    pending_ += kSheetStart;
    // The end is counted in from the start, so that a sheet filled up to limits_.bytes can still
    // be closed within the limit.
    sheetBytes_ = kXmlDeclaration.size() + kSheetStart.size() + kSheetEndBytes;
}

void Workbook::write(const Record& record) {
    if (writerStopped_) return;  // the table is lost already
    // rows_ includes the header: a limit of 1000 leaves room for 999 records below it.
    if (full_ == Full::No && rows_ == limits_.rows) full_ = Full::Rows;
    // Once full, the sheet stays full, even for a shorter row that would still fit: the table
    // holds the export's beginning without gaps.
    if (full_ != Full::No) {
        ++leftOut_;
        return;
    }
    const std::size_t start = pending_.size();
    const std::size_t cut = appendRow(record);
    const std::size_t rowBytes = pending_.size() - start;
    // A row's size is known only once it is built, so one that does not fit is taken back. With a
    // limit of 1000 bytes and 900 used, a row of 120 would make 1020: resize() drops it and the
    // count stays at 900.
    if (sheetBytes_ + rowBytes > limits_.bytes) {
        pending_.resize(start);
        full_ = Full::Bytes;
        ++leftOut_;
        return;
    }
    sheetBytes_ += rowBytes;
    cutCells_ += cut;
    ++rows_;
    // Rows are passed on only after they are kept, so what resize() takes back above is still in
    // pending_.
    if (pending_.size() >= kPendingBytes) passPendingOn();
}

Error Workbook::close() {
    pending_ += "</sheetData>";
    // The format wants the filter after the rows and before the margins. Its range and the one in
    // workbookPart() both come from rows_, so they agree.
    if (rows_ > 0) {
        pending_ += "<autoFilter ref=\"" + filterRange(rows_) + "\"/>";
    }
    pending_ += kPageMargins;
    pending_ += "</worksheet>";
    // The sheet's last bytes must go before nextPart_ is set, or they would land in the workbook
    // part.
    passPendingOn();
    nextPart_ = "xl/workbook.xml";
    pending_ = workbookPart(sheetName_, rows_);
    passPendingOn();
    writer_.finish();
    // Read only after writer_.finish(), since the last blocks and the archive's end can fail too.
    return zip_.error();
}

std::size_t Workbook::appendRow(const Record& record) {
    rowNumber_.clear();
    // Sheet rows count from 1 and rows_ holds those already kept, so the header, at 0, becomes row
    // 1. The text is kept for the references of the row's cells.
    appendDecimal(rowNumber_, rows_ + 1);
    pending_ += "<row r=\"";
    pending_ += rowNumber_;
    pending_ += "\">";
    std::size_t cut = 0;
    for (std::size_t column = 0; column < record.size(); ++column) {
        // An empty field gets no cell at all. The others do not shift, as each cell names its own
        // column.
        if (!record[column].empty() && appendCell(kColumnLetters[column], record[column], rows_ == 0)) ++cut;
    }
    pending_ += "</row>";
    return cut;
}

// Tries the column's own kind first and falls back to text where the field does not fit: in an
// amount column "12,50" becomes a number, while "n/a" stays text. Gives true only when a text was
// cut; a date or a number never is.
bool Workbook::appendCell(char column, std::string_view field, bool header) {
    pending_ += "<c r=\"";
    pending_ += column;
    pending_ += rowNumber_;
    // The opening tag is left unfinished here: each branch below adds its own style or type and
    // closes it.
    pending_ += '"';
    // The header's captions are text in every column, so its cells skip the date and number rules.
    const CellKind kind = header ? CellKind::Text : columnKind(static_cast<std::size_t>(column - 'A'));
    if (kind == CellKind::Date) {
        if (const auto serial = sheetDateSerial(field)) {
            pending_ += " s=\"2\"><v>";
            appendDecimal(pending_, static_cast<std::uint64_t>(*serial));
            pending_ += "</v></c>";
            return false;
        }
    }
    if (kind == CellKind::Quantity || kind == CellKind::Amount) {
        const std::size_t start = pending_.size();
        pending_ += kind == CellKind::Amount ? " s=\"3\"><v>" : "><v>";
        if (appendSheetNumber(pending_, kind, field)) {
            pending_ += "</v></c>";
            return false;
        }
        // Takes back the opening written ahead of the number, so that the text form can finish the
        // same tag.
        pending_.resize(start);
    }
    // The text stands in the cell itself, so the archive needs no table of shared strings, which
    // could be complete only after the last row.
    pending_ += header ? " s=\"1\" t=\"inlineStr\"><is>" : " t=\"inlineStr\"><is>";
    pending_ += hasEdgeSpace(field) ? "<t xml:space=\"preserve\">" : "<t>";
    const bool cut = appendSheetText(pending_, field);
    pending_ += "</t></is></c>";
    return cut;
}

void Workbook::passPendingOn() {
    // A large row is split without regard to its tags: 150 KiB go as 64, 64 and 22, which join up
    // again in the entry. Once pass() gives false the rest is dropped, and write() takes no more
    // rows.
    for (std::size_t offset = 0; offset < pending_.size() && !writerStopped_; offset += kPendingBytes) {
        writerStopped_ = !writer_.pass({nextPart_, std::string_view(pending_).substr(offset, kPendingBytes)});
        // Only the first block names the part; a name on each would begin a new entry every time.
        nextPart_ = {};
    }
    pending_.clear();
    // A large row's room is given back, so that a large page costs the table nothing after it.
    if (pending_.capacity() > 4 * kPendingBytes) pending_.shrink_to_fit();
}

bool Workbook::writeToArchive(const BlockHandoff::Block& block) {
    // The fixed parts go out with the first block, ahead of the entry that this block may name.
    if (!archiveBegun_) {
        archiveBegun_ = true;
        for (const auto& [name, body] : kFixedParts) {
            zip_.beginEntry(name);
            // The bodies in kFixedParts lack the XML declaration; the sheet and the workbook part
            // bring their own in their bytes.
            zip_.write(kXmlDeclaration);
            zip_.write(body);
        }
    }
    // A block without a name carries on the entry begun before it.
    if (!block.part.empty()) zip_.beginEntry(block.part);
    zip_.write(block.bytes);
    return !zip_.error();
}

}  // namespace kavri
