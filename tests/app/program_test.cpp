// SPDX-License-Identifier: MIT
// The program as a user starts it: its window on Qt's offscreen platform, ended by a signal.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kavri {
namespace {

struct Finished {
    int status = -1;
    std::string output;
};

// Whether the process catches `signal` yet, from the SigCgt mask in /proc.
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    }
    return false;
}

// Starts the program in `dir` with `platform` as Qt platform ("" for none and no display), sends
// `signal` once it is caught (0: none), and waits for the end.
Finished runProgram(const std::filesystem::path& dir, const char* platform, int signal) {
    int output[2];
    if (pipe(output) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (*platform != '\0') {
            setenv("QT_QPA_PLATFORM", platform, 1);
        } else {
            unsetenv("QT_QPA_PLATFORM");
        }
        execl(KAVRI_PROGRAM, KAVRI_PROGRAM, nullptr);
        _exit(127);
    }
    close(output[1]);
    if (signal != 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!catches(pid, signal) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, signal);
    }
    Finished finished;
    char buffer[256];
    ssize_t n;
    while ((n = read(output[0], buffer, sizeof buffer)) > 0) finished.output.append(buffer, static_cast<std::size_t>(n));
    close(output[0]);
    waitpid(pid, &finished.status, 0);
    return finished;
}

TEST(Program, ASignalWhileTheWindowIsOpenEndsItSilently) {
    for (const int signal : {SIGTERM, SIGINT}) {
        test::TempDir dir;
        const Finished finished = runProgram(dir.path(), "offscreen", signal);
        EXPECT_TRUE(WIFEXITED(finished.status)) << signal;
        EXPECT_EQ(WEXITSTATUS(finished.status), 0) << signal;
        EXPECT_EQ(finished.output, "");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
    test::TempDir dir;
    const Finished finished = runProgram(dir.path(), "", 0);
    EXPECT_TRUE(WIFEXITED(finished.status));
    EXPECT_EQ(WEXITSTATUS(finished.status), 1);
    EXPECT_EQ(finished.output, "Kein grafischer Bildschirm gefunden: kavri-orders braucht eine Desktop-Sitzung.\n");
}

}  // namespace
}  // namespace kavri
