// SPDX-License-Identifier: MIT
#include "app/signal_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iterator>

namespace kavri {

namespace {

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};

}  // namespace

SignalWatch::SignalWatch() {
    sigemptyset(&signals_);
    for (const int signal : kSignals) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    // A signal that a launcher left ignored (SIGPIPE, say) must still end the run once it is taken
    // here: the kernel drops an ignored signal even while it is held back.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (const int signal : kSignals) ::sigaction(signal, &byDefault, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousXfsz_);

    signalFd_ = UniqueFd(::signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK));
    stop_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // Without either, the signals stay held back until the watch goes, and then act by default.
    if (signalFd_.isOpen() && stop_.isOpen()) watcher_ = std::thread([this] { watch(); });
}

SignalWatch::~SignalWatch() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_.get(), &one, sizeof one);
        watcher_.join();
    }
    ::sigaction(SIGXFSZ, &previousXfsz_, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void SignalWatch::closeWindowWith(std::function<void()> close) {
    const std::lock_guard guard(lock_);
    closeWindow_ = std::move(close);
    if (windowSignal_ != 0 && closeWindow_) closeWindow_();
}

SignalWatch::HeldBack::HeldBack(SignalWatch* watch) : watch_(watch) {
    if (watch_ != nullptr) lock_ = std::unique_lock(watch_->lock_);
}

void SignalWatch::HeldBack::endRunWith(std::vector<std::string> hiddenFiles, std::function<std::string()> line) {
    if (watch_ == nullptr) return;
    watch_->phase_ = Phase::Run;
    watch_->closeWindow_ = nullptr;
    watch_->hiddenFiles_ = std::move(hiddenFiles);
    watch_->line_ = std::move(line);
    // A signal that came while the window closed after a confirm: the user meant the run as well.
    if (watch_->windowSignal_ != 0) watch_->actHeld(watch_->windowSignal_);
    // One that came since and that the watching thread has not taken yet: the run must not begin.
    watch_->takeWaiting();
}

void SignalWatch::HeldBack::runDone() {
    if (watch_ != nullptr) watch_->phase_ = Phase::Ended;
}

void SignalWatch::HeldBack::release() {
    if (lock_.owns_lock()) lock_.unlock();
}

void SignalWatch::watch() {
    for (;;) {
        pollfd watched[2] = {{signalFd_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        if (::poll(watched, std::size(watched), -1) < 0 && errno != EINTR) return;
        if (watched[1].revents != 0) return;
        const std::lock_guard guard(lock_);  // waits while the file is made or put in place
        takeWaiting();
    }
}

void SignalWatch::takeWaiting() {
    // Only ever with lock_ held: a signal is either taken and acted on, or still waiting for
    // whoever holds the lock next, never taken and not yet acted on.
    signalfd_siginfo info{};
    while (::read(signalFd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        actHeld(static_cast<int>(info.ssi_signo));
    }
}

void SignalWatch::actHeld(int signal) {
    switch (phase_) {
        case Phase::Window:
            windowSignal_ = signal;
            if (closeWindow_) closeWindow_();
            return;
        case Phase::Run: {
            for (const std::string& hidden : hiddenFiles_) {
                if (!hidden.empty()) ::unlink(hidden.c_str());
            }
            // Standard output may be gone: SIGPIPE is held back here, so the write just fails.
            const std::string line = (line_ ? line_() : std::string()) + "\n";
            [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
            endBy(signal);
        }
        case Phase::Ended: endBy(signal);
    }
}

void SignalWatch::endBy(int signal) {
    // As the signal would have ended the process: whoever waits for it sees the signal in its status.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace kavri
