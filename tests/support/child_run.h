// SPDX-License-Identifier: MIT
// The program's run in a child process of its own, so that a signal, a file-size limit or a mount
// touches nothing else. The child is forked at once, before the test starts a shop and its thread,
// and waits for start(); it then starts as the program starts (ProgramStart) and goes on as the
// program goes on after a confirmed window: user "anna", password "secret", mode "alle", from 1970,
// on 31 December 2026, in the working folder.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "page_worker/limits.h"
#include "support/child_process.h"
#include "testshop/test_shop.h"

namespace kavri::test {

class ChildRun {
public:
    // `prepare` runs in the child before the program starts. With `tellMemory`, the child's last
    // line tells how far the run grew its peak memory: "peak memory grew by N KiB".
    explicit ChildRun(const std::function<void()>& prepare = {}, bool tellMemory = false, PageWorkerLimits limits = {});
    // Kills the child where it has not ended.
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // Lets the child run against `shop`.
    void start(const TestShop& shop);
    // Reads the child's output until `text` has come, or a minute has passed.
    void waitFor(const std::string& text) { child_.waitFor(text); }
    // Reads the rest and waits for the end; gives the wait status.
    int finish() { return child_.finish(); }
    [[nodiscard]] pid_t pid() const { return child_.pid(); }
    // Stops reading the child's output, as a terminal that is closed does.
    void closeOutput() { child_.closeOutput(); }

private:
    // The pipe that tells the child where the shop is; made before the child, which reads it.
    struct GoPipe {
        GoPipe();
        int ends[2] = {-1, -1};
    } go_;
    ChildProcess child_;

public:
    std::string& output = child_.output;
};

}  // namespace kavri::test
