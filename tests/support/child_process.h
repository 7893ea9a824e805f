// SPDX-License-Identifier: MIT
// A piece of a test run in a child process of its own, so that a signal, a limit or a kill touches
// nothing else; its standard output comes to the test on a pipe, and every wait has a deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace kavri::test {

class ChildProcess {
public:
    // Forks at once and runs `body` in the child, which then ends with status 0.
    explicit ChildProcess(const std::function<void()>& body);
    // Kills the child where it has not ended.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads the child's output until `text` has come, the output ends or `deadline` has passed;
    // gives whether it came.
    bool waitFor(const std::string& text, std::chrono::seconds deadline = std::chrono::seconds(60));
    // Reads the rest and waits for the end, for at most `deadline`, after which the child is
    // killed; gives the wait status.
    int finish(std::chrono::seconds deadline = std::chrono::seconds(60));
    [[nodiscard]] pid_t pid() const { return pid_; }
    // Stops reading the child's output, as a terminal that is closed does.
    void closeOutput();

    std::string output;

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int status_ = -1;
};

// The wait status of a child that ended with status 0.
[[nodiscard]] bool endedWell(int status);

}  // namespace kavri::test
