// SPDX-License-Identifier: MIT
// Every way the user ends the program by a signal, in one place: Ctrl+C (SIGINT), Ctrl+\ (SIGQUIT),
// SIGTERM, a terminal that is closed (SIGHUP) and a standard output that is gone (SIGPIPE). They are
// held back in every thread from the start and taken by one thread of their own, which acts as the
// program's phase asks: while the window is open, a signal closes it; during the export, it removes
// the run's unfinished file, says so in one line and ends the process as the signal ends it.
//
// A file-size limit is no signal the user sends: SIGXFSZ is ignored, so that the write fails and
// the run says so and keeps an earlier file.
#pragma once

#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"

namespace kavri {

class SignalWatch {
public:
    // Construct it before any other thread starts (Qt's, GLib's, the page worker's collector): they
    // keep the mask that holds the signals back. Signals that are already waiting are taken too.
    SignalWatch();
    // Stops the watching thread and gives back the signals; one that was held back then acts as it
    // would have without the watch.
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // While the window is open: a signal, also one that came before, calls `close` on the watching
    // thread (so it must only queue the close to the window's thread). Empty: the window is gone.
    void closeWindowWith(std::function<void()> close);

    // While it lives, a signal waits, so that the run can make its file, or put it in place, and
    // say what a signal is to undo, all in one step. Without a watch (tests in process) it does nothing.
    class HeldBack {
    public:
        explicit HeldBack(SignalWatch* watch);
        HeldBack(const HeldBack&) = delete;
        HeldBack& operator=(const HeldBack&) = delete;

        // From now on a signal removes the `hiddenFiles` (those not empty), prints the line that
        // `line` gives then and ends the process; at once, if a signal came while the window was
        // open or is waiting now.
        void endRunWith(std::vector<std::string> hiddenFiles, std::function<std::string()> line);
        // From now on a signal ends the process without a line: there is nothing left to undo.
        void runDone();
        // Lets signals act again before the end of the scope.
        void release();

    private:
        SignalWatch* watch_;
        std::unique_lock<std::mutex> lock_;
    };

private:
    enum class Phase { Window, Run, Ended };

    void watch();
    void takeWaiting();        // with lock_ held
    void actHeld(int signal);  // with lock_ held
    [[noreturn]] static void endBy(int signal);

    sigset_t signals_;
    sigset_t previousMask_;
    struct sigaction previousXfsz_ {};
    UniqueFd signalFd_;
    UniqueFd stop_;

    std::mutex lock_;
    Phase phase_ = Phase::Window;
    std::function<void()> closeWindow_;
    int windowSignal_ = 0;  // the signal that closed the window, if one did
    std::vector<std::string> hiddenFiles_;
    std::function<std::string()> line_;

    std::thread watcher_;
};

}  // namespace kavri
