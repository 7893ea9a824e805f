// SPDX-License-Identifier: MIT
#include "support/child_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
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

ChildRun::ChildRun(const std::function<void()>& prepare, bool tellMemory, PageWorkerLimits limits) {
    if (pipe(go_) != 0 || pipe(output_) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        close(go_[1]);
        close(output_[0]);
        dup2(output_[1], STDOUT_FILENO);
        runChild(go_[0], prepare, tellMemory, limits);
    }
    close(go_[0]);
    close(output_[1]);
}

ChildRun::~ChildRun() {
    close(go_[1]);
    close(output_[0]);
    if (status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildRun::start(const TestShop& shop) {
    const std::string where = shop.baseUrl() + "\n" + shop.caFile();
    if (write(go_[1], where.data(), where.size()) != static_cast<ssize_t>(where.size())) ADD_FAILURE();
    close(go_[1]);
    go_[1] = -1;
}

void ChildRun::waitFor(const std::string& text) {
    char buffer[256];
    ssize_t n = 0;
    while (output.find(text) == std::string::npos && (n = read(output_[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
}

int ChildRun::finish() {
    waitFor(std::string(1, '\0'));  // never comes: reads to the end
    waitpid(pid_, &status_, 0);
    return status_;
}

void ChildRun::closeOutput() {
    close(output_[0]);
    output_[0] = -1;
}

}  // namespace kavri::test
