// SPDX-License-Identifier: MIT
#include "support/child_run.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "app/export_run.h"
#include "app/program_start.h"
#include "common/files.h"
#include "common/list_type.h"

namespace kavri::test {

namespace {

// Runs the program's export in a forked child that first waits on a pipe. start() writes the
// shop's address and CA path and closes the pipe, which releases the child; it then builds its
// options, runs the export and can report the growth of its peak memory.
long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: waits for the shop's address and CA, then runs the program after its window.
[[noreturn]] void runChild(int go, const std::function<void()>& prepare, bool tellMemory, PageWorkerLimits limits) {
    std::string shop;
    char c;
    while (read(go, &c, 1) == 1) shop += c;
    SessionOptions options;
    options.baseUrl = shop.substr(0, shop.find('\n'));
    options.extraCaPem = readWholeFile(shop.substr(shop.find('\n') + 1)).value_or("");
    if (prepare) prepare();
    ProgramStart program(KAVRI_PAGE_READER, limits);
    // The peak never falls, so the difference is what the export added on top of the start.
    const long peakBefore = peakMemoryKiB();
    exportAfterWindow({"anna", "secret", std::string(kListTypeAll), 1970, true}, program.pageWorker(),
                      program.signalWatch(), {options, [] {
                                                  return Date{2026, 12, 31};
                                              }});
    if (tellMemory) std::printf("peak memory grew by %ld KiB\n", peakMemoryKiB() - peakBefore);
    std::fflush(stdout);
    _exit(0);
}

}  // namespace

ChildRun::GoPipe::GoPipe() {
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
}

ChildRun::ChildRun(const std::function<void()>& prepare, bool tellMemory, PageWorkerLimits limits)
    : child_([&] {
          // The child's inherited write end must go, or its own read would never see the end of
          // the pipe.
          close(go_.ends[1]);
          runChild(go_.ends[0], prepare, tellMemory, limits);
      }) {
    close(go_.ends[0]);
}

ChildRun::~ChildRun() {
    if (go_.ends[1] >= 0) close(go_.ends[1]);
}

void ChildRun::start(const TestShop& shop) {
    const std::string where = shop.baseUrl() + "\n" + shop.caFile();
    if (write(go_.ends[1], where.data(), where.size()) != static_cast<ssize_t>(where.size())) ADD_FAILURE();
    // Closing is the signal to go, so start() works once; the -1 keeps the destructor from closing
    // the descriptor again.
    close(go_.ends[1]);
    go_.ends[1] = -1;
}

}  // namespace kavri::test
