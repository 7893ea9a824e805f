// SPDX-License-Identifier: MIT
// The program as a user starts it, directly or through the menu's launcher: its window on Qt's
// offscreen platform, ended by a signal, or no display at all.
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kavri {
namespace {

using SteadyClock = std::chrono::steady_clock;

// One line of /proc/<pid>/status, after its name; empty when there is none.
std::string statusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) return line.substr(name.size() + 1);
    }
    return {};
}

// Whether the process has taken `signal` into its own hands yet: caught by a handler, or held back
// for a signalfd (the mask of its main thread).
bool handles(pid_t pid, int signal) {
    for (const char* field : {"SigCgt", "SigBlk"}) {
        const std::string mask = statusField(pid, field);
        if (!mask.empty() && ((std::stoull(mask, nullptr, 16) >> (signal - 1)) & 1u)) return true;
    }
    return false;
}

// The program's own process among `group` (the page worker's spawner has a process group of its
// own). Found by its name: no other process of the user may look at its executable.
pid_t programIn(pid_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0 || getpgid(pid) != group) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "kavri-orders") return pid;
    }
    return -1;
}

// A process started with its output, and its input, on pipes.
class Started {
public:
    // Runs `path` with HOME set to `home` and `platform` as Qt platform ("" for none and no display
    // at all), in a process group of its own, in the folder `startIn` (the home folder if empty).
    Started(const char* path, const std::filesystem::path& home, const char* platform,
            const std::filesystem::path& startIn = {}) {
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
        setpgid(pid, pid);
        close(toParent[1]);
        close(fromParent[0]);
        output_ = toParent[0];
        input_ = fromParent[1];
    }
    ~Started() {
        close(output_);
        close(input_);
        if (status < 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Reads until `text` has come, the output ends, or a minute has passed.
    void readUntil(const std::string& text = std::string(1, '\0')) {
        const auto deadline = SteadyClock::now() + std::chrono::minutes(1);
        char buffer[256];
        while (output.find(text) == std::string::npos && SteadyClock::now() < deadline) {
            pollfd readable{output_, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            const ssize_t n = read(output_, buffer, sizeof buffer);
            if (n <= 0) return;
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    void type(const std::string& text) const {
        if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE();
    }
    [[nodiscard]] bool running() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
    // Reads the rest and waits for the end.
    void finish() {
        readUntil();
        waitpid(pid, &status, 0);
    }

    pid_t pid = -1;
    std::string output;
    int status = -1;

private:
    int output_ = -1;
    int input_ = -1;
};

// Waits until the program in `started` is at its window and handles `signal`; gives its pid.
pid_t programWithWindow(const Started& started, int signal) {
    const auto deadline = SteadyClock::now() + std::chrono::minutes(1);
    pid_t program = -1;
    while (SteadyClock::now() < deadline && ((program = programIn(started.pid)) <= 0 || !handles(program, signal))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return program;
}

// Whether every thread of the process holds `signal` back, so that none but the program's own
// signal watch can take it.
bool everyThreadHoldsBack(pid_t pid, int signal) {
    bool all = true;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        const pid_t thread = std::atoi(task.path().filename().c_str());
        std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) == 0)
                all = all && ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u);
        }
    }
    return all;
}

TEST(Program, ASignalWhileTheWindowIsOpenEndsItSilently) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        test::TempDir dir;
        Started program(KAVRI_PROGRAM, dir.path(), "offscreen");
        ASSERT_EQ(programWithWindow(program, signal), program.pid);
        for (const int held : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) {
            EXPECT_TRUE(everyThreadHoldsBack(program.pid, held)) << held << " reaches a thread of Qt or GLib";
        }
        kill(program.pid, signal);
        program.finish();
        EXPECT_TRUE(WIFEXITED(program.status)) << signal;
        EXPECT_EQ(WEXITSTATUS(program.status), 0) << signal;
        EXPECT_EQ(program.output, "");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// Started with no capabilities and no way to gain any, as every other process of the user is: it
// may trace a plain process of its own, but not the program, which will hold the password.
TEST(Program, NoOtherProcessOfTheUserCanTraceIt) {
    test::TempDir dir;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t tracer = fork();
    if (tracer == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2] = {};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || syscall(SYS_capset, &header, none) != 0) _exit(2);
        int attached[2] = {-1, -1};
        const pid_t plain = fork();
        if (plain == 0) {
            pause();
            _exit(0);
        }
        attached[0] = ptrace(PTRACE_ATTACH, plain, nullptr, nullptr) == 0 ? 0 : errno;
        kill(plain, SIGKILL);
        waitpid(plain, nullptr, 0);
        {
            Started program(KAVRI_PROGRAM, dir.path(), "offscreen");
            if (programWithWindow(program, SIGTERM) == program.pid) {
                attached[1] = ptrace(PTRACE_ATTACH, program.pid, nullptr, nullptr) == 0 ? 0 : errno;
            }
        }
        _exit(write(report[1], attached, sizeof attached) == sizeof attached ? 0 : 3);
    }
    close(report[1]);
    int attached[2] = {-1, -1};
    const ssize_t got = read(report[0], attached, sizeof attached);
    close(report[0]);
    int status = 0;
    waitpid(tracer, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof attached)) << status;
    if (attached[0] != 0) GTEST_SKIP() << "this machine lets no process trace another: " << std::strerror(attached[0]);
    EXPECT_EQ(attached[1], EPERM);
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
    test::TempDir dir;
    Started program(KAVRI_PROGRAM, dir.path(), "");
    program.finish();
    EXPECT_TRUE(WIFEXITED(program.status));
    EXPECT_EQ(WEXITSTATUS(program.status), 1);
    EXPECT_EQ(program.output, "Kein grafischer Bildschirm gefunden: kavri-orders braucht eine Desktop-Sitzung.\n");
}

TEST(Program, AReaderThatCannotRunStopsItBeforeTheWindow) {
    // The program and its reader laid out as installed, the reader without its execute bits.
    test::TempDir tree;
    const auto program = tree.path() / "bin" / "kavri-orders";
    const auto reader = tree.path() / "libexec" / "kavri-orders" / "kavri-page-reader";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::create_directories(reader.parent_path());
    std::filesystem::copy_file(KAVRI_PROGRAM, program);
    std::filesystem::copy_file(KAVRI_PAGE_READER, reader);
    std::filesystem::permissions(reader, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);

    test::TempDir home;
    Started started(program.c_str(), home.path(), "offscreen");
    started.finish();
    EXPECT_TRUE(WIFEXITED(started.status) && WEXITSTATUS(started.status) == 1) << started.status;
    EXPECT_EQ(started.output, "Das Leseprogramm für die Seiten des Shops lässt sich nicht starten (" + reader.string() +
                                  " lässt sich nicht ausführen: Permission denied): kavri-orders ist unvollständig "
                                  "installiert.\n");
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST(Launcher, KeepsTheLastLinesUntilEnterAndPassesTheStatusOn) {
    test::TempDir home;
    Started launcher(KAVRI_LAUNCHER, home.path(), "", "/");
    const std::string prompt = "Enter schließt dieses Fenster.";
    launcher.readUntil(prompt);
    // A program that failed (or was stopped) wrote no file: its own line is the last word.
    EXPECT_EQ(launcher.output,
              "Kein grafischer Bildschirm gefunden: kavri-orders braucht eine Desktop-Sitzung.\n" + prompt);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(launcher.running());
    launcher.type("\n");
    launcher.finish();
    EXPECT_TRUE(WIFEXITED(launcher.status) && WEXITSTATUS(launcher.status) == 1) << launcher.status;
}

TEST(Launcher, NamesTheTableOnlyWhereTheRunPlacedOne) {
    const std::string prompt = "Enter schließt dieses Fenster.";
    for (const bool placed : {true, false}) {
        test::TempDir home;
        test::writeFile(home.path() / "kavri-orders-2026-12-31-alle.xlsx", "this morning's table");
        setenv("KAVRI_STAND_IN", placed ? "table" : "refused", 1);
        Started launcher(KAVRI_LAUNCHER_WITH_STAND_IN, home.path(), "", "/");
        launcher.readUntil(prompt);
        launcher.type("\n");
        launcher.finish();
        unsetenv("KAVRI_STAND_IN");
        EXPECT_EQ(launcher.output, placed ? "01.01.2025 erreicht. Stoppe.\nFertig. Die Tabelle "
                                            "kavri-orders-2026-12-31-alle.xlsx liegt in " +
                                                home.path().string() + " — " + prompt
                                          : "Login fehlgeschlagen: falsche Anmeldedaten\nDie bisherige Datei "
                                            "kavri-orders-2026-12-31-alle.xlsx bleibt unverändert.\n" +
                                                prompt);
    }
}

TEST(Launcher, RunsTheProgramInTheHomeFolderAndClosesAtOnceWithoutAConfirm) {
    test::TempDir home;
    Started launcher(KAVRI_LAUNCHER, home.path(), "offscreen", "/");
    const pid_t program = programWithWindow(launcher, SIGTERM);
    ASSERT_GT(program, 0);
    // The launcher's folder, which the program inherits: the program's own is its secret.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(launcher.pid) + "/cwd"), home.path());
    kill(program, SIGTERM);
    launcher.finish();  // nothing is typed: a launcher that waited would never end
    EXPECT_EQ(launcher.output, "");
    EXPECT_TRUE(WIFEXITED(launcher.status) && WEXITSTATUS(launcher.status) == 0) << launcher.status;
}

}  // namespace
}  // namespace kavri
