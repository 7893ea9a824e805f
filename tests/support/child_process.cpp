// SPDX-License-Identifier: MIT
#include "support/child_process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace kavri::test {

// Forks a child whose standard output goes into a pipe. waitFor() gathers that output, and
// finish() reads the rest, then reaps the child and keeps its status, which tells the destructor
// whether anything is left to kill.
ChildProcess::ChildProcess(const std::function<void()>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    // Text still buffered would be copied by the fork and come out of the child as well.
    std::fflush(stdout);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[1]);
        body();
        std::fflush(stdout);
        // Skips the exit handlers inherited from the test program.
        _exit(0);
    }
    // While the parent held a write end, reading would never reach the end.
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
    closeOutput();
    if (status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::waitFor(const std::string& text, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    char buffer[512];
    // Searches everything read so far, so text split over two reads is found.
    while (output.find(text) == std::string::npos && output_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{output_, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    return output.find(text) != std::string::npos;
}

int ChildProcess::finish(std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    waitFor(std::string(1, '\0'), deadline);  // never comes: reads to the end
    while (waitpid(pid_, &status_, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            // The status then tells of the signal, so endedWell() is false.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            break;
        }
        usleep(1000);
    }
    return status_;
}

void ChildProcess::closeOutput() {
    if (output_ >= 0) close(output_);
    output_ = -1;
}

bool endedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace kavri::test
