// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "common/files.h"
#include "common/list_type.h"
#include "common/unique_fd.h"
#include "placement/day_names.h"
#include "rows/page_rows.h"
#include "support/child_run.h"
#include "support/collected_lines.h"
#include "support/disk_faults.h"
#include "support/read_workbook.h"
#include "support/temp_dir.h"
#include "testshop/order_history.h"
#include "testshop/test_shop.h"

namespace kavri {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Runs are pinned to New Year's Eve: the file's name, and nothing else, comes from the date.
constexpr Date kNewYearsEve{2026, 12, 31};

const std::string kHeaderLine =
    "Auftrags-Nr;Datum;Art-Nr;Bezeichnung;Farbe;Groesse;AU Menge;Offen;Geliefert;Fakturiert;Storniert;"
    "EK-Preis;Gesamtwert\n";

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

RunEnvironment environment(const test::TestShop& shop, LineSink lines) {
    return {shop.sessionOptions(), [] { return kNewYearsEve; }, std::move(lines)};
}

class ExportRun : public ::testing::Test {
protected:
    void SetUp() override { shop.addAccount("anna", "secret"); }
    // The export run against the test shop; returns its lines.
    std::string run(const std::string& user, const std::string& pass, std::string_view listType,
                    int64_t untilYear = 2025) {
        getdata(user, pass, untilYear, listType, pageWorker, environment(shop, lines.sink()));
        return lines.take();
    }

    // From now on the shop answers the detail page asked for when `detailsAsked` is 1 with a
    // maintenance page (an error status, no rows): a run that asks for that page is incomplete.
    void answerTheSecondDetailPageWithMaintenance() {
        shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [this](const test::ShopRequest& request) {
            if (++detailsAsked == 2) {
                test::ShopAnswer maintenance = test::ShopAnswer::page("");
                maintenance.status = 503;
                return maintenance;
            }
            return shop.detailPage(request);
        });
    }

    PageWorker pageWorker{KAVRI_PAGE_READER};  // forked before the shop starts its thread
    int detailsAsked = 0;
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};
    test::TestShop shop;
    test::CollectedLines lines;
};

TEST_F(ExportRun, PrintsTheSummaryWithAlignedValues) {
    runExport({"anna", "wrong", "offen", 2025, true}, pageWorker, environment(shop, lines.sink()));
    EXPECT_THAT(lines.lines(), ::testing::ElementsAre("Benutzer: anna", "Modus:    offen", "Ab:       2025",
                                                      ::testing::StartsWith("Versuche Login"),
                                                      "Login fehlgeschlagen: falsche Anmeldedaten"));
}

TEST_F(ExportRun, WithoutConfirmPrintsNothingAndWritesNoFile) {
    runExport({"anna", "secret", "offen", 2025, false}, pageWorker, environment(shop, lines.sink()));
    EXPECT_TRUE(lines.lines().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ExportRun, ARefusedLoginKeepsAnEarlierFileOrLeavesTheHeaderAlone) {
    const std::string refused = "Versuche Login bei " + shop.baseUrl() +
                                "/j_spring_security_check...\n"
                                "Login fehlgeschlagen: falsche Anmeldedaten\n";
    test::writeFile("kavri-orders-2026-12-31-offen.csv", "this morning's rows\n");
    EXPECT_EQ(run("anna", "wrong", kListTypeOpen),
              refused + "Die bisherige Datei kavri-orders-2026-12-31-offen.csv bleibt unverändert.\n");
    EXPECT_EQ(test::readFile("kavri-orders-2026-12-31-offen.csv"), "this morning's rows\n");

    EXPECT_EQ(run("anna", "wrong", kListTypeAll), refused);
    EXPECT_EQ(test::readFile("kavri-orders-2026-12-31-alle.csv"), kHeaderLine);
    // The header's table goes with the header alone; beside the earlier file, none.
    EXPECT_THAT(filesIn(dir.path()),
                ::testing::ElementsAre("kavri-orders-2026-12-31-alle.csv", "kavri-orders-2026-12-31-alle.xlsx",
                                       "kavri-orders-2026-12-31-offen.csv"));
}

TEST_F(ExportRun, AFileThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
    std::filesystem::create_directory(dir.path() / "gone");
    test::WorkingDirectory inside(dir.path() / "gone");
    std::filesystem::remove(dir.path() / "gone");

    EXPECT_THAT(run("anna", "secret", kListTypeOpen),
                ::testing::StartsWith("Fehler beim Erstellen der CSV-Datei: open kavri-orders-2026-12-31-offen.csv: No "
                                      "such file or directory\nVersuche Login bei "));
    EXPECT_EQ(shop.requestsTo("/ItemListStart.action").size(), 2u);
}

std::vector<test::ShopOrder> smallHistory() {
    using test::ShopArticle;
    return {
        {"A-1001",
         "12.03.25",
         {{ShopArticle{"10-200", "Citybike \"Komfort\"; 28 Zoll", "gr\xC3\xBCn", "52 cm", 2, 1, 1, 1, 0, "499,90 EUR"},
           ShopArticle{"10-201", "Schlauch", "schwarz", "28\"", 10, 0, 10, 10, 0, "3,49 EUR"}},
          {ShopArticle{"20-300",
                       "Klingel Gr\xF6\xDF"
                       "e L",
                       "silber", "", 5, 5, 0, 0, 0, "1.234,56 EUR"}}}},
        {"A-1000", "02.01.25", {{ShopArticle{"30-400", " Sattel\xC2\xA0Sport", "", "", 1, 0, 1, 1, 0, "EUR 39,95"}}}},
        {"A-0999", "28.12.24", {{ShopArticle{"50-600", "Alt", "", "", 1, 1, 0, 0, 0, "1,00 EUR"}}}},
        {"A-0998", "01.01.25", {{ShopArticle{"40-500", "Kette", "", "", 3, 3, 0, 0, 0, "12,50 EUR"}}}},
        {"A-0997", "20.11.24", {{ShopArticle{"60-700", "Nie gelesen", "", "", 1, 1, 0, 0, 0, "1,00 EUR"}}}},
    };
}

std::string expectedFile(std::string_view listType) {
    return test::readFile(std::filesystem::path(KAVRI_TEST_DATA) / ("export-" + std::string(listType) + ".csv"));
}

// The expected file of the mode "alle" with the records of `orders` alone: what a run that read
// only their pages writes.
std::string expectedRecordsOf(std::initializer_list<std::string_view> orders) {
    std::string kept;
    std::istringstream rows(expectedFile(kListTypeAll));
    for (std::string row; std::getline(rows, row);) {
        const std::string_view nr = std::string_view(row).substr(0, row.find(';'));
        if (nr == "Auftrags-Nr" || std::find(orders.begin(), orders.end(), nr) != orders.end()) kept += row + "\n";
    }
    return kept;
}

TEST_F(ExportRun, ExportsTheOrderHistoryByteForByteInBothModes) {
    shop.setOrders(smallHistory(), 2);
    for (const std::string_view mode : {kListTypeAll, kListTypeOpen}) {
        const std::string out = run("anna", "secret", mode);
        const std::string csv = test::readFile("kavri-orders-2026-12-31-" + std::string(mode) + ".csv");
        EXPECT_EQ(csv, expectedFile(mode)) << mode;
        // The table's orders: every order read, in the order of the positions, also A-1000, which
        // has nothing open in the mode "offen"; the open positions filled in the mode "alle" alone.
        const nlohmann::json book = test::readWorkbook("kavri-orders-2026-12-31-" + std::string(mode) + ".xlsx");
        ASSERT_TRUE(book.is_object()) << mode;
        const auto& orders = book["sheets"][1]["rows"];
        ASSERT_EQ(orders.size(), 5u) << mode;
        const std::size_t positionsOfA1000 = mode == kListTypeAll ? 1 : 0;
        EXPECT_EQ(orders[1][0][1], "A-1001");
        EXPECT_EQ(orders[2][0][1], "A-1000");
        EXPECT_EQ(orders[2][2][1], std::to_string(positionsOfA1000) + ".0") << mode;
        EXPECT_EQ(orders[3][0][1], "A-0998");
        EXPECT_EQ(orders[4][0][1], "Summe");
        EXPECT_EQ(orders[4][2][1], std::to_string(test::csvRecords(csv).size() - 1) + ".0") << mode;
        std::size_t filled = 0;
        for (const auto& row : book["rows"]) filled += row[0][4] == "FFFFF2CC" ? 1u : 0u;
        EXPECT_EQ(filled, mode == kListTypeAll ? std::size_t{3} : std::size_t{0}) << mode;
        EXPECT_EQ(book["sheets"][2]["rows"].size(), 3u) << "January and March 2025";
        const std::string base = shop.baseUrl() + "/CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=";
        EXPECT_EQ(out.substr(out.find("fetching")), "fetching " + base +
                                                        "0\nOrder Nummer: A-1001\n"
                                                        "Order Nummer: A-1000\nfetching " +
                                                        base +
                                                        "1\n"
                                                        "Order Nummer: A-0998\n01.01.2025 erreicht. Stoppe.\n");
    }
}

TEST_F(ExportRun, ARunThatLostItsSessionKeepsTheEarlierFileAndPutsWhatItReadBeside) {
    shop.setOrders(smallHistory(), 2);
    // From the second detail page on, the shop has logged the run out.
    int details = 0;
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [&](const test::ShopRequest& request) {
        if (++details >= 2) return test::ShopAnswer::redirect(302, "/login.jsp");
        return shop.detailPage(request);
    });
    const std::string name = "kavri-orders-2026-12-31-alle.csv";
    const std::string beside = "kavri-orders-2026-12-31-alle-unvollstaendig.csv";
    for (const bool earlier : {true, false}) {
        details = 0;
        std::filesystem::remove(name);
        if (earlier) test::writeFile(name, "this morning's rows\n");
        const std::string out = run("anna", "secret", kListTypeAll);
        const std::string placedAs = earlier ? beside : name;
        EXPECT_THAT(out, ::testing::EndsWith(
                             "Order Nummer: A-1001\nOrder Nummer: A-1000\n"
                             "Sitzung beendet: Der Shop zeigt für Auftrag A-1000 wieder das Login-Formular; der "
                             "Export fragt nichts mehr ab.\n" +
                             std::string(earlier ? "Die bisherige Datei " + name + " bleibt unverändert.\n" : "") +
                             "Achtung: Der Shop hat die Sitzung beendet; 1 Auftrag übersprungen, was danach kam, "
                             "nicht abgefragt – die CSV-Datei " +
                             placedAs + " und ihre Tabelle " + workbookFileName(placedAs) + " sind unvollständig.\n"));
        const std::string readBeforeTheLoss = expectedRecordsOf({"A-1001"});
        EXPECT_EQ(test::readFile(placedAs), readBeforeTheLoss);
        if (earlier) {
            EXPECT_EQ(test::readFile(name), "this morning's rows\n");
        }
        // And its table with it: beside the day's file, though the day has no table yet.
        std::vector<std::string> files = {placedAs, workbookFileName(placedAs)};
        if (earlier) files.push_back(name);
        EXPECT_THAT(filesIn(dir.path()), ::testing::UnorderedElementsAreArray(files));
        test::expectWorkbookHoldsTheCsv(test::readWorkbook(workbookFileName(placedAs)), readBeforeTheLoss);
        std::filesystem::remove(beside);
        std::filesystem::remove(workbookFileName(beside));
        std::filesystem::remove("kavri-orders-2026-12-31-alle.xlsx");
    }
    // Nothing after the loss, in either run: not the second list page, nor another detail page.
    EXPECT_EQ(shop.requestsTo("/CustomerInfoOrdersTracking.action").size(), 2u);
    EXPECT_EQ(details, 2);
}

TEST_F(ExportRun, TheWorkbookHoldsTheCsvRecordsTypedAndReadsWithAnotherReader) {
    using test::ShopArticle;
    std::vector<test::ShopOrder> history = smallHistory();
    // A text longer than a cell holds, and one of a cell's length whose escapes make it longer.
    const std::string longText(40000, 'L');
    std::string escapes;
    for (int i = 0; i < 32767 / 7; ++i) escapes += "_x0041_";
    history.insert(
        history.begin(),
        {"A-1002",
         "15.03.25",
         {{ShopArticle{"=1+1", "=HYPERLINK(\"http://x\";\"y\")", "\x1b[31mrot", "_x0041_", 4, 4, 0, 0, 0, "n/a"},
           ShopArticle{"70-800", longText, "", "", -1, 1, 0, 0, 0, "3,5"},
           ShopArticle{"70-801", escapes, "", "", 2, 2, 0, 0, 0, "-12.345.678,90 EUR"},
           ShopArticle{"70-802", "Teuer", "", "", 3, 3, 0, 0, 0, "123456789012345678,90 EUR"}}}});
    shop.setOrders(history, 2);
    const std::string out = run("anna", "secret", kListTypeAll);
    EXPECT_THAT(out, ::testing::EndsWith("01.01.2025 erreicht. Stoppe.\nHinweis: 1 Feld ist länger, als eine Zelle "
                                         "der Tabelle fasst (32767 Zeichen), und dort gekürzt; die CSV-Datei enthält "
                                         "es ganz.\n"));
    const std::string csv = test::readFile("kavri-orders-2026-12-31-alle.csv");
    const nlohmann::json book = test::readWorkbook("kavri-orders-2026-12-31-alle.xlsx");
    ASSERT_TRUE(book.is_object());
    EXPECT_EQ(book["sheet"], "Alle bestellte Artikel");
    EXPECT_EQ(book["freeze"], "A2");
    EXPECT_EQ(book["filter"], "A1:M" + std::to_string(test::csvRecords(csv).size()));
    test::expectWorkbookHoldsTheCsv(book, csv);

    // The kinds the rule gives: "=1+1" and the formula stay texts, a price in groups of three is
    // the number it says, one of eighteen digits (and its total) text, and an empty price or total
    // is an empty cell; dates are dates, quantities and decimals numbers; every position here is
    // open, and filled so.
    const std::string open = "FFFFF2CC";
    const auto rows = book["rows"];
    const auto cellOf = [&](std::size_t row, std::size_t column) { return rows[row][column]; };
    EXPECT_EQ(cellOf(0, 0), nlohmann::json({"text", "Auftrags-Nr", "General", true, ""}));
    EXPECT_EQ(cellOf(1, 2), nlohmann::json({"text", "=1+1", "General", false, open}));
    EXPECT_EQ(cellOf(1, 3)[1], "=HYPERLINK(\"http://x\";\"y\")");
    EXPECT_EQ(cellOf(1, 5)[1], "_x0041_");
    EXPECT_EQ(cellOf(1, 1), nlohmann::json({"date", "15.03.25", "DD.MM.YY", false, open}));
    EXPECT_EQ(cellOf(1, 6), nlohmann::json({"number", "4.0", "General", false, open}));
    EXPECT_EQ(cellOf(1, 11)[0], "empty");  // "n/a" holds no number
    EXPECT_EQ(cellOf(1, 12)[0], "empty");
    EXPECT_EQ(cellOf(2, 11), nlohmann::json({"number", "3.5", "#,##0.00", false, open}));
    EXPECT_EQ(cellOf(2, 12), nlohmann::json({"number", "-3.5", "#,##0.00", false, open}));
    EXPECT_EQ(cellOf(2, 3)[1].get<std::string>().size(), 32767u);
    // A cell's length of "_x0041_" texts stays whole: a reader shows each escaped underscore as one.
    EXPECT_EQ(cellOf(3, 3)[1], escapes);
    EXPECT_EQ(cellOf(3, 11), nlohmann::json({"number", "12345678.9", "#,##0.00", false, open}));
    EXPECT_EQ(cellOf(4, 11), nlohmann::json({"text", "123456789012345678,90", "General", false, open}));
    EXPECT_EQ(cellOf(4, 12)[0], "text");
    bool thousands = false;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        if (test::csvRecords(csv)[row][11] != "1.234,56") continue;
        thousands = true;
        EXPECT_EQ(cellOf(row, 11), nlohmann::json({"number", "1234.56", "#,##0.00", false, open}));
        EXPECT_EQ(cellOf(row, 12)[0], "empty");  // the total beside it, as in the CSV file
    }
    EXPECT_TRUE(thousands);
}

TEST_F(ExportRun, EveryCharacterThatXmlExcludesReadsBackInTheTable) {
    // Raw, and as character references: controls, the noncharacters U+FFFE and U+FFFF, a surrogate
    // (which UTF-8 has not) and bytes that start no character, in the order number (which keeps
    // line ends) and in a description.
    std::string raw;
    for (char c = 1; c < 0x20; ++c) raw += c;
    raw += "\xEF\xBF\xBE\xEF\xBF\xBF\xED\xA0\x80\x80\xFF\xC3";
    const std::string references = "&#x1;&#xB;&#xD;&#x1F;&#xFFFE;&#xFFFF;&#xD800;&#x1FFFE;";
    shop.setOrders({{"A-1\r\n" + raw, "02.01.25", {}}, {"A-0", "31.12.24", {}}});
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [&](const test::ShopRequest&) {
        std::string page = test::orderDetailPage(
            {"A-1", "02.01.25", {{test::ShopArticle{"10-200", "RAW|REFS", "", "", 1, 0, 1, 1, 0, "1,00"}}}});
        page.replace(page.find("RAW|REFS"), 8, raw + "|" + references);
        return test::ShopAnswer::page(page);
    });
    run("anna", "secret", kListTypeAll);
    const std::string csv = test::readFile("kavri-orders-2026-12-31-alle.csv");
    ASSERT_EQ(test::csvRecords(csv).size(), 2u);
    EXPECT_THAT(test::csvRecords(csv)[1][0], ::testing::HasSubstr("\xEF\xBF\xBF"));
    EXPECT_THAT(test::csvRecords(csv)[1][3], ::testing::HasSubstr("\xEF\xBF\xBF"));
    test::expectWorkbookHoldsTheCsv(test::readWorkbook("kavri-orders-2026-12-31-alle.xlsx"), csv);
}

TEST_F(ExportRun, AShopInMaintenanceNeverCostsTheDealerTheirFile) {
    shop.setOrders(smallHistory(), 2);
    const std::string name = "kavri-orders-2026-12-31-alle.csv";
    const std::string beside = "kavri-orders-2026-12-31-alle-unvollstaendig.csv";
    const auto maintenance = [] {
        test::ShopAnswer answer = test::ShopAnswer::page("<html><body><h1>Wartungsarbeiten</h1></body></html>");
        answer.status = 503;
        return answer;
    };
    struct Case {
        const char* what;
        int listPagesFrom;  // the first list page, and detail page, that the shop answers with maintenance
        int detailsFrom;
        std::string read;  // what the file beside holds
        std::string lastLine;
    };
    const std::string firstTwo = expectedRecordsOf({"A-1001"});
    const Case cases[] = {
        {"every list page", 0, 99, kHeaderLine, "20 Seiten der Bestellliste übersprungen"},
        {"detail pages from the second on", 99, 2, firstTwo, "2 Aufträge übersprungen"},
    };
    for (const Case& c : cases) {
        int listed = 0;
        int details = 0;
        shop.setOrders(smallHistory(), 2);
        shop.on("GET", "/CustomerInfoOrdersTracking.action", [&, c](const test::ShopRequest& request) {
            if (listed++ >= c.listPagesFrom) return maintenance();
            const int page = request.target.back() - '0';
            const auto orders = smallHistory();
            return test::ShopAnswer::page(test::orderListPage(
                {orders.begin() + 2 * page, orders.begin() + std::min(2 * page + 2, static_cast<int>(orders.size()))},
                page));
        });
        shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [&, c](const test::ShopRequest& request) {
            if (++details >= c.detailsFrom) return maintenance();
            return shop.detailPage(request);
        });
        test::writeFile(name, "this morning's rows\n");
        test::writeFile("kavri-orders-2026-12-31-alle.xlsx", "this morning's table");
        const std::string out = run("anna", "secret", kListTypeAll);
        EXPECT_THAT(out,
                    ::testing::EndsWith("Die bisherigen Dateien " + name + " und " + workbookFileName(name) +
                                        " bleiben unverändert.\nAchtung: " + c.lastLine + " – die CSV-Datei " + beside +
                                        " und ihre Tabelle " + workbookFileName(beside) + " sind unvollständig.\n"))
            << c.what;
        EXPECT_EQ(test::readFile(name), "this morning's rows\n") << c.what;
        EXPECT_EQ(test::readFile(beside), c.read) << c.what;
        // The workbook goes with it, beside this morning's.
        EXPECT_EQ(test::readFile("kavri-orders-2026-12-31-alle.xlsx"), "this morning's table") << c.what;
        test::expectWorkbookHoldsTheCsv(test::readWorkbook("kavri-orders-2026-12-31-alle-unvollstaendig.xlsx"), c.read);
        std::filesystem::remove(beside);
    }
}

TEST_F(ExportRun, SaysWhatChangedSinceTheLastExportInItsTableAndItsLastLine) {
    // Yesterday's export, and the shop today: A-1001 delivered a bicycle, cancelled a bell and has
    // a new price for its inner tube, A-1000 is gone, A-1002 is new.
    const auto runOn = [&](Date day, std::string_view listType) {
        RunEnvironment on = environment(shop, lines.sink());
        on.clock = [day] { return day; };
        getdata("anna", "secret", 2025, listType, pageWorker, on);
        return lines.take();
    };
    shop.setOrders(smallHistory(), 2);
    const std::string yesterday = runOn({2026, 12, 30}, kListTypeAll);
    EXPECT_THAT(yesterday, ::testing::EndsWith("01.01.2025 erreicht. Stoppe.\n")) << "no earlier export, no line";
    std::vector<test::ShopOrder> today = smallHistory();
    today[0].positions[0][0].delivered = 2;
    today[0].positions[0][0].open = 0;
    today[0].positions[1][0].cancelled = 1;
    today[0].positions[0][1].price = "3,79 EUR";
    today.erase(today.begin() + 1);
    today.insert(today.begin(),
                 {"A-1002", "15.06.25", {{test::ShopArticle{"70-800", "Pumpe", "", "", 1, 1, 0, 0, 0, "19,90 EUR"}}}});
    shop.setOrders(today, 2);
    EXPECT_THAT(runOn({2026, 12, 31}, kListTypeAll),
                ::testing::EndsWith("01.01.2025 erreicht. Stoppe.\nSeit dem Export vom 30.12.2026: 1 neuer Auftrag, 1 "
                                    "Position geliefert, 1 storniert, 1 Preis geändert, 1 weitere Änderung.\n"));
    // The sheet, as openpyxl reads it.
    const std::string table = "kavri-orders-2026-12-31-alle.xlsx";
    const nlohmann::json book = test::readWorkbook(table);
    ASSERT_TRUE(book.is_object());
    const auto& sheet = book["sheets"][3];
    EXPECT_EQ(sheet["sheet"], "Änderungen");
    // Each row's values joined by '|', without the empty cells at its end.
    std::vector<std::string> rows;
    for (const auto& row : sheet["rows"]) {
        std::string text;
        for (const auto& cell : row) text += "|" + cell[1].get<std::string>();
        rows.push_back(text.substr(1, text.find_last_not_of('|')));
    }
    const std::vector<std::string> expected = {
        "Änderungen seit dem Export vom 30.12.2026",
        "Auftrags-Nr|Datum|Art-Nr|Bezeichnung|Farbe|Groesse|Änderung|Feld|Vorher|Jetzt",
        "A-1002|15.06.25|70-800|Pumpe|||Neuer Auftrag",
        "A-1001|12.03.25|10-200|Citybike \"Komfort\"; 28 Zoll|grün|52 cm|Geändert|Offen|1.0|0.0",
        "A-1001|12.03.25|10-200|Citybike \"Komfort\"; 28 Zoll|grün|52 cm|Geändert|Geliefert|1.0|2.0",
        "A-1001|12.03.25|10-201|Schlauch|schwarz|28\"|Geändert|EK-Preis|3.49|3.79",
        "A-1001|12.03.25|20-300|" +
            test::shownText("Klingel Gr\xF6\xDF"
                            "e L") +
            "|silber||Geändert|Storniert|0.0|1.0",
        "A-1000|02.01.25|30-400|Sattel\xC2\xA0Sport|||Entfallen",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ExportRun, TellsTheLauncherOfATableOnlyWhereACompleteRunPlacedIt) {
    // Each run on a day without a file: each places its pair, and only the complete one is done.
    shop.setOrders(smallHistory(), 2);
    answerTheSecondDetailPageWithMaintenance();
    struct Case {
        const char* what;
        const char* password;
        int detailsBefore;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"refused: its header-only pair", "wrong", 10, {}},
        {"incomplete", "secret", 0, {}},
        {"complete", "secret", 10, {"kavri-orders-2026-12-31-alle.xlsx"}},
    };
    for (const Case& c : cases) {
        for (const std::string& file : filesIn(dir.path())) std::filesystem::remove(file);
        detailsAsked = c.detailsBefore;
        std::vector<std::string> told;
        RunEnvironment toldTo = environment(shop, lines.sink());
        toldTo.tablePlaced = [&](std::string_view table) { told.emplace_back(table); };
        getdata("anna", c.password, 2025, kListTypeAll, pageWorker, toldTo);
        (void)lines.take();
        EXPECT_EQ(told, c.told) << c.what;
        EXPECT_THAT(filesIn(dir.path()), ::testing::Contains("kavri-orders-2026-12-31-alle.xlsx")) << c.what;
    }
}

TEST_F(ExportRun, AFolderUnderTheDaysNameCostsNoExportAndOneThatCannotBePlacedIsNamedAsLost) {
    // A folder under the day's CSV file's name is no file of the day, and no file replaces it: the
    // complete export goes beside it, and says so.
    shop.setOrders(smallHistory(), 2);
    const std::string csv = "kavri-orders-2026-12-31-alle.csv";
    const std::string beside = "kavri-orders-2026-12-31-alle-unvollstaendig.csv";
    std::filesystem::create_directory(csv);
    EXPECT_THAT(run("anna", "secret", kListTypeAll),
                ::testing::EndsWith("01.01.2025 erreicht. Stoppe.\nAchtung: " + csv +
                                    " ist ein Ordner; der Export liegt deshalb daneben: " + beside + " und " +
                                    workbookFileName(beside) + ".\n"));
    EXPECT_EQ(test::readFile(beside), expectedFile(kListTypeAll));
    EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(beside, workbookFileName(beside), csv));

    // A folder under the name beside it too stands for whatever refuses the last step (a full
    // disk, a quota): the run has read everything, and cannot give it its name.
    std::filesystem::remove(beside);
    std::filesystem::remove(workbookFileName(beside));
    std::filesystem::create_directory(beside);
    EXPECT_THAT(run("anna", "secret", kListTypeAll),
                ::testing::HasSubstr("Die CSV-Datei konnte nicht unter " + beside +
                                     " abgelegt werden (Is a directory): Der neue Export ist verloren, mit seiner "
                                     "Tabelle; eine bisherige Datei bleibt unverändert.\n"));
    EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(beside, csv));  // the folders
}

TEST_F(ExportRun, ADayThatKeepsOneFileOfItsPairLosesNothingToALesserRun) {
    // The dealer kept one file of the day's pair and made it private: the CSV file alone (after an
    // update, or a day whose table failed), or the table alone (its CSV file deleted or moved).
    const mode_t previousUmask = umask(022);
    const std::string csv = "kavri-orders-2026-12-31-alle.csv";
    const std::string table = "kavri-orders-2026-12-31-alle.xlsx";
    const std::string csvBeside = "kavri-orders-2026-12-31-alle-unvollstaendig.csv";
    const std::string tableBeside = "kavri-orders-2026-12-31-alle-unvollstaendig.xlsx";
    const auto filesAndBits = [&] {
        std::vector<std::string> files;
        for (const std::string& file : filesIn(dir.path())) {
            struct stat info {};
            stat(file.c_str(), &info);
            char bits[8];
            std::snprintf(bits, sizeof bits, "%o", info.st_mode & 0777);
            files.push_back(file + (test::readFile(file).starts_with("this morning's") ? " earlier " : " new ") + bits);
        }
        return files;
    };
    answerTheSecondDetailPageWithMaintenance();
    for (const std::string& kept : {csv, table}) {
        for (const std::string& file : filesIn(dir.path())) std::filesystem::remove(file);
        test::writeFile(kept, "this morning's " + kept);
        ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
        shop.setOrders(smallHistory(), 2);

        // Refused: nothing of the day changes, and nothing comes beside it.
        EXPECT_THAT(run("anna", "wrong", kListTypeAll),
                    ::testing::EndsWith("Die bisherige Datei " + kept + " bleibt unverändert.\n"))
            << kept;
        EXPECT_THAT(filesAndBits(), ::testing::ElementsAre(kept + " earlier 600"));

        // Incomplete: the pair goes beside it, as private as it is.
        detailsAsked = 0;
        EXPECT_THAT(run("anna", "secret", kListTypeAll),
                    ::testing::EndsWith("Die bisherige Datei " + kept +
                                        " bleibt unverändert.\nAchtung: 1 Auftrag "
                                        "übersprungen – die CSV-Datei " +
                                        csvBeside + " und ihre Tabelle " + tableBeside + " sind unvollständig.\n"))
            << kept;
        std::vector<std::string> expected = {csvBeside + " new 600", tableBeside + " new 600", kept + " earlier 600"};
        EXPECT_EQ(filesAndBits(), expected);

        // Complete: the pair takes the day's names, as private as the file it replaces.
        detailsAsked = 10;
        EXPECT_THAT(run("anna", "secret", kListTypeAll), ::testing::EndsWith("01.01.2025 erreicht. Stoppe.\n"));
        expected = {csvBeside + " new 600", tableBeside + " new 600", csv + " new 600", table + " new 600"};
        EXPECT_EQ(filesAndBits(), expected);
        test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::readFile(csv));
    }
    umask(previousUmask);
}

// Runs in a child process of their own, each against a shop made for it: what signals, a file-size
// limit, hostile shop texts and large pages do to a whole run.
class ExportInAChild : public ::testing::Test {
protected:
    void startShop(test::ChildRun& child, test::TestShop& shop) {
        shop.addAccount("anna", "secret");
        test::HistoryOptions history;
        history.newest = {2026, 12, 1};
        shop.setOrders(test::makeOrderHistory(history), 20);
        child.start(shop);
    }
    // Detail pages that take the shop `delay` to answer.
    static void stallDetails(test::TestShop& shop, std::chrono::milliseconds delay) {
        shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [delay](const test::ShopRequest&) {
            test::ShopAnswer stalled = test::ShopAnswer::page("");
            stalled.delay = delay;
            return stalled;
        });
    }
    void expectEarlierFileKept(const test::ChildRun& child, int status, int signal) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name)) << signal;
        EXPECT_EQ(test::readFile(name), "this morning's rows\n") << signal;
        if (signal != SIGPIPE) {
            // The day's files as they stand: the CSV file alone.
            EXPECT_THAT(child.output, ::testing::EndsWith("Export abgebrochen: Die angefangene CSV-Datei und ihre "
                                                          "Tabelle wurden gelöscht; die bisherige Datei " +
                                                          name + " bleibt unverändert.\n"));
        }
    }

    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};
    const std::string name = "kavri-orders-2026-12-31-alle.csv";
};

TEST_F(ExportInAChild, AnInterruptedRunRemovesItsFileAndEndsByTheSignal) {
    // Ctrl+C, Ctrl+\, a stop, and a terminal that is closed.
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        test::writeFile(name, "this morning's rows\n");
        test::ChildRun child;
        test::TestShop shop;
        stallDetails(shop, std::chrono::minutes(1));
        startShop(child, shop);
        child.waitFor("fetching ");  // the file is being written, the shop stalls
        // Where the file system allows, the file being written has no name anyone could open.
        EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name)) << signal;
        kill(child.pid(), signal);
        const int status = child.finish();
        expectEarlierFileKept(child, status, signal);
    }
}

TEST_F(ExportInAChild, AnInterruptedRunNamesOnlyTheEarlierFilesThatThereAre) {
    // An empty folder; and the day's pair placed by another run while this one read the shop.
    for (const bool placedMeanwhile : {false, true}) {
        for (const std::string& file : filesIn(dir.path())) std::filesystem::remove(file);
        test::ChildRun child;
        test::TestShop shop;
        stallDetails(shop, std::chrono::minutes(1));
        startShop(child, shop);
        child.waitFor("fetching ");
        if (placedMeanwhile) {
            test::writeFile(name, "another run's rows\n");
            test::writeFile(workbookFileName(name), "another run's table");
        }
        kill(child.pid(), SIGINT);
        const int status = child.finish();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        const std::string stand = placedMeanwhile ? "; die bisherigen Dateien " + name + " und " +
                                                        workbookFileName(name) + " bleiben unverändert."
                                                  : ".";
        EXPECT_THAT(child.output, ::testing::EndsWith(
                                      "Export abgebrochen: Die angefangene CSV-Datei und ihre Tabelle wurden gelöscht" +
                                      stand + "\n"));
    }
}

TEST_F(ExportInAChild, AStandardOutputThatIsGoneEndsTheRunAsASignalDoes) {
    // The terminal's reader goes away; with SIGPIPE ignored, as some launchers leave it, the write's
    // EPIPE must end the run all the same.
    for (const bool ignored : {false, true}) {
        test::writeFile(name, "this morning's rows\n");
        test::ChildRun child([ignored] {
            if (ignored) std::signal(SIGPIPE, SIG_IGN);
        });
        test::TestShop shop;
        stallDetails(shop, std::chrono::milliseconds(300));
        startShop(child, shop);
        child.waitFor("fetching ");
        child.closeOutput();  // the next line, after the stalled detail page, has no reader
        const int status = child.finish();
        expectEarlierFileKept(child, status, SIGPIPE);
    }
}

TEST_F(ExportInAChild, ASignalThatComesBeforeTheRunBeginsEndsItBeforeAnyLineOrRequest) {
    // The signal is already waiting when the run is about to begin, whether or not the watch's
    // thread has taken it yet: the run does not begin.
    test::writeFile(name, "this morning's rows\n");
    test::ChildRun child([] {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        kill(getpid(), SIGTERM);  // from outside, as a terminal or a desktop sends it
    });
    test::TestShop shop;
    startShop(child, shop);
    const int status = child.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name));
    EXPECT_EQ(test::readFile(name), "this morning's rows\n");
    EXPECT_EQ(child.output, "Export abgebrochen.\n");
    EXPECT_TRUE(shop.requests().empty());
}

TEST_F(ExportInAChild, AWriteErrorIsNamedAndNeverReplacesAnEarlierFile) {
    // A file system with room for 2048 bytes, as far as this run can tell: a file-size limit, whose
    // signal would end the program without a word if the program did not ignore it.
    const auto smallDisk = [] {
        const rlimit limit{2048, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::string table = workbookFileName(name);
    for (const bool earlier : {true, false}) {
        std::filesystem::remove(name);
        std::filesystem::remove(table);
        if (earlier) {
            test::writeFile(name, "this morning's rows\n");
            test::writeFile(table, "this morning's table");
        }
        test::ChildRun child(smallDisk);
        test::TestShop shop;
        startShop(child, shop);
        const int status = child.finish();

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string line = "Fehler beim Schreiben der CSV-Datei: File too large; ";
        if (earlier) {
            // The pair stays as it was: the table too, which this run could not have written whole either.
            EXPECT_THAT(child.output, ::testing::EndsWith(line +
                                                          "die neue Datei ist unvollständig und wurde verworfen.\n"
                                                          "Die bisherigen Dateien " +
                                                          name + " und " + table + " bleiben unverändert.\n"));
            EXPECT_EQ(test::readFile(name), "this morning's rows\n");
            EXPECT_EQ(test::readFile(table), "this morning's table");
            EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name, table));
        } else {
            EXPECT_THAT(child.output, ::testing::EndsWith(line + name +
                                                          " ist unvollständig.\n"
                                                          "Fehler beim Schreiben der Tabelle: File too large\n"));
            EXPECT_EQ(test::readFile(name).size(), 2048u);
            EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name));
        }
    }
}

TEST_F(ExportInAChild, AFileSizeLimitBetweenTheTwoFilesCostsTheOneThatPassesIt) {
    using test::ShopArticle;
    const std::string table = workbookFileName(name);
    // A few records give a CSV file smaller than its table; long repeated texts one larger.
    const std::vector<test::ShopOrder> few = smallHistory();
    const std::vector<test::ShopOrder> longTexts = {
        {"A-2",
         "02.01.25",
         {std::vector<ShopArticle>(300, {"10-200", std::string(3000, 'x'), "", "", 1, 1, 0, 0, 0, "1,00"})}},
        {"A-0", "31.12.69", {}}};
    const auto runWithin = [&](const std::vector<test::ShopOrder>& orders, rlim_t limit) {
        test::ChildRun child([limit] {
            const rlimit fileSize{limit, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &fileSize);
        });
        test::TestShop shop;
        shop.addAccount("anna", "secret");
        shop.setOrders(orders, 2);
        child.start(shop);
        EXPECT_EQ(child.finish(), 0);
        return child.output;
    };
    const auto sizesOf = [&](const std::vector<test::ShopOrder>& orders) {
        runWithin(orders, RLIM_INFINITY);
        const auto sizes = std::pair(std::filesystem::file_size(name), std::filesystem::file_size(table));
        std::filesystem::remove(name);
        std::filesystem::remove(table);
        return sizes;
    };

    // The table passes the limit: the CSV file is placed, and the day's earlier table is named as not this run's.
    const auto [smallCsv, largerTable] = sizesOf(few);
    ASSERT_LT(smallCsv, largerTable);
    test::writeFile(table, "this morning's table");
    EXPECT_THAT(runWithin(few, (smallCsv + largerTable) / 2),
                ::testing::EndsWith("Fehler beim Schreiben der Tabelle: File too large; die Tabelle " + table +
                                    " daneben stammt von einem früheren Export, nicht von diesem.\n"));
    EXPECT_EQ(test::csvRecords(test::readFile(name)).size(), 8u);
    EXPECT_EQ(test::readFile(table), "this morning's table");
    std::filesystem::remove(name);
    std::filesystem::remove(table);

    // The CSV file passes it: cut, and kept with its whole table, which the line names.
    const auto [largeCsv, smallerTable] = sizesOf(longTexts);
    ASSERT_GT(largeCsv, smallerTable);
    EXPECT_THAT(runWithin(longTexts, (largeCsv + smallerTable) / 2),
                ::testing::EndsWith("Fehler beim Schreiben der CSV-Datei: File too large; " + name +
                                    " ist unvollständig, die Tabelle " + table +
                                    " daneben enthält alle gelesenen Datensätze.\n"));
    EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name, table));
    EXPECT_EQ(test::readWorkbook(table)["rows"].size(), 301u);
}

TEST_F(ExportInAChild, ANetworkFolderTakesTheWholeExportWhateverItsLocksAndLeavesNothingHidden) {
    // NFS, whose locks need a descriptor open for writing, and NFS without its lock service; in
    // neither can a file be unnamed. The run is the same as on a local disk.
    for (const test::FileSystem rules : {test::FileSystem::Nfs, test::FileSystem::NfsWithoutLocks}) {
        for (const std::string& file : filesIn(dir.path())) std::filesystem::remove(file);
        test::ChildRun child([rules] { test::emulate(rules); });
        test::TestShop shop;
        startShop(child, shop);
        EXPECT_TRUE(test::endedWell(child.finish()));
        EXPECT_THAT(child.output, ::testing::EndsWith("pageIndex=19\n")) << "no line after the crawl's";
        EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name, workbookFileName(name)));
        test::expectWorkbookHoldsTheCsv(test::readWorkbook(workbookFileName(name)), test::readFile(name));
    }
}

TEST_F(ExportInAChild, ATemporaryFolderWithoutRoomCostsTheTableNothing) {
    // /tmp and TMPDIR a tmpfs of 1 MiB that is full, in a mount namespace of the run's own: the
    // table keeps nothing there, so the full folder is no matter to it.
    test::ChildRun child([] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/tmp", "tmpfs", 0, "size=1m") != 0) {
            std::printf("no mount namespace here: %s\n", std::strerror(errno));
            std::fflush(stdout);
            _exit(0);
        }
        setenv("TMPDIR", "/tmp", 1);
        const UniqueFd filler(open("/tmp/filler", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        const std::string block(4096, 'f');
        while (write(filler.get(), block.data(), block.size()) > 0) {
        }
    });
    test::TestShop shop;
    startShop(child, shop);
    EXPECT_EQ(child.finish(), 0);
    if (child.output.starts_with("no mount namespace here")) GTEST_SKIP() << child.output;
    EXPECT_THAT(child.output, ::testing::Not(::testing::HasSubstr("Fehler")));
    EXPECT_THAT(child.output, ::testing::Not(::testing::HasSubstr("ERROR")));
    test::expectWorkbookHoldsTheCsv(test::readWorkbook(workbookFileName(name)), test::readFile(name));
}

TEST_F(ExportInAChild, ShopTextReachesTheTerminalEscapedAndTheFileUnchanged) {
    // An order number that would retitle the terminal, write its clipboard and forge a line.
    const std::string hostile =
        "A-1\x1b]0;pwned\x07\x1b]52;c;ZXZpbA==\x07\x7f\nLogin fehlgeschlagen\xc2\x9b"
        "2J";
    test::ChildRun child;
    test::TestShop shop;
    shop.addAccount("anna", "secret");
    shop.setOrders({{hostile, "02.01.25", {{{"1", "Rad", "", "", 1, 1, 0, 0, 0, "1,00"}}}}, {"A-0", "31.12.69", {}}});
    child.start(shop);
    const int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_THAT(child.output,
                ::testing::HasSubstr("\nOrder Nummer: A-1\\x1b]0;pwned\\x07\\x1b]52;c;ZXZpbA==\\x07\\x7f\\x0a"
                                     "Login fehlgeschlagen\\xc2\\x9b2J\n"));
    EXPECT_THAT(test::readFile(name), ::testing::HasSubstr("\n\"" + hostile + "\";02.01.25;1;Rad;"));
}

TEST_F(ExportInAChild, APageOfNestedTablesCostsTheRunNoMoreThanItsLimit) {
    // Twelve position tables nested in each other, 1000 rows of ten empty cells each: 1.2 MB that
    // give 78 000 empty records, and 66 more for the rows that hold a nested table. The run holds
    // the page, the bytes of its rows (which its limit counts) and one record at a time.
    const std::string page = test::nestedPositionTablesPage(12, 1000);
    // What the page costs the worker is no matter here, however slow the build.
    test::ChildRun child({}, true, {std::chrono::minutes(1)});
    test::TestShop shop;
    shop.addAccount("anna", "secret");
    shop.setOrders({{"A-1", "02.01.25", {}}});
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action",
            [&](const test::ShopRequest&) { return test::ShopAnswer::page(page); });
    child.start(shop);
    const int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::istringstream csv(test::readFile(name));
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(csv), {}, '\n'), 1 + 78'066);
    long grewKiB = -1;
    ASSERT_EQ(std::sscanf(child.output.substr(child.output.rfind("peak memory")).c_str(), "peak memory grew by %ld KiB",
                          &grewKiB),
              1);
    // What the run holds for the page, and room for what a run holds anyway (its session, TLS).
    const long boundKiB =
        static_cast<long>((pageOutputLimit(PageKind::OrderDetails, page.size()) + 4 * page.size()) >> 10) + 16 * 1024;
    // AddressSanitizer keeps freed memory in quarantine: its figure says nothing about the run's.
    if (!kAddressSanitizer) {
        EXPECT_LE(grewKiB, boundKiB);
    }
}

// A shop that takes longer for each detail page than the worker may spend on one, with pages far
// larger than usual whose rows fill a pipe several times over: no order may be lost.
TEST(SlowShopExport, WritesEveryRecord) {
    // A second of CPU time a page is far more than the pages below cost, in any build.
    PageWorker pageWorker(KAVRI_PAGE_READER, {std::chrono::seconds(1), std::chrono::milliseconds(0), 512u << 20});
    test::TempDir dir;
    test::WorkingDirectory cwd(dir.path());
    test::TestShop shop;
    shop.addAccount("anna", "secret");
    const std::string description(200, 'D');
    std::vector<test::ShopOrder> orders;
    for (const char* number : {"A-2", "A-1"}) {
        orders.push_back(
            {number,
             "02.01.25",
             {std::vector<test::ShopArticle>(900, {"10-200", description, "rot", "M", 2, 1, 1, 1, 0, "9,90 EUR"})}});
    }
    orders.push_back({"A-0", "31.12.24", {}});
    shop.setOrders(orders);
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [&](const test::ShopRequest& request) {
        test::ShopAnswer answer = shop.detailPage(request);
        answer.delay = std::chrono::milliseconds(1500);
        return answer;
    });
    test::CollectedLines lines;
    getdata("anna", "secret", 2025, kListTypeAll, pageWorker, environment(shop, lines.sink()));
    EXPECT_THAT(lines.take(), ::testing::Not(::testing::HasSubstr("übersprungen")));
    std::istringstream csv(test::readFile("kavri-orders-2026-12-31-alle.csv"));
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(csv), {}, '\n'), 1 + 2 * 900);
}

test::TestShop::Options slowShop() {
    test::TestShop::Options options;
    options.answerDelay = std::chrono::milliseconds(5);
    return options;
}

// A worker that cannot read the detail page of order A-1000, and a shop that takes 5 ms for every
// answer, so that the next page is on its way while the worker reads.
class OverlappedExport : public ::testing::Test {
protected:
    PageWorker pageWorker{KAVRI_TEST_READER};
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};
    test::TestShop shop{slowShop()};
};

TEST_F(OverlappedExport, KeepsRequestsLinesAndRecordsInOrderAndSaysWhatItSkipped) {
    shop.addAccount("anna", "secret");
    shop.setOrders(smallHistory(), 2);
    test::CollectedLines lines;
    getdata("anna", "secret", 2025, kListTypeAll, pageWorker, environment(shop, lines.sink()));
    const std::string out = lines.take();

    const std::string base = shop.baseUrl() + "/CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=";
    EXPECT_EQ(out.substr(out.find("fetching")),
              "fetching " + base +
                  "0\nOrder Nummer: A-1001\nOrder Nummer: A-1000\n"
                  "Auftrag A-1000 übersprungen: Seite nicht lesbar: Leseprozess abgestürzt (Signal 4)\n"
                  "fetching " +
                  base +
                  "1\nOrder Nummer: A-0998\n01.01.2025 erreicht. Stoppe.\n"
                  "Achtung: 1 Auftrag übersprungen – die CSV-Datei kavri-orders-2026-12-31-alle.csv und ihre "
                  "Tabelle kavri-orders-2026-12-31-alle.xlsx sind unvollständig.\n");

    EXPECT_EQ(test::readFile("kavri-orders-2026-12-31-alle.csv"), expectedRecordsOf({"A-1001", "A-0998"}));

    std::vector<std::string> asked;
    for (const auto& request : shop.requests())
        asked.push_back(request.method + " " + request.target + " " + request.body);
    const std::string detail = "POST /CustomerInfoOrdersDetailTracking.action auftrag_nr=";
    EXPECT_THAT(std::vector(asked.begin() + 3, asked.end()),
                ::testing::ElementsAre("GET /CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=0 ",
                                       detail + "A-1001&order.button.select=Anzeigen",
                                       detail + "A-1000&order.button.select=Anzeigen",
                                       "GET /CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=1 ",
                                       detail + "A-0998&order.button.select=Anzeigen"));
}

TEST_F(OverlappedExport, CountsListPagesThatFailInTransitAndKeepsTheEarlierFile) {
    test::writeFile("kavri-orders-2026-12-31-alle.csv", "this morning's rows\n");
    shop.addAccount("anna", "secret");
    shop.setOrders(smallHistory(), 2);
    shop.on("GET", "/CustomerInfoOrdersTracking.action", [&](const test::ShopRequest& request) {
        if (request.target.ends_with("=0")) return test::ShopAnswer::redirect(302, "gopher://nowhere/");
        return test::ShopAnswer::page(test::orderListPage({smallHistory()[3], smallHistory()[4]}, 1));
    });
    test::CollectedLines lines;
    getdata("anna", "secret", 2025, kListTypeAll, pageWorker, environment(shop, lines.sink()));
    EXPECT_THAT(lines.lines(),
                ::testing::ElementsAre(::testing::StartsWith("Versuche Login"), ::testing::StartsWith("fetching "),
                                       ::testing::StartsWith("fetching "), "Order Nummer: A-0998",
                                       "01.01.2025 erreicht. Stoppe.",
                                       "Die bisherige Datei kavri-orders-2026-12-31-alle.csv bleibt unverändert.",
                                       "Achtung: 1 Seite der Bestellliste übersprungen – die CSV-Datei "
                                       "kavri-orders-2026-12-31-alle-unvollstaendig.csv und ihre Tabelle "
                                       "kavri-orders-2026-12-31-alle-unvollstaendig.xlsx sind unvollständig."));
    EXPECT_EQ(test::readFile("kavri-orders-2026-12-31-alle.csv"), "this morning's rows\n");
    EXPECT_THAT(test::readFile("kavri-orders-2026-12-31-alle-unvollstaendig.csv"),
                ::testing::EndsWith("\nA-0998;01.01.25;40-500;Kette;;;3;3;0;0;0;12,50;37,50\n"));
}

}  // namespace
}  // namespace kavri
