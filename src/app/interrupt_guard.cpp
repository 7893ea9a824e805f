// SPDX-License-Identifier: MIT
#include "app/interrupt_guard.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace kavri {

namespace {

// What the handler needs, prepared beforehand: it may only make async-signal-safe calls.
constexpr char kUnarmedLine[] = "Export abgebrochen.\n";

struct State {
    char temporaryName[4096];
    char armedLine[4096];
    std::size_t armedLineLength;
    volatile std::sig_atomic_t armed;
    volatile std::sig_atomic_t holding;
    volatile std::sig_atomic_t heldSignal;
    struct sigaction previousInt;
    struct sigaction previousTerm;
};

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
    [[maybe_unused]] ssize_t written = 0;
    if (s.armed) {
        ::unlink(s.temporaryName);
        written = ::write(STDOUT_FILENO, s.armedLine, s.armedLineLength);
    } else {
        written = ::write(STDOUT_FILENO, kUnarmedLine, sizeof kUnarmedLine - 1);
    }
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
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, &s.previousInt);
    ::sigaction(SIGTERM, &action, &s.previousTerm);
}

InterruptGuard::~InterruptGuard() {
    State& s = state();
    ::sigaction(SIGINT, &s.previousInt, nullptr);
    ::sigaction(SIGTERM, &s.previousTerm, nullptr);
    if (s.heldSignal != 0) ::raise(s.heldSignal);
}

void InterruptGuard::arm(const std::string& temporaryName, const std::string& finalName) {
    State& s = state();
    const std::string line = "Export abgebrochen: Die angefangene CSV-Datei wurde gelöscht; eine bisherige " +
                             finalName + " bleibt unverändert.\n";
    if (s.armed || temporaryName.size() >= sizeof s.temporaryName || line.size() > sizeof s.armedLine) return;
    std::memcpy(s.temporaryName, temporaryName.c_str(), temporaryName.size() + 1);
    std::memcpy(s.armedLine, line.data(), line.size());
    s.armedLineLength = line.size();
    s.armed = 1;
}

void InterruptGuard::holdBack() { state().holding = 1; }

}  // namespace kavri
