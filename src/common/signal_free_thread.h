// SPDX-License-Identifier: MIT
// A helper thread that takes no signal: every signal goes to the threads that handle them (the
// signal watch, or the one that started the helper), never to a thread that only moves bytes.
#pragma once

#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace kavri {

// Starts `body` on a thread that holds every signal back from its first instruction on.
template <typename Body>
[[nodiscard]] std::thread signalFreeThread(Body&& body) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);  // a new thread starts with its creator's mask
    std::thread thread(std::forward<Body>(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

}  // namespace kavri
