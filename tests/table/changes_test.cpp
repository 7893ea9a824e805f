// SPDX-License-Identifier: MIT
// What the table says changed since an earlier export: the comparison's rules, each a case of a
// table of cases, read back from the sheet "Änderungen" by openpyxl.
#include "table/changes.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "common/unique_fd.h"
#include "support/csv_record.h"
#include "support/oracle_workbook.h"
#include "support/read_workbook.h"
#include "support/temp_dir.h"
#include "table/workbook.h"

namespace kavri {
namespace {

// Runs the comparison with an earlier export through whole workbooks: writeTable feeds one
// EarlierExport and one run of orders into a Workbook, and the sheet of changes is read back and
// compared as lines of text. The first test takes its cases from a table, writes all the files and
// only then reads them together. The second covers a run without a login and a sheet too small for
// its changes. The records come from position, whose field order the tests rely on when they
// change a field by its index.
test::CsvRecord position(const std::string& nr, const std::string& date, const std::string& article,
                         const std::string& ordered, const std::string& delivered, const std::string& price,
                         const std::string& description = "Rad") {
    // The tests change index 6 (ordered) and index 10 (cancelled) directly. Fields 4 and 5 are the
    // same for every position, so within an order the article tells positions apart, and a
    // repeated article makes a true duplicate.
    return {nr, date, article, description, "rot", "M", ordered, "0", delivered, "0", "0", price, ""};
}

// What one run saw. An order missing from both lists was not listed at all, which is what can make
// it count as gone; an unread one is known to exist, but nothing is known of its positions.
struct Run {
    std::vector<test::TableOrder> read;    // the orders whose pages were read, as the list gave them
    std::vector<test::TableOrder> unread;  // listed, and their pages not read
    RunReach reach{.loggedIn = true, .listGaps = false, .listTailCut = false};
};
// A run that saw its whole list, so that a missing order may be reported as gone if its date is in
// range.
constexpr RunReach kWhole{.loggedIn = true, .listGaps = false, .listTailCut = false};

// One comparison and all it must yield. A position can add to several counts: delivered and
// dearer, it counts in both.
struct Case {
    const char* what;
    std::vector<test::TableOrder> earlier;
    Run run;
    bool openOnly = false;
    // Each row of the changes below the header: its order, article, change, field, before, now.
    std::vector<std::string> rows;
    // New orders, positions delivered, cancelled, with a new price, and the others that changed.
    std::array<std::size_t, 5> counts{};
};

// The table of a run against `earlier`, at `path`; what it says of the changes.
ChangesOutcome writeTable(const std::string& path, const Case& c) {
    // Declared before the workbook, which keeps a pointer to it, and so destroyed after it.
    EarlierExport earlier({2026, 12, 14});
    for (const test::TableOrder& order : c.earlier) {
        for (const test::CsvRecord& record : order.records) EXPECT_TRUE(earlier.add(test::fieldsOf(record)));
    }
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    Workbook workbook(fd.get(), "Alle bestellte Artikel",
                      {.sheet = {},
                       .summary = {},
                       .markOpenPositions = !c.openOnly,
                       .changes = {.earlier = &earlier, .openOnly = c.openOnly, .limits = {}}});
    // Each order is announced, given its positions and then ended; ending it without positions
    // says that its page was read and held none.
    for (const test::TableOrder& order : c.run.read) {
        workbook.orderListed(order.nr, order.date);
        for (const test::CsvRecord& record : order.records) workbook.write(test::fieldsOf(record));
        workbook.endOrder(order.nr, order.date);
    }
    // Announced but not ended, so the comparison knows the order was listed and its page was not
    // read.
    for (const test::TableOrder& order : c.run.unread) workbook.orderListed(order.nr, order.date);
    const TableOutcome outcome = workbook.close(c.run.reach);
    EXPECT_EQ(outcome.error, Error()) << c.what;
    return outcome.changes;
}

// "order | article | change | field | before | now" of a row of the sheet.
std::string rowText(const nlohmann::json& row) {
    std::string text;
    // The order, article, change, field, before and now columns. A row shorter than that yields
    // empty texts, so a row holding only a message still gives five separators.
    for (const std::size_t column : {0u, 2u, 6u, 7u, 8u, 9u}) {
        if (!text.empty()) text += " | ";
        text += column < row.size() ? row[column][1].get<std::string>() : "";
    }
    return text;
}

TEST(Changes, NameWhatChangedSinceTheEarlierExportWithinWhatBothSaw) {
    const std::string d = "10.12.26";
    // Against a1Now, 10-1 gets two pieces delivered and a price of 10,90 instead of 9,90, 10-2
    // gets another description, 10-3 goes and 10-4 comes.
    const test::TableOrder a1Before = {
        "A-1",
        d,
        {position("A-1", d, "10-1", "2", "0", "9,90"), position("A-1", d, "10-2", "1", "0", "5,00", "Klingel"),
         position("A-1", d, "10-3", "4", "0", "1,00")}};
    const test::TableOrder a1Now = {
        "A-1",
        d,
        {position("A-1", d, "10-1", "2", "2", "10,90"), position("A-1", d, "10-2", "1", "0", "5,00", "Klingel L"),
         position("A-1", d, "10-4", "3", "0", "2,00")}};
    // The dates place these orders around A-1 of 10.12.: A-0 is older, A-12 newer, A-1b of the
    // same day, A-2 newer than the earlier export itself, and A-00 older than all of them.
    const test::TableOrder a0 = {"A-0", "05.12.26", {position("A-0", "05.12.26", "20-1", "1", "0", "3,00")}};
    const test::TableOrder a12 = {"A-12", "12.12.26", {position("A-12", "12.12.26", "20-2", "1", "0", "3,00")}};
    const test::TableOrder a1b = {"A-1b", d, {position("A-1b", d, "20-3", "1", "0", "3,00")}};
    const test::TableOrder a2 = {"A-2", "15.12.26", {position("A-2", "15.12.26", "30-1", "5", "0", "7,00")}};
    const test::TableOrder old = {"A-00", "01.11.26", {position("A-00", "01.11.26", "40-1", "1", "0", "1,00")}};
    const test::TableOrder twice = {
        "T-1", d, {position("T-1", d, "10-1", "1", "0", "1,00"), position("T-1", d, "10-1", "5", "0", "1,00")}};
    const test::TableOrder shuffledBefore = {
        "T-2",
        d,
        {position("T-2", d, "10-1", "1", "0", "1,00"), position("T-2", d, "10-1", "5", "0", "1,00"),
         position("T-2", d, "10-9", "1", "0", "1,00")}};
    test::TableOrder shuffledNow = shuffledBefore;
    // Moves 10-9 to the front and keeps the two 10-1 in their order: quantities 1, 5, 1 become 1
    // (10-9), 1, 5. The last of them is then set to 6, so pairing by place in the order would
    // report more than the one change expected.
    std::rotate(shuffledNow.records.begin(), shuffledNow.records.begin() + 2, shuffledNow.records.end());
    shuffledNow.records[2][6] = "6";  // the second 10-1
    test::TableOrder a1NowCancelled = a1Now;
    a1NowCancelled.records[1][10] = "1";  // 10-2: one piece cancelled
    test::TableOrder twiceNow = twice;
    // Only the second of the two equal positions changes, from 5 to 6; pairing it with the first
    // would show 1 instead of 5 as the earlier value.
    twiceNow.records[1][6] = "6";
    test::TableOrder a1Delivered = a1Before;
    // The order stays, without positions: its page was read and showed nothing, unlike an order in
    // unread.
    a1Delivered.records = {};
    const std::string none = "Keine Änderungen. |  |  |  |  | ";
    // In the second case the run reaches back to 10.12., so A-12 of 12.12. is gone while A-0 of
    // 05.12. is out of range and goes unmentioned. Its counts are one new order, 10-1 as both
    // delivered and newly priced, 10-2 as cancelled though its description changed too, and three
    // others: 10-4, 10-3 and 20-2. The last two cases differ only in listTailCut, which alone
    // decides whether A-1b, of the oldest day listed, is gone.
    const Case cases[] = {
        {"nothing changed", {a1Before}, {{a1Before}, {}, kWhole}, false, {none}, {}},
        {"every kind of change, the gone ones after their order, a whole order in range gone at the end",
         {a1Before, a12, a0},
         {{a2, a1NowCancelled}, {}, kWhole},
         false,
         {"A-2 | 30-1 | Neuer Auftrag |  |  | ", "A-1 | 10-1 | Geändert | Geliefert | 0.0 | 2.0",
          "A-1 | 10-1 | Geändert | EK-Preis | 9.9 | 10.9", "A-1 | 10-2 | Geändert | Bezeichnung | Klingel | Klingel L",
          "A-1 | 10-2 | Geändert | Storniert | 0.0 | 1.0", "A-1 | 10-4 | Neue Position |  |  | ",
          "A-1 | 10-3 | Entfallen |  |  | ", "A-12 | 20-2 | Entfallen |  |  | "},
         {1, 1, 1, 1, 3}},
        {"the same four twice in an order, known by their order there",
         {twice},
         {{twiceNow}, {}, kWhole},
         false,
         {"T-1 | 10-1 | Geändert | AU Menge | 5.0 | 6.0"},
         {0, 0, 0, 0, 1}},
        {"positions in another order, the same four twice among them",
         {shuffledBefore},
         {{shuffledNow}, {}, kWhole},
         false,
         {"T-2 | 10-1 | Geändert | AU Menge | 5.0 | 6.0"},
         {0, 0, 0, 0, 1}},
        {"an order older than the earlier export's oldest is not new",
         {a1Before},
         {{a1Before, old}, {}, kWhole},
         false,
         {none},
         {}},
        {"an earlier order older than this run's list reached is not gone",
         {a1Before, old},
         {{a1Before}, {}, kWhole},
         false,
         {none},
         {}},
        {"in the mode offen, a position delivered since is no longer open",
         {a1Before},
         {{a1Delivered}, {}, kWhole},
         true,
         {"A-1 | 10-1 | Nicht mehr offen |  |  | ", "A-1 | 10-2 | Nicht mehr offen |  |  | ",
          "A-1 | 10-3 | Nicht mehr offen |  |  | "},
         {0, 0, 0, 0, 3}},
        {"an order whose page was not read has nothing gone",
         {a1Before},
         {{a2}, {a1Before}, kWhole},
         false,
         {"A-2 | 30-1 | Neuer Auftrag |  |  | "},
         {1, 0, 0, 0, 0}},
        {"with a list page left out, an order missing from the list is not gone",
         {a1Before, a12},
         {{a2, a1Before}, {}, {.loggedIn = true, .listGaps = true, .listTailCut = false}},
         false,
         {"A-2 | 30-1 | Neuer Auftrag |  |  | "},
         {1, 0, 0, 0, 0}},
        {"with the list cut off, its oldest day may go on: an order of that day missing is not gone",
         {a1Before, a1b},
         {{a2, a1Before}, {}, {.loggedIn = true, .listGaps = false, .listTailCut = true}},
         false,
         {"A-2 | 30-1 | Neuer Auftrag |  |  | "},
         {1, 0, 0, 0, 0}},
        {"with the list whole, it is gone",
         {a1Before, a1b},
         {{a2, a1Before}, {}, kWhole},
         false,
         {"A-2 | 30-1 | Neuer Auftrag |  |  | ", "A-1b | 20-3 | Entfallen |  |  | "},
         {1, 0, 0, 0, 1}},
    };
    test::TempDir dir;
    std::vector<std::string> paths;
    std::vector<ChangesOutcome> outcomes;
    for (const Case& c : cases) {
        // Numbered by the paths so far, so that file, outcome and book share the index of their
        // case.
        paths.push_back((dir.path() / ("case-" + std::to_string(paths.size()) + ".xlsx")).string());
        outcomes.push_back(writeTable(paths.back(), c));
    }
    const std::vector<nlohmann::json> books = test::readWorkbooks(paths);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_TRUE(books[i].is_object()) << c.what;
        const auto& sheets = books[i]["sheets"];
        // The sheet of changes is the fourth, and is there even when nothing changed.
        ASSERT_EQ(sheets.size(), 4u) << c.what;
        const auto& sheet = sheets[3];
        EXPECT_EQ(sheet["sheet"], "Änderungen");
        EXPECT_EQ(sheet["rows"][0][0][1], "Änderungen seit dem Export vom 14.12.2026") << c.what;
        EXPECT_EQ(sheet["pane"], nlohmann::json({2.0, "A3", "bottomLeft", "frozen"})) << c.what;
        std::vector<std::string> rows;
        // Rows 0 and 1 are the title and the header, which the expected rows leave out.
        for (std::size_t r = 2; r < sheet["rows"].size(); ++r) rows.push_back(rowText(sheet["rows"][r]));
        EXPECT_EQ(rows, c.rows) << c.what;
        // The filter starts at the header in row 2 and ends with the last change: eight changes
        // give A2:J10.
        EXPECT_EQ(sheet["filter"], "A2:J" + std::to_string(2 + c.rows.size())) << c.what;
        const ChangesOutcome& got = outcomes[i];
        EXPECT_TRUE(got.compared) << c.what;
        EXPECT_EQ(
            (std::array<std::size_t, 5>{got.newOrders, got.delivered, got.cancelled, got.priceChanged, got.others}),
            c.counts)
            << c.what;
    }
}

// The earlier export holds 100 positions of one order. The run that logged in finds that order
// empty, so all 100 are gone, far more than the byte limit lets the sheet hold.
TEST(Changes, ARunThatDidNotLogInHasNoSheetOfChangesAndTheBoundCountsWhatItLeavesOut) {
    test::TempDir dir;
    const std::string refused = (dir.path() / "refused.xlsx").string();
    const std::string bounded = (dir.path() / "bounded.xlsx").string();
    EarlierExport earlier({2026, 12, 14});
    std::vector<test::CsvRecord> records;
    for (int i = 0; i < 100; ++i) {
        records.push_back(position("A-1", "10.12.26", "10-" + std::to_string(i), "1", "0", "1,00"));
        EXPECT_TRUE(earlier.add(test::fieldsOf(records.back())));
    }
    // Both runs compare against the same earlier export; only the one that logged in lists an
    // order.
    for (const bool loggedIn : {false, true}) {
        const UniqueFd fd(::open((loggedIn ? bounded : refused).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        // Room for the rows of about ten changes.
        Workbook workbook(fd.get(), "Alle bestellte Artikel",
                          {.sheet = {},
                           .summary = {},
                           .markOpenPositions = true,
                           .changes = {.earlier = &earlier, .openOnly = false, .limits = {.rowBytes = 3000}}});
        if (loggedIn) {
            workbook.orderListed("A-1", "10.12.26");
            workbook.endOrder("A-1", "10.12.26");  // every position gone
        }
        const TableOutcome outcome = workbook.close({.loggedIn = loggedIn, .listGaps = false, .listTailCut = false});
        EXPECT_EQ(outcome.changes.compared, loggedIn);
        if (loggedIn) {
            // rows counts every change found, whether or not the sheet had room for it.
            EXPECT_EQ(outcome.changes.rows, 100u);
            EXPECT_GT(outcome.changes.rowsLeftOut, 80u);
        }
    }
    const std::vector<nlohmann::json> books = test::readWorkbooks({refused, bounded});
    EXPECT_EQ(books[0]["sheets"].size(), 3u) << "a refused run compares nothing";
    const auto& rows = books[1]["sheets"][3]["rows"];
    // The note must account for exactly the changes not shown: with 13 rows in the sheet, 10 are
    // changes and the note says 90.
    const std::size_t held = rows.size() - 3;  // the title, the header and the note
    EXPECT_EQ(rows.back()[0][1], "Weitere " + std::to_string(100 - held) + " Änderungen fasst dieses Blatt nicht.");
}

}  // namespace
}  // namespace kavri
