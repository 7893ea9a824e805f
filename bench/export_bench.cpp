// SPDX-License-Identifier: MIT
// A whole export against the test shop, which runs in a child process so that this process and its
// page worker hold nothing but the export: 20 list pages of 50 orders, one realistic detail page
// each (60 to 85 KB: a heavy head, a mega menu, 24 to 56 positions).
//
// The records go into a folder of the bench's own, as a run writes them: the CSV file alone, or
// with "workbook" the run's output, the CSV file and its table, each put in place at the end.
//
// Usage: export_bench [orders (default 1000)] [delay added by the shop to every answer, ms (default 0)]
//                     [mode: "workbook" writes the table besides the CSV file, to weigh what it
//                      costs (after another mode: a fourth argument "workbook");
//                      "requests-only" makes the same requests but reads no detail page, for
//                      the floor that the shop and the connection set; "nested-tables" exports
//                      orders whose 3.6 MB detail page nests twelve position tables of 3000 empty
//                      rows each, 234 066 records a page, for the memory that such a page costs the
//                      export and its worker (and, with 5 orders and "workbook", a table past the
//                      sheet's rows);
//                      "crafted" exports pages made to take the export's memory to its bound: a list
//                      page whose nested rows multiply (refused), a list page whose rows come near
//                      their limit through a 900 KiB order number, whose detail page is a body just
//                      under the 32 MiB limit, a 15 MiB record from a 15 MiB page with a 7.5 MiB
//                      quantity, and a row that multiplies into a 62 MiB record from a 12.4 MiB page
//                      (refused);
//                      "basis" writes the table, which compares the export with the CSV file of an
//                      export of the day before, made first and untimed (the same orders: every
//                      position is compared, and none changed); "unmatched-basis" makes the same
//                      export first, under the other mode's name, so that nothing is compared:
//                      what "basis" is weighed against]
// With KAVRI_BENCH_KEEP set to a folder, the CSV file and the table are moved there at the end;
// with KAVRI_BENCH_BASIS naming a CSV file, "basis" compares with that file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/crawl_words.h"
#include "common/files.h"
#include "common/heap.h"
#include "export/run_output.h"
#include "shop/login.h"
#include "shop/order_crawl.h"
#include "testshop/order_history.h"
#include "testshop/test_shop.h"

namespace {

using namespace kavri;

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

long long fileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The crawl's report as the bench takes it: the records to `write`, and the lines of what was left
// out on standard output where `shown` (the crafted pages, whose refusals are the point).
class BenchReport final : public CrawlReport {
public:
    BenchReport(std::function<void(const Record&)> write, RunOutput* output, bool shown)
        : write_(std::move(write)), output_(output), shown_(shown) {}
    void listPageAsked(int, std::string_view) override {}
    void orderAsked(const ListedOrder& order) override {
        if (output_ != nullptr) output_->orderListed(order.nr, order.date);
    }
    void record(const Record& record) override { write_(record); }
    void orderRead(const ListedOrder& order) override {
        if (output_ != nullptr) output_->endOrder(order.nr, order.date);
    }
    void pageSkipped(const CrawlPage& page, const std::optional<PageSkip>& reason) override {
        if (shown_ && reason) std::printf("%s\n", skipLine(page, *reason).c_str());
    }
    void sessionEnded(const CrawlPage&) override {}
    void startReached(int64_t) override {}
    void listCutOff(int) override {}

private:
    std::function<void(const Record&)> write_;
    RunOutput* output_;
    bool shown_;
};

// CPU time of this process and of its children that have been reaped.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A detail page with one position row whose ten cells nest in each other: the first holds all ten
// texts of `cellBytes`, the second nine, and so on: 55 times `cellBytes` of rows.
std::string multiplyingRowPage(std::size_t cellBytes) {
    const std::string text(cellBytes, 'x');
    std::string row = "<table id=\"order_tracking_pos_1\"><tbody><tr>";
    for (int cell = 0; cell < 10; ++cell) row += "<td>" + text + "<table><tbody><tr>";
    for (int cell = 0; cell < 10; ++cell) row += "</tr></tbody></table></td>";
    return "<html><body>" + row + "</tr></tbody></table></body></html>";
}

// The shop of the "crafted" mode: list page 0 is refused, page 1 names five orders in range and an
// older one that ends the crawl.
void craftPages(test::TestShop& shop) {
    const std::string longNumber = "C-" + std::string(900 << 10, 'N');
    // Debian's cpp-httplib answers a form over 8 KiB with 413 itself: the long number's own page
    // is an error page, and the largest body goes to the order after the one that follows it, so
    // that it comes while that one's page is still read.
    const std::vector<test::ShopOrder> listed = {{longNumber, "03.01.26", {}}, {"C-1", "03.01.26", {}},
                                                 {"C-2", "02.01.26", {}},      {"C-3", "01.01.26", {}},
                                                 {"C-4", "01.01.26", {}},      {"C-0", "31.12.69", {}}};
    std::string nestedList = "<div id=\"order_tracking_info\">";
    for (int i = 0; i < 20000; ++i) nestedList += "<table><tr><td>" + std::string(40, 'x');
    shop.on("GET", "/CustomerInfoOrdersTracking.action", [=](const test::ShopRequest& request) {
        if (request.target.ends_with("=0")) return test::ShopAnswer::page(nestedList);
        return test::ShopAnswer::page(test::orderListPage(listed, 1));
    });
    const test::ShopArticle plain{"1", "Rad", "rot", "M", 1, 1, 0, 0, 0, "1,00"};
    const std::string largestBody = test::orderDetailPage({"C-2", "02.01.26", {{plain}}}) + "<!--" +
                                    std::string((32 << 20) - (1 << 20), 'c') + "-->";
    const std::string largeRecord = test::orderDetailPage(
        {"C-3", "01.01.26", {{{"1", std::string(15 << 19, 'D'), "", "", 0, 0, 0, 0, 0, "1,00"}}}});
    // The quantity: 7.5 MiB of digits, which the total must parse whole.
    std::string page2 = largeRecord;
    const std::string ordered = "<td class=\"quantity\">0</td>";
    page2.replace(page2.find(ordered), ordered.size(), "<td>" + std::string(15 << 19, '0') + "5</td>");
    const std::string multiplying = multiplyingRowPage(1160 << 10);
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [=](const test::ShopRequest& request) {
        const std::string number = test::decodeForm(request.body)["auftrag_nr"];
        if (number == "C-1") return test::ShopAnswer::page(test::orderDetailPage({number, "03.01.26", {{plain}}}));
        if (number == "C-2") return test::ShopAnswer::page(largestBody);
        if (number == "C-3") return test::ShopAnswer::page(page2);
        return test::ShopAnswer::page(multiplying);
    });
}

// Runs the shop until the parent closes `stop`; tells the parent its address and CA on `ready`,
// and at the end how many requests came over how many connections on `stats`.
[[noreturn]] void serveShop(int orders, int delayMs, const std::string& mode, int ready, int stop, int stats) {
    test::TestShop::Options options;
    options.answerDelay = std::chrono::milliseconds(delayMs);
    test::TestShop shop(options);
    shop.addAccount("bench", "bench");
    test::HistoryOptions history;
    history.newest = {2026, 12, 1};
    history.orders = orders;
    history.minArticles = 24;
    history.maxArticles = 56;
    shop.setOrders(test::makeOrderHistory(history), 50, true);
    if (mode == "crafted") craftPages(shop);
    if (mode == "nested-tables") {
        const std::string nested = test::nestedPositionTablesPage(12, 3000);
        shop.on("POST", "/CustomerInfoOrdersDetailTracking.action",
                [nested](const test::ShopRequest&) { return test::ShopAnswer::page(nested); });
    }
    const std::string info = shop.baseUrl() + "\n" + shop.caFile() + "\n";
    if (write(ready, info.data(), info.size()) < 0) std::_Exit(1);
    close(ready);
    char byte;
    while (read(stop, &byte, 1) > 0) {
    }
    std::set<int> connections;
    const auto requests = shop.requests();
    for (const auto& request : requests) connections.insert(request.remotePort);
    const double overshoot = std::chrono::duration<double>(shop.delayOvershoot()).count();
    const std::string counts =
        std::to_string(requests.size()) + " " + std::to_string(connections.size()) + " " + std::to_string(overshoot);
    if (write(stats, counts.data(), counts.size()) < 0) std::_Exit(1);
    std::_Exit(0);
}

// How an export of the bench goes: the same requests without reading the detail pages, the table
// beside the CSV file, the crafted pages' refusals shown.
struct Export {
    bool requestsOnly = false;
    bool withWorkbook = false;
    bool crafted = false;
};

// One export against the shop into `csvName`, as a run writes it: what became of it, nothing where
// it failed.
std::optional<RunOutcome> exportOnce(const SessionOptions& options, const std::string& csvName, const Export& how) {
    // Made after the shop's fork, so that the shop holds none of its descriptors.
    PageWorker worker(how.requestsOnly ? KAVRI_LIST_ONLY_READER : KAVRI_PAGE_READER);
    Session client(options);
    // Without the table, the CSV file alone, as a run wrote it before there was one.
    std::optional<ExportFile> csvFile;
    std::optional<CsvWriter> csv;
    std::optional<RunOutput> output;
    if (how.withWorkbook) {
        output.emplace(csvName, "Alle bestellte Artikel",
                       TableOptions{.sheet = {}, .summary = {}, .markOpenPositions = true, .changes = {}});
    } else {
        csvFile.emplace(csvName, 0666);
        csv.emplace(csvFile->fd());
    }
    const auto write = [&](const Record& record) {
        if (output) output->write(record);
        if (csv) csv->write(record);
    };
    if (login(client, "bench", "bench")) return std::nullopt;
    BenchReport report(write, output ? &*output : nullptr, how.crafted);
    OrderCrawl(client, worker, report, {1970, false}).fetchOrders();
    if (!output) {
        csv->flush();
        if (csv->error() || csvFile->sync() || csvFile->placeAt(csvName, 0644, true)) return std::nullopt;
        return RunOutcome{};
    }
    output->close({.loggedIn = true, .listGaps = false, .listTailCut = false});
    output->waitForTurn();
    return output->place(RunEnd::Complete);
}

}  // namespace

int main(int argc, char** argv) {
    const int orders = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 0;
    const std::string mode = argc > 3 ? argv[3] : "";
    const bool requestsOnly = mode == "requests-only";
    const bool basis = mode == "basis" || mode == "unmatched-basis";
    const bool withWorkbook = basis || (argc > 4 ? argv[4] : mode) == std::string("workbook");
    // As the program sets it (main.cpp).
    keepHeapSlack();

    int ready[2];
    int stop[2];
    int stats[2];
    if (pipe(ready) != 0 || pipe(stop) != 0 || pipe(stats) != 0) return 1;
    const pid_t shop = fork();
    if (shop == 0) {
        close(ready[0]);
        close(stop[1]);
        close(stats[0]);
        serveShop(orders, delayMs, mode, ready[1], stop[0], stats[1]);
    }
    close(ready[1]);
    close(stop[0]);
    close(stats[1]);
    std::string info;
    char buffer[512];
    ssize_t n;
    while ((n = read(ready[0], buffer, sizeof buffer)) > 0) info.append(buffer, static_cast<std::size_t>(n));
    const std::size_t newline = info.find('\n');
    SessionOptions options;
    options.baseUrl = info.substr(0, newline);
    options.extraCaPem =
        readWholeFile(info.substr(newline + 1, info.find('\n', newline + 1) - newline - 1)).value_or("");

    // The files go where a run puts them, into a folder of their own.
    std::string folder = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    folder += "/kavri-export-bench-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return 1;
    const std::string csvName = folder + "/kavri-orders-2026-12-31-alle.csv";
    // With "basis", the day before's export first, untimed: the CSV file the run compares with.
    const std::string basisName =
        folder + (mode == "basis" ? "/kavri-orders-2026-12-30-alle.csv" : "/kavri-orders-2026-12-30-offen.csv");
    // Or the file that KAVRI_BENCH_BASIS names (the changes' picture compares with an edited export).
    const char* givenBasis = std::getenv("KAVRI_BENCH_BASIS");
    if (basis && givenBasis != nullptr) {
        std::error_code copyError;
        if (!std::filesystem::copy_file(givenBasis, basisName, copyError)) return 1;
    } else if (basis &&
               !exportOnce(options, basisName, {.requestsOnly = false, .withWorkbook = false, .crafted = false})) {
        return 1;
    }

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds(RUSAGE_SELF);
    const double workerCpuStart = cpuSeconds(RUSAGE_CHILDREN);
    const std::optional<RunOutcome> outcome = exportOnce(
        options, csvName, {.requestsOnly = requestsOnly, .withWorkbook = withWorkbook, .crafted = mode == "crafted"});
    if (!outcome) return 1;
    // The page worker has been reaped; the shop has not.
    const double exportCpu = cpuSeconds(RUSAGE_SELF) - cpuStart;
    const double workerCpu = cpuSeconds(RUSAGE_CHILDREN) - workerCpuStart;
    const double cpu = exportCpu + workerCpu;
    rusage workers{};
    getrusage(RUSAGE_CHILDREN, &workers);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    close(stop[1]);
    std::string counts;
    while ((n = read(stats[0], buffer, sizeof buffer)) > 0) counts.append(buffer, static_cast<std::size_t>(n));
    waitpid(shop, nullptr, 0);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const int requests = 3 + kOrderListPages + orders;  // login, its redirect, session check, lists, details
    const double floor = requests * delayMs / 1000.0;
    std::printf("orders %d, requests %d, shop delay %d ms\n", orders, requests, delayMs);
    int seen = 0;
    int connections = 0;
    double overshoot = 0;
    std::sscanf(counts.c_str(), "%d %d %lf", &seen, &connections, &overshoot);
    std::printf("the shop saw %d requests over %d connection(s); its delays overshot by %.3f s in all\n", seen,
                connections, overshoot);
    std::printf("cpu %.3f s = %.3f ms per order (export %.3f s, page worker %.3f s)\n", cpu, cpu * 1000.0 / orders,
                exportCpu, workerCpu);
    std::printf("wall %.3f s; floor (requests x delay) %.3f s; wall / floor %.3f\n", wall, floor,
                floor > 0 ? wall / floor : 0.0);
    std::printf(
        "wall - floor - overshoot = %.3f s: the export's work that the waits do not hide, the shop's own, "
        "the loopback\n",
        wall - floor - overshoot);
    std::printf("peak resident memory %.1f MB, page worker %.1f MB; the export's page faults %ld\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0, static_cast<double>(workers.ru_maxrss) / 1024.0,
                usage.ru_minflt);
    std::printf("the CSV file %lld bytes", static_cast<long long>(fileSize(csvName)));
    if (withWorkbook) {
        std::printf(", the table %lld bytes%s%s; records only in the CSV file: %zu; orders not in its orders: %zu",
                    static_cast<long long>(fileSize(outcome->placing.tablePlacedAs)),
                    outcome->table.error ? ", not written: " : "",
                    outcome->table.error ? outcome->table.error.code().message().c_str() : "", outcome->table.leftOut,
                    outcome->table.ordersLeftOut);
        if (outcome->table.changes.compared) {
            std::printf("; changes since the day before: %zu rows", outcome->table.changes.rows);
        }
    }
    std::printf("\n");
    // KAVRI_BENCH_KEEP names a folder that keeps the pair (the chart's picture is made from it).
    const char* keep = std::getenv("KAVRI_BENCH_KEEP");
    for (const std::string& name : {csvName, workbookFileName(csvName)}) {
        if (keep == nullptr ||
            std::rename(name.c_str(), (std::string(keep) + name.substr(name.rfind('/'))).c_str()) != 0) {
            unlink(name.c_str());
        }
    }
    unlink(basisName.c_str());
    rmdir(folder.c_str());
    return 0;
}
