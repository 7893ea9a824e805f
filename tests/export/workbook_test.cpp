// SPDX-License-Identifier: MIT
// Whole workbooks, read back by openpyxl, a reader that is not their writer: every character a
// shop can send, the sheet's limits, write errors, and the same table as libxlsxwriter's.
#include "export/workbook.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/unicode.h"
#include "common/unique_fd.h"
#include "support/csv_record.h"
#include "support/error_printing.h"
#include "support/oracle_workbook.h"
#include "support/read_workbook.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

// Each call of writeWorkbook() truncates and rewrites the same file and replaces the four results
// below, so a test that needs the results or the file of an earlier call must take them before the
// next one.
class WorkbookTest : public ::testing::Test {
protected:
    // Writes the header and `records` into a new workbook; gives what close() said.
    Error writeWorkbook(const std::vector<test::CsvRecord>& records, SheetLimits limits = {}) {
        // The descriptor is declared before the workbook and so is destroyed after it; it stays
        // open for as long as the workbook exists.
        const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        Workbook workbook(fd.get(), "Alle bestellte Artikel", limits);
        workbook.write(kRecordHeader);
        for (const test::CsvRecord& record : records) workbook.write(test::fieldsOf(record));
        // The error is held rather than returned at once, so that the counts are copied after
        // close() and before the workbook goes out of scope, even when closing failed.
        const Error error = workbook.close();
        cutCells = workbook.cutCells();
        leftOut = workbook.leftOut();
        full = workbook.full();
        sheetBytes = workbook.sheetBytes();
        return error;
    }
    test::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    const std::string path = (dir.path() / "table.xlsx").string();
    std::size_t cutCells = 0;
    std::size_t leftOut = 0;
    Workbook::Full full = Workbook::Full::No;
    std::uint64_t sheetBytes = 0;
};

// Thirteen fields, the sheet's columns A to M. The tests reach them by index: the description is
// 3, the price 11 and the total 12.
test::CsvRecord record(std::string number, std::string date, std::string description, std::string ordered,
                       std::string price, std::string total) {
    return {std::move(number),
            std::move(date),
            "10-200",
            std::move(description),
            "rot",
            "M",
            std::move(ordered),
            "1",
            "0",
            "0",
            "0",
            std::move(price),
            std::move(total)};
}

TEST_F(WorkbookTest, HoldsEveryCharacterAShopCanSendAsAReaderShowsIt) {
    // Every code point, surrogates (which UTF-8 has not) and noncharacters among them, and every
    // byte that starts no character, in texts of 8000 characters.
    std::string text;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are put together by hand in the three-byte pattern: U+D800 becomes ED A0 80.
        if (c >= 0xD800 && c <= 0xDFFF) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            appendUtf8(text, c);
        }
    }
    // In rising order no two of these bytes join into a character: 80 to BF have no lead byte
    // before them, and each byte from C0 on is followed by a higher one, which is no continuation
    // byte.
    for (int byte = 0x80; byte <= 0xFF; ++byte) text += static_cast<char>(byte);
    std::vector<test::CsvRecord> records;
    for (std::string_view rest = text; !rest.empty();) {
        std::size_t length = 0;
        // The length grows by whole decoded characters, so no cut falls inside one. A byte that
        // does not decode counts as one character, which also keeps the outer loop moving to its
        // end.
        for (int characters = 0; characters < 8000 && length < rest.size(); ++characters) {
            const auto decoded = decodeUtf8(rest.substr(length));
            length += decoded ? decoded->length : 1;
        }
        records.push_back(record("A-1", "12.03.25", std::string(rest.substr(0, length)), "1", "1,00", "1,00"));
        rest.remove_prefix(length);
    }
    ASSERT_EQ(writeWorkbook(records), Error());
    EXPECT_EQ(cutCells, 0u);
    const nlohmann::json book = test::readWorkbook(path);
    test::expectWorkbookHoldsTheCsv(book, test::csvText(records));
    std::string shown;
    // Row 0 is the header, and element 1 of a cell is its value. Joining the descriptions again
    // makes the places of the cuts irrelevant to the comparison.
    for (std::size_t row = 1; row < book["rows"].size(); ++row) shown += book["rows"][row][3][1].get<std::string>();
    EXPECT_EQ(shown, test::shownText(text));
}

TEST_F(WorkbookTest, KeepsTheRecordsThatFitTheSheetAndCountsTheRest) {
    std::vector<test::CsvRecord> records;
    for (int i = 0; i < 5; ++i) records.push_back(record("A-" + std::to_string(i), "12.03.25", "Rad", "1", "2,50", ""));
    // What the header and two records take of the sheet's XML.
    ASSERT_EQ(writeWorkbook({records[0], records[1]}), Error());
    // Measured instead of written down, so the byte cases follow the XML as it changes. It is
    // copied here because the calls below overwrite sheetBytes.
    const std::uint64_t threeRows = sheetBytes;
    struct Case {
        const char* what;
        SheetLimits limits;
        std::size_t rows;  // the header's included
        Workbook::Full full;
    };
    const Case cases[] = {
        {"rows: exactly the header and the five records", {6, 1 << 20}, 6, Workbook::Full::No},
        {"rows: one short", {5, 1 << 20}, 5, Workbook::Full::Rows},
        {"rows: the header alone", {1, 1 << 20}, 1, Workbook::Full::Rows},
        {"bytes: exactly three rows", {100, threeRows}, 3, Workbook::Full::Bytes},
        {"bytes: a byte short of three rows", {100, threeRows - 1}, 2, Workbook::Full::Bytes},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(writeWorkbook(records, c.limits), Error()) << c.what;
        EXPECT_EQ(full, c.full) << c.what;
        // The header and five records make six rows: a limit of five rows leaves out one record,
        // and the header alone leaves out five.
        EXPECT_EQ(leftOut, 6 - c.rows) << c.what;
        EXPECT_LE(sheetBytes, c.limits.bytes) << c.what;
        const nlohmann::json book = test::readWorkbook(path);
        const std::string csv = test::csvText(records);
        std::size_t end = 0;
        // Moves past one line feed per kept row, leaving the CSV's first rows as the expected
        // table. This relies on no field holding a line feed and on each row ending in one.
        for (std::size_t row = 0; row < c.rows; ++row) end = csv.find('\n', end) + 1;
        test::expectWorkbookHoldsTheCsv(book, csv.substr(0, end));
        // The filter must end at the last row kept, not the last one offered: A1:M1 when only the
        // header fits.
        EXPECT_EQ(book["filter"], "A1:M" + std::to_string(c.rows)) << c.what;
        EXPECT_EQ(book["filterName"], nlohmann::json({"'Alle bestellte Artikel'!$A$1:$M$" + std::to_string(c.rows)}));
    }
}

TEST_F(WorkbookTest, AWriteThatFailsIsNeverTakenForAWholeTable) {
    // A disk that is full from the first byte, and a descriptor that takes no write at all.
    const UniqueFd noRoom(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    // Writing to a descriptor opened only for reading fails with EBADF, whatever the device behind
    // it.
    const UniqueFd readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    for (const auto& [fd, error] : {std::pair{noRoom.get(), ENOSPC}, std::pair{readOnly.get(), EBADF}}) {
        Workbook workbook(fd, "Alle bestellte Artikel");
        workbook.write(kRecordHeader);
        // Rows keep coming whether or not a write has already failed, and nothing is asked in
        // between, so close() alone must still give the error number.
        for (int i = 0; i < 3000; ++i)
            workbook.write(test::fieldsOf(record("A-1", "12.03.25", "Rad", "1", "2,50", "")));
        EXPECT_EQ(workbook.close(), Error::fromNumber(error));
    }
}

TEST_F(WorkbookTest, IsTheTableThatTheWriterHeldAgainstExcelWrites) {
    // Among these are a formula that must stay text, a day that does not exist, text shaped like
    // the XML's own _x0041_ escape, control characters, and numbers at the edge of a double's
    // precision.
    const std::vector<test::CsvRecord> records = {
        record("A-1001", "12.03.25", "Citybike \"Komfort\"; 28 Zoll <b>&amp;", "2", "499,90", "999,80"),
        record("A-1001", "12.03.25",
               "Klingel Gr\xC3\xB6\xC3\x9F"
               "e L",
               "5", "1.234,56", ""),
        record("A-1000", "02.01.25", " Sattel\xC2\xA0Sport ", "-1", "-12.345.678,90", "0,12"),
        record("A-0999", "31.02.25", "=HYPERLINK(\"http://x\";\"y\")", "2 Stk", "1.234", ""),
        record("A-0998", "", "_x0041_ \x01 Steuer\x1b[31m\ttab\nline\rreturn", "", "n/a", "NaN"),
        record("\xE2\x80\x8F"
               "A-0997",
               "01.01.70", "", "123456789012345", "1234567890123,45", "1234567890123456,78"),
        record("A-0996", "29.02.24", "Emoji \xF0\x9F\x9A\xB2 and \xEF\xB7\x90", "0000007", "0,000000000000001", "0,00"),
    };
    ASSERT_EQ(writeWorkbook(records), Error());
    const std::string oracle = (dir.path() / "oracle.xlsx").string();
    // The header goes in as an ordinary first record here, while writeWorkbook() writes it by
    // itself.
    std::vector<test::CsvRecord> withHeader = {test::ownedRecord(kRecordHeader)};
    withHeader.insert(withHeader.end(), records.begin(), records.end());
    ASSERT_TRUE(test::writeOracleWorkbook(oracle, "Alle bestellte Artikel", withHeader));

    const nlohmann::json ours = test::readWorkbook(path);
    const nlohmann::json theirs = test::readWorkbook(oracle);
    // Without this, two readings that failed alike could compare as equal.
    ASSERT_TRUE(ours.is_object());
    EXPECT_EQ(ours, theirs);
    test::expectWorkbookHoldsTheCsv(ours, test::csvText(records));
    // What the comparison covers: the sheet, its bold frozen header, the widths and the filter.
    EXPECT_EQ(ours["sheet"], "Alle bestellte Artikel");
    EXPECT_EQ(ours["pane"], nlohmann::json({1.0, "A2", "bottomLeft", "frozen"}));
    EXPECT_EQ(ours["widths"]["D"], 40.7109375);
    // The header and seven records.
    EXPECT_EQ(ours["filter"], "A1:M8");
    const auto& rows = ours["rows"];
    EXPECT_EQ(rows[0][0], nlohmann::json({"text", "Auftrags-Nr", "General", true}));
    // A cell reads as its kind, its value, its number format and whether it is bold.
    EXPECT_EQ(rows[1][1], nlohmann::json({"date", "12.03.25", "DD.MM.YY", false}));
    // Dots group the thousands and the comma marks the decimals: 1.234,56 is stored as 1234.56.
    EXPECT_EQ(rows[2][11], nlohmann::json({"number", "1234.56", "#,##0.00", false}));
    EXPECT_EQ(rows[3][11], nlohmann::json({"number", "-12345678.9", "#,##0.00", false}));
    // With a dot but no decimal comma, the price stays text as it was sent.
    EXPECT_EQ(rows[4][11], nlohmann::json({"text", "1.234", "General", false}));
    // Eighteen significant digits are more than a double can keep, so the total stays text and
    // loses none.
    EXPECT_EQ(rows[6][12], nlohmann::json({"text", "1234567890123456,78", "General", false}));
}

}  // namespace
}  // namespace kavri
