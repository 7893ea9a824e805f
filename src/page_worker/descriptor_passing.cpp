// SPDX-License-Identifier: MIT
#include "page_worker/descriptor_passing.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/fd_io.h"

namespace kavri {

namespace {

// Sizes the control buffer on both sides, in step with the two-element array that
// receiveWithDescriptors fills.
constexpr std::size_t kMaxDescriptors = 2;

}  // namespace

// The descriptors travel as one SCM_RIGHTS control message beside the bytes, and the caller's own
// copies stay open. A send that moves fewer than `size` bytes counts as a failure too.
bool sendWithDescriptors(int socket, const void* data, std::size_t size, std::span<const int> descriptors) {
    iovec bytes{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char attached[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
    if (!descriptors.empty() && descriptors.size() <= kMaxDescriptors) {
        message.msg_control = attached;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
        std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof(int) * descriptors.size());
    }
    // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE could end the
    // process.
    return retryOnInterrupt([&] { return ::sendmsg(socket, &message, MSG_NOSIGNAL); }) == static_cast<ssize_t>(size);
}

ssize_t receiveWithDescriptors(int socket, void* data, std::size_t size, std::array<UniqueFd, 2>& descriptors,
                               std::chrono::milliseconds wait) {
    iovec bytes{data, size};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char attached[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
    message.msg_control = attached;
    message.msg_controllen = sizeof attached;

    using SteadyClock = std::chrono::steady_clock;
    // Fixed once, so that interrupted or repeated waits share one time limit instead of each
    // starting `wait` anew.
    const auto deadline = SteadyClock::now() + wait;
    ssize_t received = -1;
    for (;;) {
        // Rounded up: with 0.4 ms left, poll waits 1 ms, where truncation would give 0 and end the
        // wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        pollfd answer{socket, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&answer, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        // MSG_DONTWAIT keeps the deadline even if the data poll reported is gone by now: EAGAIN
        // leads back to poll instead of blocking here.
        received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (received >= 0 || (errno != EINTR && errno != EAGAIN)) break;
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        // The length includes the header, so that is taken off first: 8 bytes of data with a
        // 4-byte int make two descriptors.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (i < descriptors.size()) {
                // From here the caller's UniqueFd owns the descriptor.
                descriptors[i] = UniqueFd(fd);
            } else {
                ::close(fd);
            }
        }
    }
    return received;
}

}  // namespace kavri
