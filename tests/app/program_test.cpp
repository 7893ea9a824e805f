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

#include "support/child_process.h"
#include "support/proc_reading.h"
#include "support/started_program.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

using test::StartedProgram;

using SteadyClock = std::chrono::steady_clock;

// Whether the process has taken `signal` into its own hands yet: caught by a handler, or held back
// for a signalfd (the mask of its main thread).
bool handles(pid_t pid, int signal) {
    return test::inSignalMask(pid, "SigCgt", signal) || test::inSignalMask(pid, "SigBlk", signal);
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

// Waits until the program in `started` is at its window and handles `signal`; gives its pid.
pid_t programWithWindow(const StartedProgram& started, int signal) {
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
    for (const pid_t thread : test::threadsOf(pid)) {
        if (!test::inSignalMask(pid, "SigBlk", signal, thread)) return false;
    }
    return true;
}

TEST(Program, ASignalWhileTheWindowIsOpenEndsItSilently) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        test::TempDir dir;
        StartedProgram program(KAVRI_PROGRAM, dir.path(), "offscreen");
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
    test::ChildProcess tracer([&] {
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
            StartedProgram program(KAVRI_PROGRAM, dir.path(), "offscreen");
            if (programWithWindow(program, SIGTERM) == program.pid) {
                attached[1] = ptrace(PTRACE_ATTACH, program.pid, nullptr, nullptr) == 0 ? 0 : errno;
            }
        }
        std::printf("%d %d", attached[0], attached[1]);
    });
    const int status = tracer.finish();
    int attached[2] = {-1, -1};
    ASSERT_TRUE(test::endedWell(status)) << status;
    ASSERT_EQ(std::sscanf(tracer.output.c_str(), "%d %d", &attached[0], &attached[1]), 2) << tracer.output;
    if (attached[0] != 0) GTEST_SKIP() << "this machine lets no process trace another: " << std::strerror(attached[0]);
    EXPECT_EQ(attached[1], EPERM);
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
    test::TempDir dir;
    StartedProgram program(KAVRI_PROGRAM, dir.path(), "");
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
    StartedProgram started(program.c_str(), home.path(), "offscreen");
    started.finish();
    EXPECT_TRUE(WIFEXITED(started.status) && WEXITSTATUS(started.status) == 1) << started.status;
    EXPECT_EQ(started.output, "Das Leseprogramm für die Seiten des Shops lässt sich nicht starten (" + reader.string() +
                                  " lässt sich nicht ausführen: Permission denied): kavri-orders ist unvollständig "
                                  "installiert.\n");
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST(Launcher, KeepsTheLastLinesUntilEnterAndPassesTheStatusOn) {
    test::TempDir home;
    StartedProgram launcher(KAVRI_LAUNCHER, home.path(), "", "/");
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

TEST(Launcher, SaysFinishedOnlyWhereTheRunItselfSaysItPlacedItsTable) {
    // A new table in the folder is no sign: a refused run places a header-only one on a day without
    // a file, and another run may place one at the same moment.
    const std::string prompt = "Enter schließt dieses Fenster.";
    struct Case {
        const char* run;
        bool earlierTable;
        std::string output;
    };
    const Case cases[] = {
        {"complete", true,
         "01.01.2025 erreicht. Stoppe.\nFertig. Die Tabelle kavri-orders-2026-12-31-alle.xlsx liegt in "},
        {"refused-on-a-day-without-a-file", false, "Login fehlgeschlagen: falsche Anmeldedaten\n"},
        {"refused-beside-another-run", true,
         "Login fehlgeschlagen: falsche Anmeldedaten\nDie bisherige Datei kavri-orders-2026-12-31-alle.xlsx bleibt "
         "unverändert.\n"},
    };
    for (const Case& c : cases) {
        test::TempDir home;
        if (c.earlierTable) test::writeFile(home.path() / "kavri-orders-2026-12-31-alle.xlsx", "this morning's table");
        setenv("KAVRI_STAND_IN", c.run, 1);
        StartedProgram launcher(KAVRI_LAUNCHER_WITH_STAND_IN, home.path(), "", "/");
        launcher.readUntil(prompt);
        launcher.type("\n");
        launcher.finish();
        unsetenv("KAVRI_STAND_IN");
        const std::string finished = c.output.ends_with("liegt in ") ? home.path().string() + " — " : "";
        EXPECT_EQ(launcher.output, c.output + finished + prompt) << c.run;
        EXPECT_TRUE(WIFEXITED(launcher.status) && WEXITSTATUS(launcher.status) == 0) << c.run;
    }
}

TEST(Launcher, RunsTheProgramInTheHomeFolderAndClosesAtOnceWithoutAConfirm) {
    test::TempDir home;
    StartedProgram launcher(KAVRI_LAUNCHER, home.path(), "offscreen", "/");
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
