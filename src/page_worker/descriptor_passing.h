// SPDX-License-Identifier: MIT
// A message with open descriptors attached, over a Unix socket: how the spawner hands the export the
// ends of a fresh worker's pipes.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <span>

#include "common/unique_fd.h"

namespace kavri {

// Sends `size` bytes of `data` with `descriptors` attached; false when the peer is gone.
bool sendWithDescriptors(int socket, const void* data, std::size_t size, std::span<const int> descriptors);

// Receives one message of at most `size` bytes into `data`, and up to two descriptors attached to
// it (close-on-exec; any more are closed), waiting at most `wait`. Gives the message's size; 0 when
// the peer has gone, -1 on an error or when the wait ran out.
ssize_t receiveWithDescriptors(int socket, void* data, std::size_t size, std::array<UniqueFd, 2>& descriptors,
                               std::chrono::milliseconds wait);

}  // namespace kavri
