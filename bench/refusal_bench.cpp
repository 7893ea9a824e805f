// SPDX-License-Identifier: MIT
// Pages made to defeat an HTML5 tree builder or the readers, each handed to a fresh page worker in
// a child process of its own: how long until the page is refused (or read), why, and the peak
// memory of the worker. The export's own memory stays what it was: the page and a bounded answer.
//
// Usage: refusal_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/crawl_words.h"
#include "page_worker/page_worker.h"
#include "rows/page_rows.h"

namespace {

using namespace kavri;

// Only whole pieces go in, so the result is at most `bytes` long and can fall short by up to one
// piece less a byte. A `piece` longer than `bytes` gives an empty string; an empty `piece` would
// never end the loop.
std::string repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    while (out.size() + piece.size() <= bytes) out += piece;
    return out;
}

// `name` is only a pointer: it must name a string literal, as the table below does, and is printed
// as the row's label.
struct Hostile {
    const char* name;
    PageKind kind;
    std::string page;
};

std::vector<Hostile> hostilePages() {
    constexpr std::size_t kTwoMB = 2'000'000;
    std::string attributes = "<div";
    // The counter makes each attribute name new. A parser drops a repeated name from the tag, so
    // equal names would not pile up.
    for (int i = 0; attributes.size() < kTwoMB; ++i) attributes += " a" + std::to_string(i) + "=1";
    // A piece is five bytes, so 50 bytes give exactly ten cells.
    const std::string tenCells = repeat("<td>1", 10 * 5);
    return {
        {"nested div", PageKind::OrderDetails, repeat("<div>", kTwoMB)},
        {"nested unclosed b", PageKind::OrderDetails, repeat("<b>", kTwoMB)},
        {"open formatting elements, reconstructed for each cell", PageKind::OrderDetails,
         repeat("<a><b><i><u><s>", 40'000) + "<table>" + repeat("<tr><td>x", kTwoMB - 200'000)},
        {"one tag with many attributes", PageKind::OrderDetails, attributes + ">"},
        {"nested position tables: rows multiply", PageKind::OrderDetails,
         repeat("<table id=\"order_tracking_pos_1\"><tbody><tr>" + tenCells, kTwoMB)},
        {"nested list tables: cells hold the rows below", PageKind::OrderList,
         "<div id=\"order_tracking_info\">" + repeat("<table><tr><td>" + std::string(40, 'x'), kTwoMB)},
        {"50 MB of table cells", PageKind::OrderDetails,
         "<table>" + repeat("<tr><td>1</td><td>2,50</td></tr>", 50'000'000)},
        {"2 MB of bytes that are not UTF-8", PageKind::OrderDetails, "<table><tr><td>" + std::string(kTwoMB, '\xff')},
    };
}

// It crosses the pipe as raw bytes, so it must stay trivially copyable: a std::string here would
// hand the parent a pointer into the child's memory.
struct Outcome {
    double seconds;
    long peakKiB;
    char refusal[200];
};

// A child for each page, because the peak that getrusage gives is the highest of all children
// reaped so far: in one process a large page would hide the peaks of those after it.
Outcome readInChild(const Hostile& hostile) {
    int result[2];
    if (pipe(result) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        Outcome outcome{};
        {
            // The inner block destroys the worker before the usage is asked for, since
            // RUSAGE_CHILDREN counts only children that have been waited for.
            PageWorker worker(KAVRI_PAGE_READER);
            const auto start = std::chrono::steady_clock::now();
            const WorkerReply reply = worker.read(static_cast<std::uint8_t>(hostile.kind), hostile.page,
                                                  pageOutputLimit(PageKind::OrderDetails, hostile.page.size()));
            outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // A longer text is cut to 199 characters and a terminating null.
            std::snprintf(outcome.refusal, sizeof outcome.refusal, "%s",
                          reply.refusal()
                              ? refusalText(*reply.refusal()).c_str()
                              : ("read: " + std::to_string(reply.payload().size()) + " bytes of rows").c_str());
        }
        rusage workers{};
        getrusage(RUSAGE_CHILDREN, &workers);  // the spawner and its workers, all reaped by now
        outcome.peakKiB = workers.ru_maxrss;
        if (write(result[1], &outcome, sizeof outcome) != sizeof outcome) _exit(1);
        // Not exit(): that would flush the child's copy of the parent's unprinted output, and the
        // table's lines would appear twice in a redirected run.
        _exit(0);
    }
    // With the parent's write end open, the read below would wait forever for a child that died
    // without an answer; closed, it returns 0 and the row says "no result".
    close(result[1]);
    Outcome outcome{};
    if (read(result[0], &outcome, sizeof outcome) != sizeof outcome) std::snprintf(outcome.refusal, 200, "no result");
    close(result[0]);
    waitpid(child, nullptr, 0);
    return outcome;
}

}  // namespace

int main() {
    const PageWorkerLimits limits;
    std::printf("CPU time %lld ms + %lld ms per MiB, memory %zu MiB\n\n",
                static_cast<long long>(limits.cpuTime.count()), static_cast<long long>(limits.cpuTimePerMiB.count()),
                limits.memoryBytes >> 20);
    std::printf("%-55s %8s %9s %10s  %s\n", "page", "MB", "seconds", "peak MB", "outcome");
    for (const Hostile& hostile : hostilePages()) {
        // One page at a time, so that no two readings compete for the processor while they are
        // timed.
        const Outcome outcome = readInChild(hostile);
        std::printf("%-55s %8.1f %9.3f %10.1f  %s\n", hostile.name, static_cast<double>(hostile.page.size()) / 1e6,
                    outcome.seconds, static_cast<double>(outcome.peakKiB) / 1024.0, outcome.refusal);
    }
    return 0;
}
