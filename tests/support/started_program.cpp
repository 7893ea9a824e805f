// SPDX-License-Identifier: MIT
#include "support/started_program.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace kavri::test {

// Forks a child whose standard input and output are pipes to the test, in a process group of its
// own so that one signal reaches it and the children it leaves in that group. The test types into
// one pipe and gathers the other in output; finish drains that output, then collects the exit
// status. A status still below zero tells the destructor that finish has not done so, and it kills
// the group.
StartedProgram::StartedProgram(const char* path, const std::filesystem::path& home, const char* platform,
                               const std::filesystem::path& startIn) {
    int toParent[2];
    int fromParent[2];
    if (pipe(toParent) != 0 || pipe(fromParent) != 0) throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(toParent[1], STDOUT_FILENO);
        dup2(fromParent[0], STDIN_FILENO);
        close(toParent[0]);
        close(fromParent[1]);
        if (chdir((startIn.empty() ? home : startIn).c_str()) != 0) _exit(127);
        setenv("HOME", home.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (*platform != '\0') {
            setenv("QT_QPA_PLATFORM", platform, 1);
        } else {
            unsetenv("QT_QPA_PLATFORM");
        }
        execl(path, path, nullptr);
        _exit(127);
    }
    // Set on both sides of the fork, so that the group exists whichever process runs first.
    setpgid(pid, pid);
    // While the parent held this write end, read would not report the end of the output.
    close(toParent[1]);
    close(fromParent[0]);
    output_ = toParent[0];
    input_ = fromParent[1];
}

StartedProgram::~StartedProgram() {
    close(output_);
    close(input_);
    if (status < 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

void StartedProgram::readUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    char buffer[256];
    while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{output_, POLLIN, 0};
        // Waiting 100 ms at a time keeps the deadline checked while the program is silent.
        if (poll(&readable, 1, 100) <= 0) continue;
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) return;
        output.append(buffer, static_cast<std::size_t>(n));
    }
}

void StartedProgram::type(const std::string& text) const {
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE();
}

bool StartedProgram::running() const { return waitpid(pid, nullptr, WNOHANG) == 0; }

void StartedProgram::finish() {
    // Drained first, because a program blocked on a full pipe would not end.
    readUntil();
    // A minute at most, as every wait of the tests.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // The wait after the kill stores a status, so the destructor does not kill again.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        usleep(1000);
    }
}

}  // namespace kavri::test
