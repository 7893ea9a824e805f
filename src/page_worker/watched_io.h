// SPDX-License-Identifier: MIT
// The export's reads and writes on a worker's pipes while it waits for the worker: each wait is
// watched against the worker's CPU time and a wall-clock backstop, and a stop of the page worker
// ends it. One loop moves the bytes both ways.
#pragma once

#include <time.h>

#include <chrono>
#include <cstddef>
#include <optional>

#include "page_worker/frames.h"

namespace kavri {

// How a watched transfer ended: all bytes moved, the other end closed, the worker used its CPU
// time, it made no progress for the backstop, or the page worker is stopping.
enum class Io { Done, Closed, Late, Stalled, Stopping };

// Watches a worker while the export waits for it: the CPU time it has used since the watch began,
// against what it is allowed, and the wall-clock backstop for a worker that makes no progress.
class Watch {
public:
    using SteadyClock = std::chrono::steady_clock;

    Watch(std::optional<clockid_t> cpuClock, std::chrono::nanoseconds cpuAllowed, std::chrono::nanoseconds stallTime,
          int wake)
        : cpuClock_(cpuClock), cpuAllowed_(cpuAllowed), stallTime_(stallTime), wake_(wake) {
        cpuStart_ = cpuNow();
        lastCpu_ = cpuStart_;
    }

    // Waits until `fd` is ready for `events`, or closed.
    Io until(int fd, short events);
    // Bytes moved: the worker is making progress.
    void progressed() { lastProgress_ = SteadyClock::now(); }
    [[nodiscard]] std::chrono::nanoseconds allowed() const { return cpuAllowed_; }

private:
    // The worker's CPU time; without a clock of the worker, the wall clock, which never runs slower.
    // A clock that stops answering (the worker has just died) counts as no time used.
    std::chrono::nanoseconds cpuNow() const;

    std::optional<clockid_t> cpuClock_;
    std::chrono::nanoseconds cpuAllowed_;
    std::chrono::nanoseconds stallTime_;
    int wake_;
    std::chrono::nanoseconds cpuStart_{};
    std::chrono::nanoseconds lastCpu_{};
    SteadyClock::time_point lastProgress_ = SteadyClock::now();
};

enum class Direction { Read, Write };

// Moves `size` bytes between `data` and the non-blocking `fd`, in `direction`, waiting under
// `watch` whenever the pipe is not ready. A worker that is gone gives Io::Closed: the threads that
// write block every signal, so a write to it fails with EPIPE rather than raising SIGPIPE.
Io transferWatched(int fd, Direction direction, char* data, std::size_t size, Watch& watch);

// Reads a frame header under `watch`; nothing, with the reason in `io`, when it did not come whole.
std::optional<FrameHeader> readFrameHeader(int fd, Watch& watch, Io& io);

}  // namespace kavri
