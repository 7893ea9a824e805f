// SPDX-License-Identifier: MIT
#include "app/interrupt_guard.h"

#include <unistd.h>

#include <pthread.h>

#include <csignal>
#include <cstring>
#include <iterator>

namespace kavri {

namespace {

// What the handler needs, prepared beforehand: it may only make async-signal-safe calls.
constexpr char kUnarmedLine[] = "Export abgebrochen.\n";

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

struct State {
    char temporaryName[4096];
    char armedLine[4096];
    std::size_t armedLineLength;
    volatile std::sig_atomic_t armed;
    volatile std::sig_atomic_t holding;
    volatile std::sig_atomic_t heldSignal;
    struct sigaction previous[std::size(kSignals)];
    sigset_t previousMask;
};

sigset_t guardedSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kSignals) sigaddset(&signals, signal);
    return signals;
}

State& state() {
    static State instance{};
    return instance;
}

void onInterrupt(int signal) {
    State& s = state();
    if (s.holding) {
        s.heldSignal = signal;
        return;
    }
    if (s.armed) ::unlink(s.temporaryName);
    // The line may go to a terminal or a pipe that is gone: writing it must not raise SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    [[maybe_unused]] const ssize_t written = s.armed ? ::write(STDOUT_FILENO, s.armedLine, s.armedLineLength)
                                                     : ::write(STDOUT_FILENO, kUnarmedLine, sizeof kUnarmedLine - 1);
    // End as the signal would have ended the process: the caller sees the signal in the status.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

}  // namespace

InterruptGuard::InterruptGuard() {
    State& s = state();
    s.armed = 0;
    s.holding = 0;
    s.heldSignal = 0;
    const sigset_t signals = guardedSignals();
    pthread_sigmask(SIG_BLOCK, &signals, &s.previousMask);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESTART;
    action.sa_mask = signals;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &s.previous[i]);
}

InterruptGuard::~InterruptGuard() {
    State& s = state();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &s.previous[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &s.previousMask, nullptr);
    if (s.heldSignal != 0) ::raise(s.heldSignal);
}

void InterruptGuard::arm(const std::string& temporaryName, const std::string& finalName) {
    State& s = state();
    const std::string line = "Export abgebrochen: Die angefangene CSV-Datei wurde gelöscht; eine bisherige " +
                             finalName + " bleibt unverändert.\n";
    if (!s.armed && temporaryName.size() < sizeof s.temporaryName && line.size() <= sizeof s.armedLine) {
        std::memcpy(s.temporaryName, temporaryName.c_str(), temporaryName.size() + 1);
        std::memcpy(s.armedLine, line.data(), line.size());
        s.armedLineLength = line.size();
        s.armed = 1;
    }
    armWithoutFile();
}

void InterruptGuard::armWithoutFile() {
    // Whatever the caller had blocked: during the run these signals are the guard's.
    const sigset_t signals = guardedSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

void InterruptGuard::holdBack() { state().holding = 1; }

}  // namespace kavri
