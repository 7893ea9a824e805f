// SPDX-License-Identifier: MIT
// Whole reads and writes on blocking descriptors, and the retry of a call that a signal
// interrupted: short transfers and EINTR are handled here, once.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace kavri {

// Calls `call` again for as long as a signal interrupts it (-1 with EINTR), as a handler
// installed with SA_RESTART would have the kernel do; gives its first other result.
template <typename Call>
auto retryOnInterrupt(Call&& call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

// Reads exactly `size` bytes; false at the end of the input or on an error.
[[nodiscard]] bool readExactly(int fd, char* data, std::size_t size);

// Writes all of `data`; false on an error, with errno set by the call that failed.
[[nodiscard]] bool writeAll(int fd, std::string_view data);

}  // namespace kavri
