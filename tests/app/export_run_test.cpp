// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "common/list_type.h"
#include "export/csv_file.h"
#include "support/collected_lines.h"
#include "support/temp_dir.h"
#include "testshop/order_history.h"
#include "testshop/test_shop.h"

namespace kavri {
namespace {

// Runs are pinned to New Year's Eve: the file's name, and nothing else, comes from the date.
constexpr Date kNewYearsEve{2026, 12, 31};

const std::string kHeaderLine =
    "Auftrags-Nr;Datum;Art-Nr;Bezeichnung;Farbe;Groesse;AU Menge;Offen;Geliefert;Fakturiert;Storniert;"
    "EK-Preis;Gesamtwert\n";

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

    PageWorker pageWorker;  // forked before the shop starts its thread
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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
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

TEST_F(ExportRun, ExportsTheOrderHistoryByteForByteInBothModes) {
    shop.setOrders(smallHistory(), 2);
    for (const std::string_view mode : {kListTypeAll, kListTypeOpen}) {
        const std::string out = run("anna", "secret", mode);
        EXPECT_EQ(test::readFile("kavri-orders-2026-12-31-" + std::string(mode) + ".csv"), expectedFile(mode)) << mode;
        const std::string base = shop.baseUrl() + "/CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=";
        EXPECT_EQ(out.substr(out.find("fetching")), "fetching " + base +
                                                        "0\nOrder Nummer: A-1001\n"
                                                        "Order Nummer: A-1000\nfetching " +
                                                        base +
                                                        "1\n"
                                                        "Order Nummer: A-0998\n01.01.2025 erreicht. Stoppe.\n");
    }
}

// getdata in a child process of its own, so that a signal or a file size limit touches nothing else.
// The child is forked at once, before the test starts a shop and its thread, and waits for start().
class ExportInChild {
public:
    explicit ExportInChild(const std::function<void()>& prepare = {}) {
        if (pipe(go_) != 0 || pipe(output_) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(go_[1]);
            close(output_[0]);
            dup2(output_[1], STDOUT_FILENO);
            std::string shop;
            char c;
            while (read(go_[0], &c, 1) == 1) shop += c;
            SessionOptions options;
            options.baseUrl = shop.substr(0, shop.find('\n'));
            options.caFile = shop.substr(shop.find('\n') + 1);
            if (prepare) prepare();
            PageWorker worker;
            getdata("anna", "secret", 1970, kListTypeAll, worker, {options, [] { return kNewYearsEve; }});
            _exit(0);
        }
        close(go_[0]);
        close(output_[1]);
    }
    ~ExportInChild() {
        close(go_[1]);
        close(output_[0]);
        if (status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void start(const test::TestShop& shop) {
        const std::string where = shop.baseUrl() + "\n" + shop.caFile();
        if (write(go_[1], where.data(), where.size()) != static_cast<ssize_t>(where.size())) ADD_FAILURE();
        close(go_[1]);
        go_[1] = -1;
    }
    // Reads the child's output until `text` has come.
    void waitFor(const std::string& text) {
        char buffer[256];
        ssize_t n = 0;
        while (output.find(text) == std::string::npos && (n = read(output_[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Reads the rest and waits for the end; gives the wait status.
    int finish() {
        waitFor(std::string(1, '\0'));  // never comes: reads to the end
        waitpid(pid_, &status_, 0);
        return status_;
    }
    [[nodiscard]] pid_t pid() const { return pid_; }

    std::string output;

private:
    pid_t pid_ = -1;
    int go_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    int status_ = -1;
};

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ExportThatFails : public ::testing::Test {
protected:
    void startShop(ExportInChild& child, test::TestShop& shop) {
        shop.addAccount("anna", "secret");
        test::HistoryOptions history;
        history.newest = {2026, 12, 1};
        shop.setOrders(test::makeOrderHistory(history), 20);
        child.start(shop);
    }

    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};
    const std::string name = "kavri-orders-2026-12-31-alle.csv";
};

TEST_F(ExportThatFails, AnInterruptedRunRemovesItsFileAndEndsByTheSignal) {
    for (const int signal : {SIGINT, SIGTERM}) {
        test::writeFile(name, "this morning's rows\n");
        ExportInChild child;
        test::TestShop shop;
        shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [](const test::ShopRequest&) {
            test::ShopAnswer stalled = test::ShopAnswer::page("");
            stalled.delay = std::chrono::minutes(1);
            return stalled;
        });
        startShop(child, shop);
        child.waitFor("fetching ");  // the file is being written, the shop stalls
        kill(child.pid(), signal);
        const int status = child.finish();

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_THAT(child.output, ::testing::EndsWith("\nExport abgebrochen: Die angefangene CSV-Datei wurde gelöscht; "
                                                      "eine bisherige " +
                                                      name + " bleibt unverändert.\n"));
        EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name));
        EXPECT_EQ(test::readFile(name), "this morning's rows\n");
    }
}

TEST_F(ExportThatFails, AWriteErrorIsNamedAndNeverReplacesAnEarlierFile) {
    // A file system with room for 2048 bytes, as far as this run can tell.
    const auto smallDisk = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2048, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    for (const bool earlier : {true, false}) {
        std::filesystem::remove(name);
        if (earlier) test::writeFile(name, "this morning's rows\n");
        ExportInChild child(smallDisk);
        test::TestShop shop;
        startShop(child, shop);
        const int status = child.finish();

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string line = "Fehler beim Schreiben der CSV-Datei: File too large; ";
        if (earlier) {
            EXPECT_THAT(child.output, ::testing::EndsWith(line +
                                                          "die neue Datei ist unvollständig und wurde verworfen.\n"
                                                          "Die bisherige Datei " +
                                                          name + " bleibt unverändert.\n"));
            EXPECT_EQ(test::readFile(name), "this morning's rows\n");
        } else {
            EXPECT_THAT(child.output, ::testing::EndsWith(line + name + " ist unvollständig.\n"));
            EXPECT_EQ(test::readFile(name).size(), 2048u);
        }
        EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre(name));
    }
}

// A worker that cannot read the detail page of order A-1000, and a shop that takes 5 ms for every
// answer, so that the next page is on its way while the worker reads.
std::optional<std::vector<std::string>> crashingOnA1000(PageKind kind, std::string page) {
    if (kind == PageKind::OrderDetails && page.find("<h1>Auftrag A-1000</h1>") != std::string::npos) __builtin_trap();
    return readPageCells(kind, std::move(page));
}

test::TestShop::Options slowShop() {
    test::TestShop::Options options;
    options.answerDelay = std::chrono::milliseconds(5);
    return options;
}

class OverlappedExport : public ::testing::Test {
protected:
    PageWorker pageWorker{crashingOnA1000};
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};
    test::TestShop shop{slowShop()};
};

TEST_F(OverlappedExport, KeepsRequestsLinesAndRecordsInOrder) {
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
                  base + "1\nOrder Nummer: A-0998\n01.01.2025 erreicht. Stoppe.\n");

    std::string expected;
    std::istringstream rows(expectedFile(kListTypeAll));
    for (std::string row; std::getline(rows, row);) {
        if (!row.starts_with("A-1000;")) expected += row + "\n";
    }
    EXPECT_EQ(test::readFile("kavri-orders-2026-12-31-alle.csv"), expected);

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

}  // namespace
}  // namespace kavri
