// SPDX-License-Identifier: MIT
#include "shop/page_worker.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "shop/page_protocol.h"
#include "testshop/order_history.h"

namespace kavri {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

const std::string kListPage =
    "<table id=\"order_tracking_info\"><tr><th>Nr</th></tr><tr><td> A-1 </td><td>05.01.25</td><td>x</td></tr>"
    "<tr><td>A-2</td></tr></table>";

struct Process {
    pid_t pid;
    pid_t parent;
    char state;
};

std::vector<Process> processes() {
    std::vector<Process> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state ppid ...; the name may hold spaces and parentheses.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size()) continue;
        Process process{std::atoi(line.c_str()), 0, line[close + 2]};
        process.parent = std::atoi(line.c_str() + close + 4);
        found.push_back(process);
    }
    return found;
}

std::vector<Process> childrenOf(pid_t parent) {
    std::vector<Process> children;
    for (const Process& process : processes()) {
        if (process.parent == parent) children.push_back(process);
    }
    return children;
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// The worker's process: the only child of the only child of this process.
pid_t workerPid() {
    const auto spawners = childrenOf(getpid());
    if (spawners.size() != 1) return -1;
    const auto workers = childrenOf(spawners[0].pid);
    return workers.size() == 1 ? workers[0].pid : -1;
}

std::string procFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(PageWorker, ReadsPagesAsTheReadersDoInProcess) {
    PageWorker worker;
    const std::string detail = test::orderDetailPage(test::makeOrderHistory({{2026, 3, 2}, 1}).front());
    for (const auto& [kind, page] :
         {std::pair{PageKind::OrderList, kListPage}, std::pair{PageKind::OrderDetails, detail}}) {
        const PageReading reading = worker.read(kind, page);
        EXPECT_EQ(reading.refusal, "");
        EXPECT_EQ(reading.cells, readPageCells(kind, page).value());
    }
    EXPECT_THAT(worker.read(PageKind::OrderList, kListPage).cells, ElementsAre("A-1", "05.01.25", "A-2", ""));
}

// A worker that misbehaves on marker pages and reads every other page as usual.
std::optional<std::vector<std::string>> faultyReader(PageKind kind, std::string page) {
    if (page == "hang") {
        for (;;) {
        }
    }
    if (page == "crash") __builtin_trap();
    if (page == "memory") {
        std::vector<std::unique_ptr<char[]>> hog;
        for (;;) {
            hog.emplace_back(new char[1 << 20]);
            std::memset(hog.back().get(), 1, 1 << 20);
        }
    }
    if (page == "lying length") {
        const char header[] = {static_cast<char>(ReplyType::Cells), '\xff', '\xff', '\xff', '\x7f'};
        if (write(1, header, sizeof header) < 0) _exit(1);
        _exit(0);
    }
    if (page == "broken cells") {
        const std::string payload("\x09\0\0\0short", 9);
        const auto header =
            encodeFrameHeader(static_cast<std::uint8_t>(ReplyType::Cells), static_cast<std::uint32_t>(payload.size()));
        if (write(1, header.data(), header.size()) < 0 || write(1, payload.data(), payload.size()) < 0) _exit(1);
        for (;;) pause();  // the answer was given; the export must not wait for more
    }
    if (page == "too much") return std::nullopt;
    return readPageCells(kind, std::move(page));
}

TEST(PageWorker, ARefusedPageCostsOnlyItselfAndLeavesNothingBehind) {
    struct Case {
        const char* page;
        std::string refusal;
    };
    const Case cases[] = {
        {"hang", "Lesen dauerte zu lange (mehr als 1,0 s)"},
        {"crash", "Seite nicht lesbar: Leseprozess abgestürzt (Signal 4)"},
        // AddressSanitizer reports the failed allocation itself and dies on the way.
        {"memory", kAddressSanitizer ? "" : "Seite zu groß: Lesen braucht mehr als 32 MiB Speicher"},
        {"lying length", "Seite nicht lesbar: ungültige Antwort des Leseprozesses"},
        {"broken cells", "Seite nicht lesbar: ungültige Antwort des Leseprozesses"},
        {"too much", "Seite ergibt zu viele Daten (mehr als 65600 Bytes)"},
    };
    const std::size_t descriptorsBefore = openDescriptors();
    {
        PageWorker worker(faultyReader, {std::chrono::milliseconds(1000), std::chrono::milliseconds(0), 32u << 20});
        for (const Case& c : cases) {
            const std::string refusal = worker.read(PageKind::OrderList, c.page).refusal;
            if (c.refusal.empty()) {
                EXPECT_THAT(refusal, StartsWith("Seite nicht lesbar: Leseprozess")) << c.page;
            } else {
                EXPECT_EQ(refusal, c.refusal) << c.page;
            }
            const PageReading next = worker.read(PageKind::OrderList, kListPage);
            EXPECT_EQ(next.refusal, "") << c.page;
            EXPECT_THAT(next.cells, ElementsAre("A-1", "05.01.25", "A-2", "")) << c.page;

            // Exactly one worker, running; the ones before it are reaped.
            const auto spawners = childrenOf(getpid());
            ASSERT_EQ(spawners.size(), 1u);
            const auto workers = childrenOf(spawners[0].pid);
            ASSERT_EQ(workers.size(), 1u) << c.page;
            EXPECT_NE(workers[0].state, 'Z') << c.page;
        }
    }
    EXPECT_TRUE(childrenOf(getpid()).empty());
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST(PageWorker, RefusesRealPagesThatCostTooMuch) {
    const auto repeat = [](const std::string& piece, std::size_t bytes) {
        std::string out;
        while (out.size() < bytes) out += piece;
        return out;
    };
    struct Case {
        const char* name;
        std::string page;
        std::chrono::milliseconds time;
        std::string refusal;  // empty: any refusal of a worker that died
    };
    // Each position table's rows are those of every table nested in it as well.
    const std::string rowsThatMultiply =
        repeat("<table id=\"order_tracking_pos_1\"><tbody><tr>" + repeat("<td>1", 50), 100'000);
    const Case cases[] = {
        {"nesting that takes the tree builder minutes", repeat("<div>", 2'000'000), std::chrono::seconds(1),
         "Lesen dauerte zu lange (mehr als 1,0 s)"},
        {"rows that multiply", rowsThatMultiply, std::chrono::seconds(30), pageOutputRefusal(rowsThatMultiply.size())},
        {"cells beyond the memory limit", "<table>" + repeat("<tr><td>1</td><td>2,50</td></tr>", 8'000'000),
         std::chrono::seconds(30), kAddressSanitizer ? "" : "Seite zu groß: Lesen braucht mehr als 64 MiB Speicher"},
    };
    for (const Case& c : cases) {
        PageWorker worker(readPageCells, {c.time, std::chrono::milliseconds(0), 64u << 20});
        const std::string refusal = worker.read(PageKind::OrderDetails, c.page).refusal;
        if (c.refusal.empty()) {
            EXPECT_THAT(refusal, StartsWith("Seite nicht lesbar: Leseprozess")) << c.name;
        } else {
            EXPECT_EQ(refusal, c.refusal) << c.name;
        }
        EXPECT_THAT(worker.read(PageKind::OrderList, kListPage).cells, ElementsAre("A-1", "05.01.25", "A-2", ""));
    }
}

// Tries what a page must never make the worker do, and tells the outcome as its cells.
std::optional<std::vector<std::string>> probingReader(PageKind, std::string page) {
    if (page == "socket") {
        // The filter ends the worker here; without it, no new descriptor may be made.
        return std::vector<std::string>{socket(AF_INET, SOCK_STREAM, 0) < 0 ? "refused" : "allowed", ""};
    }
    const int fd = open("/etc/hostname", O_RDONLY);
    return std::vector<std::string>{fd < 0 ? std::strerror(errno) : "opened", ""};
}

TEST(PageWorker, IsLockedDownBeforeItReadsAPage) {
    PageWorker worker(probingReader);
    EXPECT_THAT(worker.read(PageKind::OrderList, "open").cells, ElementsAre("Permission denied", ""));

    const pid_t pid = workerPid();
    ASSERT_GT(pid, 0);
    EXPECT_THAT(procFile(pid, "status"), HasSubstr("NoNewPrivs:\t1\n"));
    EXPECT_THAT(procFile(pid, "status"), HasSubstr("Seccomp:\t2\n"));
    std::vector<std::string> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        descriptors.push_back(entry.path().filename());
    }
    std::sort(descriptors.begin(), descriptors.end());
    EXPECT_THAT(descriptors, ElementsAre("0", "1"));
    const std::string limits = procFile(pid, "limits");
    EXPECT_THAT(limits, HasSubstr("Max core file size        0                    0"));
    EXPECT_THAT(limits, HasSubstr("Max open files            0                    0"));

    EXPECT_EQ(worker.read(PageKind::OrderList, "socket").refusal,
              "Seite nicht lesbar: Leseprozess abgestürzt (Signal 31)");
}

TEST(PageWorker, WhereTheKernelRefusesTheFilterItSaysSoOnceAndReadsOn) {
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        // A kernel without seccomp, as far as the worker can tell.
        scmp_filter_ctx noSeccomp = seccomp_init(SCMP_ACT_ALLOW);
        seccomp_rule_add(noSeccomp, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(seccomp), 0);
        seccomp_rule_add(noSeccomp, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP));
        if (seccomp_load(noSeccomp) != 0) _exit(2);
        PageWorker worker(faultyReader);
        const bool read = worker.read(PageKind::OrderList, kListPage).cells.size() == 4 &&
                          !worker.read(PageKind::OrderList, "crash").refusal.empty() &&
                          worker.read(PageKind::OrderList, kListPage).cells.size() == 4;
        _exit(read ? 0 : 1);
    }
    close(output[1]);
    std::string printed;
    char buffer[256];
    ssize_t n;
    while ((n = read(output[0], buffer, sizeof buffer)) > 0) printed.append(buffer, static_cast<std::size_t>(n));
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(printed,
              "Hinweis: Der Kernel lehnt den Systemaufruf-Filter für das Lesen der Seiten ab (Invalid "
              "argument); die übrigen Grenzen gelten.\n");
}

TEST(PageProtocol, DecodesOnlyWholeCellsAndWholeRows) {
    const std::string twoCells = encodeCells({"A-1", ""});
    EXPECT_THAT(decodeCells(twoCells, 2).value(), ElementsAre("A-1", ""));
    EXPECT_THAT(decodeCells("", 10).value(), ElementsAre());

    struct Case {
        const char* name;
        std::string payload;
        std::size_t cellsPerRow;
    };
    const Case malformed[] = {
        {"half a row", twoCells, 10},
        {"a length past the end", std::string("\x05\0\0\0abc", 7), 1},
        {"a length cut short", std::string("\x01\0", 2), 1},
        {"a huge length", std::string("\xff\xff\xff\xff", 4), 1},
        {"no row size", twoCells, 0},
    };
    for (const Case& c : malformed) EXPECT_FALSE(decodeCells(c.payload, c.cellsPerRow).has_value()) << c.name;
}

}  // namespace
}  // namespace kavri
