// SPDX-License-Identifier: MIT
#include "page_worker/watched_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace kavri {

// Moves bytes over a worker's pipes: transferWatched tries the read or write first and, only on
// EAGAIN, sleeps in until, which polls the pipe together with the wake descriptor. Each pass of
// until samples the clock, and a changed reading counts as progress just as moved bytes do. The
// Watch keeps its CPU start and last progress between calls, so transfers sharing one Watch draw
// on the same CPU allowance.
Io Watch::until(int fd, short events) {
    for (;;) {
        const auto now = SteadyClock::now();
        const std::chrono::nanoseconds cpu = cpuNow();
        if (cpu != lastCpu_) {
            lastCpu_ = cpu;
            lastProgress_ = now;
        }
        const auto cpuLeft = cpuAllowed_ - (cpu - cpuStart_);
        if (cpuLeft.count() < 0) return Io::Late;
        const auto stallLeft = stallTime_ - (now - lastProgress_);
        if (stallLeft.count() < 0) return Io::Stalled;
        // CPU time never runs faster than the wall clock, so waiting what is left of it misses nothing.
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(std::min(cpuLeft, stallLeft)) + std::chrono::milliseconds(1);
        std::array<pollfd, 2> watched{pollfd{fd, events, 0}, pollfd{wake_, POLLIN, 0}};
        // With 2.3 ms left the poll sleeps 4 ms, so a wall-clock limit has passed on waking. The
        // cap keeps the cast within int; a longer wait just loops.
        const int ready =
            ::poll(watched.data(), watched.size(), static_cast<int>(std::min<std::int64_t>(wait.count(), 60'000)));
        if (ready < 0 && errno != EINTR) return Io::Closed;
        // Checked before the pipe, so a stop wins even when data is ready.
        if (watched[1].revents != 0) return Io::Stopping;
        if (watched[0].revents != 0) return Io::Done;  // ready, or closed: the next call tells
    }
}

std::chrono::nanoseconds Watch::cpuNow() const {
    if (!cpuClock_) return SteadyClock::now().time_since_epoch();
    timespec time{};
    if (::clock_gettime(*cpuClock_, &time) != 0) return lastCpu_;
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

Io transferWatched(int fd, Direction direction, char* data, std::size_t size, Watch& watch) {
    const short ready = direction == Direction::Read ? POLLIN : POLLOUT;
    while (size > 0) {
        const ssize_t n = direction == Direction::Read ? ::read(fd, data, size) : ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            watch.progressed();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // As size is above zero here, a read of 0 means end of file. EINTR matches neither
            // branch and retries at once.
            return Io::Closed;
        } else if (errno == EAGAIN) {
            if (const Io waited = watch.until(fd, ready); waited != Io::Done) return waited;
        }
    }
    return Io::Done;
}

std::optional<FrameHeader> readFrameHeader(int fd, Watch& watch, Io& io) {
    std::array<char, kFrameHeaderSize> bytes{};
    io = transferWatched(fd, Direction::Read, bytes.data(), bytes.size(), watch);
    if (io != Io::Done) return std::nullopt;
    return decodeFrameHeader(bytes);
}

}  // namespace kavri
