// SPDX-License-Identifier: MIT
// Whole workbooks, read back by openpyxl, a reader that is not their writer: every character a
// shop can send, the sheet's limits, write errors, and the same table as libxlsxwriter's.
#include "table/workbook.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/ascii.h"
#include "common/unicode.h"
#include "common/unique_fd.h"
#include "support/csv_record.h"
#include "support/error_printing.h"
#include "support/oracle_workbook.h"
#include "support/read_workbook.h"
#include "support/temp_dir.h"
#include "table/earlier_export.h"
#include "table/summary_sheets.h"

namespace kavri {
namespace {

class WorkbookTest : public ::testing::Test {
protected:
    // Writes the records of `orders`, each order listed and ended after its records, into a new
    // workbook at `at` (the test's `path` unless told), as a whole run; gives what close() said.
    TableOutcome writeWorkbook(const std::vector<test::TableOrder>& orders, TableOptions options = {},
                               const std::string& at = {}) {
        const UniqueFd fd(::open((at.empty() ? path : at).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        Workbook workbook(fd.get(), "Alle bestellte Artikel", options);
        for (const test::TableOrder& order : orders) {
            workbook.orderListed(order.nr, order.date);
            for (const test::CsvRecord& record : order.records) workbook.write(test::fieldsOf(record));
            workbook.endOrder(order.nr, order.date);
        }
        sheetBytes = workbook.sheetBytes();
        return workbook.close({.loggedIn = true, .listGaps = false, .listTailCut = false});
    }
    // The same for records that belong to one order.
    TableOutcome writeWorkbook(const std::vector<test::CsvRecord>& records, SheetLimits limits = {},
                               const std::string& at = {}) {
        return writeWorkbook({{"A-1", "12.03.25", records}},
                             {.sheet = limits, .summary = {}, .markOpenPositions = false, .changes = {}}, at);
    }
    // A path in the test's folder for the table of case `n`.
    [[nodiscard]] std::string pathOfCase(std::size_t n) const {
        return (dir.path() / ("case-" + std::to_string(n) + ".xlsx")).string();
    }
    test::TempDir dir;
    const std::string path = (dir.path() / "table.xlsx").string();
    std::uint64_t sheetBytes = 0;
};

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
        if (c >= 0xD800 && c <= 0xDFFF) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            appendUtf8(text, c);
        }
    }
    for (int byte = 0x80; byte <= 0xFF; ++byte) text += static_cast<char>(byte);
    std::vector<test::CsvRecord> records;
    for (std::string_view rest = text; !rest.empty();) {
        std::size_t length = 0;
        for (int characters = 0; characters < 8000 && length < rest.size(); ++characters) {
            const auto decoded = decodeUtf8(rest.substr(length));
            length += decoded ? decoded->length : 1;
        }
        records.push_back(record("A-1", "12.03.25", std::string(rest.substr(0, length)), "1", "1,00", "1,00"));
        rest.remove_prefix(length);
    }
    const TableOutcome outcome = writeWorkbook(records);
    ASSERT_EQ(outcome.error, Error());
    EXPECT_EQ(outcome.cutCells, 0u);
    const nlohmann::json book = test::readWorkbook(path);
    test::expectWorkbookHoldsTheCsv(book, test::csvText(records));
    std::string shown;
    for (std::size_t row = 1; row < book["rows"].size(); ++row) shown += book["rows"][row][3][1].get<std::string>();
    EXPECT_EQ(shown, test::shownText(text));
}

TEST_F(WorkbookTest, KeepsTheRecordsThatFitTheSheetAndCountsTheRestInTheSums) {
    std::vector<test::CsvRecord> records;
    for (int i = 0; i < 5; ++i) records.push_back(record("A-" + std::to_string(i), "12.03.25", "Rad", "1", "2,50", ""));
    // What the header and two records take of the sheet's XML.
    ASSERT_EQ(writeWorkbook({records[0], records[1]}).error, Error());
    const std::uint64_t threeRows = sheetBytes;
    using Full = TableOutcome::Full;
    struct Case {
        const char* what;
        SheetLimits limits;
        std::size_t rows;  // the header's included
        Full full;
    };
    const Case cases[] = {
        {"rows: exactly the header and the five records", {6, 1 << 20}, 6, Full::No},
        {"rows: one short", {5, 1 << 20}, 5, Full::Rows},
        {"rows: the header alone", {1, 1 << 20}, 1, Full::Rows},
        {"bytes: exactly three rows", {100, threeRows}, 3, Full::Bytes},
        {"bytes: a byte short of three rows", {100, threeRows - 1}, 2, Full::Bytes},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(pathOfCase(paths.size()));
        const TableOutcome outcome = writeWorkbook(records, c.limits, paths.back());
        ASSERT_EQ(outcome.error, Error()) << c.what;
        EXPECT_EQ(outcome.full, c.full) << c.what;
        EXPECT_EQ(outcome.leftOut, 6 - c.rows) << c.what;
        EXPECT_EQ(outcome.recordsHeld, c.rows - 1) << c.what;
        EXPECT_LE(sheetBytes, c.limits.bytes) << c.what;
    }
    const std::vector<nlohmann::json> books = test::readWorkbooks(paths);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const nlohmann::json& book = books[i];
        const std::string csv = test::csvText(records);
        std::size_t end = 0;
        for (std::size_t row = 0; row < c.rows; ++row) end = csv.find('\n', end) + 1;
        test::expectWorkbookHoldsTheCsv(book, csv.substr(0, end));
        EXPECT_EQ(book["filter"], "A1:M" + std::to_string(c.rows)) << c.what;
        EXPECT_EQ(book["filterName"][0], "'Alle bestellte Artikel'!$A$1:$M$" + std::to_string(c.rows));
        // Every record counts in its order's sums, also one that the full sheet leaves out.
        EXPECT_EQ(book["sheets"][1]["rows"][1][2][1], "5.0") << c.what;
    }
}

TEST_F(WorkbookTest, TheOrdersAndMonthsSumWhatTheRecordsShowExactly) {
    // Two years, a month's last day and the next month's first, a position without a price and one
    // with a quantity that has a unit, a negative line total, and totals that pass 15 digits.
    const std::vector<test::TableOrder> orders = {
        {"B-1",
         "31.12.24",
         {record("B-1", "31.12.24", "Rad", "2", "10,00", "20,00"),
          record("B-1", "31.12.24", "Ohne Preis", "1", "", "")}},
        {"B-2",
         "01.01.25",
         {record("B-2", "01.01.25", "Stück", "2 Stk", "5,00", ""),
          record("B-2", "01.01.25", "Gutschrift", "-3", "5,00", "-15,00")}},
        {"B-3",
         "31.01.25",
         {record("B-3", "31.01.25", "Groß", "1", "9999999999999,99", "9999999999999,99"),
          record("B-3", "31.01.25", "Groß", "1", "9999999999999,99", "9999999999999,99")}},
        {"B-4", "01.02.25", {}},
    };
    ASSERT_EQ(writeWorkbook(orders).error, Error());
    const nlohmann::json book = test::readWorkbook(path);
    const auto cells = [&](std::size_t sheet, std::size_t row) {
        std::vector<std::string> values;
        for (const auto& cell : book["sheets"][sheet]["rows"][row]) values.push_back(cell[1]);
        return values;
    };
    using V = std::vector<std::string>;
    // Auftrags-Nr, Datum, Positionen, AU Menge, Offen, Geliefert, Fakturiert, Storniert,
    // Bestellwert, Offener Wert (each position opens one piece), Ohne Wert.
    EXPECT_EQ(cells(1, 1), (V{"B-1", "31.12.24", "2.0", "3.0", "2.0", "0.0", "0.0", "0.0", "20.0", "10.0", "1.0"}));
    EXPECT_EQ(cells(1, 2), (V{"B-2", "01.01.25", "2.0", "-3.0", "2.0", "0.0", "0.0", "0.0", "-15.0", "10.0", "1.0"}));
    EXPECT_EQ(cells(1, 3), (V{"B-3", "31.01.25", "2.0", "2.0", "2.0", "0.0", "0.0", "0.0", "19999999999999,98",
                              "19999999999999,98", "0.0"}));
    EXPECT_EQ(cells(1, 4), (V{"B-4", "01.02.25", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}));
    EXPECT_EQ(cells(1, 5), (V{"Summe", "", "6.0", "2.0", "6.0", "0.0", "0.0", "0.0", "20000000000004,98",
                              "20000000000019,98", "2.0"}));
    // Monat, Aufträge, Bestellwert, Offener Wert, Ohne Wert: oldest first, across the year.
    EXPECT_EQ(cells(2, 1), (V{"01.12.24", "1.0", "20.0", "10.0", "1.0"}));
    EXPECT_EQ(cells(2, 2), (V{"01.01.25", "2.0", "19999999999984,98", "20000000000009,98", "1.0"}));
    EXPECT_EQ(cells(2, 3), (V{"01.02.25", "1.0", "0.0", "0.0", "0.0"}));
}

// Every cell of every sheet (kind, value, number format, bold, fill), and the charts: what a reader
// takes of a table. A format is compared as it reads, whatever its spelling ("DD.MM.YY" is
// "dd\.mm\.yy").
nlohmann::json cellsAndCharts(const nlohmann::json& book) {
    const auto spelled = [](std::string format) {
        std::erase(format, '\\');
        std::transform(format.begin(), format.end(), format.begin(), [](char c) { return asciiLower(c); });
        return format;
    };
    nlohmann::json taken = {{"charts", book["charts"]}, {"sheets", nlohmann::json::array()}};
    for (const auto& sheet : book["sheets"]) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& row : sheet["rows"]) {
            nlohmann::json cells = nlohmann::json::array();
            for (const auto& cell : row) cells.push_back({cell[0], cell[1], spelled(cell[2]), cell[3], cell[4]});
            rows.push_back(cells);
        }
        taken["sheets"].push_back({{"name", sheet["sheet"]}, {"rows", rows}});
    }
    return taken;
}

TEST(SummarySheets, TheOrdersBoundHoldsElevenTimesTheOrdersTheShopListsAtMost) {
    // The shop's twenty list pages show a thousand orders at most; eleven thousand real ones, of
    // forty positions each and seven-digit numbers, all have their row within the default bound.
    SummarySheets sheets;
    const test::CsvRecord position = record("4701000", "01.12.26", "Rad", "351", "499,90", "175464,90");
    for (int i = 0; i < 11'000; ++i) {
        for (int k = 0; k < 40; ++k) sheets.add(test::fieldsOf(position));
        sheets.endOrder(std::to_string(4'700'000 + i), "01.12.26");
    }
    EXPECT_EQ(sheets.ordersLeftOut(), 0u);
    EXPECT_EQ(sheets.ordersHeld(), 11'000u);
    EXPECT_LE(sheets.heldBytes(), SummaryLimits{}.orderBytes);
}

TEST_F(WorkbookTest, LibreOfficeReadsEverySheetAndTheChartAsTheyWereWritten) {
    // LibreOffice is installed for this check alone (scripts/check-in-other-readers).
    if (std::system("command -v soffice > /dev/null") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    std::vector<test::TableOrder> orders;
    for (int month = 1; month <= 12; ++month) {
        for (int day : {3, 28}) {
            char date[16];
            std::snprintf(date, sizeof date, "%02d.%02d.25", day, month);
            const std::string nr = "C-" + std::to_string(month * 100 + day);
            test::CsvRecord delivered = record(nr, date, "Ohne Preis", "1", "", "");
            delivered[7] = "0";  // nothing open: no fill
            orders.push_back(
                {nr,
                 date,
                 {record(nr, date, "Rad \xC3\xBC <&>", std::to_string(day), "12,50 EUR", "1,00"), delivered}});
        }
    }
    // The export before: without the newest order, with another price and a position since gone.
    EarlierExport earlier({2026, 12, 30});
    for (std::size_t i = 0; i + 1 < orders.size(); ++i) {
        std::vector<test::CsvRecord> positions = orders[i].records;
        if (i == 3) positions[0][11] = "11,90 EUR";
        if (i == 5) {
            positions.push_back(positions[0]);
            positions.back()[2] = "10-999";
        }
        for (const test::CsvRecord& position : positions) ASSERT_TRUE(earlier.add(test::fieldsOf(position)));
    }
    ASSERT_EQ(writeWorkbook(orders, {.sheet = {},
                                     .summary = {},
                                     .markOpenPositions = true,
                                     .changes = {.earlier = &earlier, .openOnly = false, .limits = {}}})
                  .error,
              Error());
    // Read by LibreOffice and written anew in its own words, then read back.
    const std::string profile = "file://" + (dir.path() / "profile").string();
    const std::string convert = "soffice -env:UserInstallation=" + profile +
                                " --headless --convert-to xlsx --outdir '" + (dir.path() / "converted").string() +
                                "' '" + path + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const nlohmann::json ours = test::readWorkbook(path);
    const nlohmann::json theirs = test::readWorkbook((dir.path() / "converted" / "table.xlsx").string());
    ASSERT_TRUE(theirs.is_object());
    EXPECT_EQ(cellsAndCharts(theirs), cellsAndCharts(ours));
    EXPECT_EQ(ours["sheets"][2]["rows"].size(), 13u);  // the header and twelve months
    // The title, the header, the new order's two positions, the price, the position gone.
    EXPECT_EQ(ours["sheets"][3]["rows"].size(), 6u);
    EXPECT_EQ(ours["rows"][1][0][4], "FFFFF2CC");
    EXPECT_EQ(ours["rows"][2][0][4], "");
}

// The chart's labels as a printed table shows them: the lines of `printed` that hold nothing but
// months ("06.2026"), one label a line (LibreOffice) or several (Gnumeric).
std::vector<std::string> chartMonthLabels(const std::string& printed) {
    std::vector<std::string> labels;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> months;
        bool onlyMonths = true;
        for (std::string word; words >> word;) {
            const bool month = word.size() == 7 && word[2] == '.' && std::all_of(word.begin(), word.end(), [](char c) {
                                   return c == '.' || isAsciiDigit(c);
                               });
            onlyMonths = onlyMonths && month;
            months.push_back(word);
        }
        if (onlyMonths) labels.insert(labels.end(), months.begin(), months.end());
    }
    return labels;
}

TEST_F(WorkbookTest, LibreOfficeAndGnumericPrintTheSheetsMonthsUnderTheBarsAndEverySumWhole) {
    // One month of orders (a run from 1 January, in June); and forty months, some without orders,
    // one of them with an open value far past the usual: -99.999.999.000,00.
    struct Case {
        const char* what;
        std::vector<test::TableOrder> orders;
        std::vector<std::string> months;
    };
    Case oneMonth{"one month", {}, {"06.2026"}};
    for (const char* day : {"02", "15", "30"}) {
        const std::string date = std::string(day) + ".06.26";
        oneMonth.orders.push_back({"J-" + std::string(day), date, {record("J-1", date, "Rad", "2", "10,00", "20,00")}});
    }
    Case fortyMonths{"forty months", {}, {}};
    for (int month = 0; month < 40; ++month) {
        if (month % 5 == 2) continue;  // a month without orders
        char date[16];
        std::snprintf(date, sizeof date, "15.%02d.%02d", (8 + month) % 12 + 1, 23 + (8 + month) / 12);
        test::CsvRecord position = record("M-" + std::to_string(month), date, "Rad", "1", "10,00", "10,00");
        if (month == 20) {
            position[7] = "100000";  // open
            position[11] = "-999999,99";
            position[12] = "-999999,99";
        }
        fortyMonths.orders.push_back({position[0], date, {position}});
        fortyMonths.months.push_back(std::string(date).substr(3, 3) + "20" + std::string(date).substr(6));
    }
    for (const Case& c : {oneMonth, fortyMonths}) {
        ASSERT_EQ(writeWorkbook(c.orders).error, Error()) << c.what;
        for (const test::Printer printer : {test::Printer::LibreOffice, test::Printer::Gnumeric}) {
            const std::optional<std::string> printed = test::printedText(path, printer);
            if (!printed) GTEST_SKIP() << "LibreOffice, Gnumeric or pdftotext is not installed";
            const std::vector<std::string> labels = chartMonthLabels(*printed);
            const char* name = printer == test::Printer::LibreOffice ? "LibreOffice" : "Gnumeric";
            // Where labels would overlap, a reader leaves some out (and Gnumeric repeats one on the
            // chart's next page); every label shown is a month of the sheet, under its own bar.
            ASSERT_FALSE(labels.empty()) << c.what << ", " << name << ":\n" << *printed;
            if (c.months.size() == 1) {
                EXPECT_EQ(labels, c.months) << name;
            }
            for (const std::string& label : labels) {
                EXPECT_THAT(c.months, ::testing::Contains(label)) << c.what << ", " << name;
            }
            if (printer == test::Printer::LibreOffice) {
                EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end(),
                                           [](const std::string& a, const std::string& b) {
                                               return a.substr(3) + a.substr(0, 2) < b.substr(3) + b.substr(0, 2);
                                           }))
                    << c.what;
            }
            EXPECT_EQ(printed->find("###"), std::string::npos) << c.what << ", " << name << ":\n" << *printed;
        }
        if (c.what == std::string("forty months")) {
            // The order, the orders' total and the month: each shows its open value whole, in
            // groups of three, as the printer's language writes them.
            const auto count = [&](const std::string& text) {
                std::size_t found = 0;
                for (const char* start : {"-99,999,99", "-99.999.99"}) {
                    for (std::size_t at = 0; (at = text.find(start, at)) != std::string::npos; ++at) ++found;
                }
                return found;
            };
            EXPECT_EQ(count(*test::printedText(path, test::Printer::LibreOffice)), 3u);
        }
    }
}

TEST_F(WorkbookTest, AWriteThatFailsIsNeverTakenForAWholeTable) {
    // A disk that is full from the first byte, and a descriptor that takes no write at all.
    const UniqueFd noRoom(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    const UniqueFd readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    for (const auto& [fd, error] : {std::pair{noRoom.get(), ENOSPC}, std::pair{readOnly.get(), EBADF}}) {
        Workbook workbook(fd, "Alle bestellte Artikel");
        for (int i = 0; i < 3000; ++i)
            workbook.write(test::fieldsOf(record("A-1", "12.03.25", "Rad", "1", "2,50", "")));
        EXPECT_EQ(workbook.close().error, Error::fromNumber(error));
    }
}

TEST_F(WorkbookTest, IsTheTableThatTheWriterHeldAgainstExcelWrites) {
    // Hostile fields, and orders that the list gives with their own dates; one without positions.
    const std::vector<test::TableOrder> orders = {
        {"A-1001",
         "12.03.25",
         {record("A-1001", "12.03.25", "Citybike \"Komfort\"; 28 Zoll <b>&amp;", "2", "499,90", "999,80"),
          record("A-1001", "12.03.25",
                 "Klingel Gr\xC3\xB6\xC3\x9F"
                 "e L",
                 "5", "1.234,56", "")}},
        {"A-1000", "02.01.25", {record("A-1000", "02.01.25", " Sattel\xC2\xA0Sport ", "-1", "-12.345.678,90", "0,12")}},
        {"A-0999", "28.02.25", {record("A-0999", "31.02.25", "=HYPERLINK(\"http://x\";\"y\")", "2 Stk", "1.234", "")}},
        {"A-0998",
         "30.12.24",
         {record("A-0998", "", "_x0041_ \x01 Steuer\x1b[31m\ttab\nline\rreturn", "", "n/a", "NaN")}},
        {"\xE2\x80\x8F"
         "A-0997",
         "01.01.70",
         {record("\xE2\x80\x8F"
                 "A-0997",
                 "01.01.70", "", "123456789012345", "1234567890123,45", "1234567890123456,78")}},
        {"A-0996",
         "29.02.24",
         {record("A-0996", "29.02.24", "Emoji \xF0\x9F\x9A\xB2 and \xEF\xB7\x90", "0000007", "0,000000000000001",
                 "0,00")}},
        {"A-0995", "15.01.24", {}},
    };
    test::CsvRecord delivered = record("A-0994", "16.01.24", "Rad", "3", "10,00", "30,00");
    delivered[7] = "0";  // nothing open: no fill
    std::vector<test::TableOrder> withDelivered = orders;
    withDelivered.push_back({"A-0994", "16.01.24", {delivered}});
    ASSERT_EQ(
        writeWorkbook(withDelivered, {.sheet = {}, .summary = {}, .markOpenPositions = true, .changes = {}}).error,
        Error());
    const std::string oracle = (dir.path() / "oracle.xlsx").string();
    ASSERT_TRUE(test::writeOracleWorkbook(oracle, "Alle bestellte Artikel", withDelivered, true));

    const nlohmann::json ours = test::readWorkbook(path);
    const nlohmann::json theirs = test::readWorkbook(oracle);
    ASSERT_TRUE(ours.is_object());
    EXPECT_EQ(ours, theirs);
    std::vector<test::CsvRecord> records;
    for (const auto& order : withDelivered) records.insert(records.end(), order.records.begin(), order.records.end());
    test::expectWorkbookHoldsTheCsv(ours, test::csvText(records));
    // What the comparison covers: the sheets, their bold frozen headers, the widths, the filters,
    // the fills, the orders' sums and total, the months and the chart's series.
    const auto& sheets = ours["sheets"];
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0]["sheet"], "Alle bestellte Artikel");
    EXPECT_EQ(sheets[1]["sheet"], "Aufträge");
    EXPECT_EQ(sheets[2]["sheet"], "Monate");
    for (const auto& sheet : sheets) EXPECT_EQ(sheet["pane"], nlohmann::json({1.0, "A2", "bottomLeft", "frozen"}));
    EXPECT_EQ(ours["widths"]["D"], 40.7109375);
    EXPECT_EQ(ours["filter"], "A1:M9");
    EXPECT_EQ(sheets[1]["filter"], "A1:K9");
    const auto& rows = ours["rows"];
    EXPECT_EQ(rows[0][0], nlohmann::json({"text", "Auftrags-Nr", "General", true, ""}));
    EXPECT_EQ(rows[1][1], nlohmann::json({"date", "12.03.25", "DD.MM.YY", false, "FFFFF2CC"}));
    EXPECT_EQ(rows[2][11], nlohmann::json({"number", "1234.56", "#,##0.00", false, "FFFFF2CC"}));
    EXPECT_EQ(rows[3][11], nlohmann::json({"number", "-12345678.9", "#,##0.00", false, "FFFFF2CC"}));
    EXPECT_EQ(rows[4][11], nlohmann::json({"text", "1.234", "General", false, "FFFFF2CC"}));
    EXPECT_EQ(rows[6][12], nlohmann::json({"text", "1234567890123456,78", "General", false, "FFFFF2CC"}));
    EXPECT_EQ(rows[8][12], nlohmann::json({"number", "30.0", "#,##0.00", false, ""}));
    const auto& orderRows = sheets[1]["rows"];
    EXPECT_EQ(orderRows[1][8],
              nlohmann::json({"number", "999.8", "#,##0.00", false, ""}));  // one total without a value
    EXPECT_EQ(orderRows[1][10], nlohmann::json({"number", "1.0", "General", false, ""}));
    EXPECT_EQ(orderRows[7][2], nlohmann::json({"number", "0.0", "General", false, ""}));  // no positions
    EXPECT_EQ(orderRows[9][0], nlohmann::json({"text", "Summe", "General", true, ""}));
    const auto& monthRows = sheets[2]["rows"];
    EXPECT_EQ(monthRows[1][0], nlohmann::json({"date", "01.01.70", "MM.YYYY", false, ""}));
    // The workbook part is not the last: readers that take the parts as they come trip over that.
    const nlohmann::json entries = test::readZip(path);
    ASSERT_TRUE(entries.is_array());
    EXPECT_EQ(entries[5][0], "xl/workbook.xml");
    EXPECT_EQ(entries.back()[0], "xl/charts/chart1.xml");
    ASSERT_EQ(ours["charts"].size(), 1u);
    EXPECT_EQ(ours["charts"][0]["series"], nlohmann::json({{"Monate!$C$1", "Monate!$A$2:$A$8", "Monate!$C$2:$C$8"},
                                                           {"Monate!$D$1", "Monate!$A$2:$A$8", "Monate!$D$2:$D$8"}}));
}

TEST_F(WorkbookTest, TheOrdersSheetKeepsTheOrdersThatFitItsBoundAndCountsTheRest) {
    std::vector<test::TableOrder> orders;
    for (int i = 0; i < 5; ++i) {
        const std::string nr = "A-" + std::to_string(i);
        orders.push_back({nr, "12.03.25", {record(nr, "12.03.25", "Rad", "1", "2,50", "2,50")}});
    }
    // What the rows of the first three orders hold.
    SummarySheets three;
    for (std::size_t i = 0; i < 3; ++i) {
        three.add(test::fieldsOf(orders[i].records[0]));
        three.endOrder(orders[i].nr, orders[i].date);
    }
    const std::size_t threeRows = three.heldBytes();
    struct Case {
        const char* what;
        SummaryLimits limits;
        std::size_t shown;
    };
    const Case cases[] = {
        {"rows: exactly five", {1 << 20, 5}, 5},
        {"rows: one short", {1 << 20, 4}, 4},
        {"bytes: exactly three orders", {threeRows, 100}, 3},
        {"bytes: a byte short of three", {threeRows - 1, 100}, 2},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(pathOfCase(paths.size()));
        const TableOutcome outcome = writeWorkbook(
            orders, {.sheet = {}, .summary = c.limits, .markOpenPositions = false, .changes = {}}, paths.back());
        ASSERT_EQ(outcome.error, Error()) << c.what;
        EXPECT_EQ(outcome.ordersLeftOut, 5 - c.shown) << c.what;
        EXPECT_EQ(outcome.ordersHeld, c.shown) << c.what;
    }
    const std::vector<nlohmann::json> books = test::readWorkbooks(paths);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const nlohmann::json& book = books[i];
        const auto& orderRows = book["sheets"][1]["rows"];
        // The header, the total, and below it the note of the orders left out, where any are.
        ASSERT_EQ(orderRows.size(), c.shown + (c.shown < 5 ? 3 : 2)) << c.what;
        EXPECT_EQ(orderRows[c.shown + 1][2][1], std::to_string(c.shown) + ".0") << c.what;
        if (c.shown == 4) {
            EXPECT_EQ(orderRows[c.shown + 2][0][1],
                      "Ohne den letzten Auftrag: Er steht nur in den Positionen und den Monaten.");
        } else if (c.shown < 4) {
            EXPECT_EQ(orderRows[c.shown + 2][0][1], "Ohne die letzten " + std::to_string(5 - c.shown) +
                                                        " Aufträge: Sie stehen nur in den Positionen und den Monaten.");
        }
        // The months count every order.
        EXPECT_EQ(book["sheets"][2]["rows"][1][1][1], "5.0") << c.what;
    }
}

}  // namespace
}  // namespace kavri
