// SPDX-License-Identifier: MIT
// Whole reads and writes on blocking descriptors, and the retry of a call that a signal
// interrupted: short transfers and EINTR are handled here, once.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <system_error>

#include "common/error.h"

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

// The toolbox's own reason where a whole write fails and the system gives none.
enum class IoError {
    WroteNothing = 1,  // a write took none of the bytes it was given
};
[[nodiscard]] const std::error_category& ioCategory();
[[nodiscard]] std::error_code make_error_code(IoError error);

// Reads exactly `size` bytes; false at the end of the input or on an error.
[[nodiscard]] bool readExactly(int fd, char* data, std::size_t size);

// Writes all of `data`, at the file's offset, or (writeAllAt) at `offset`; what is left after a
// short write is written again. Why not, where it could not.
[[nodiscard]] Error writeAll(int fd, std::string_view data);
[[nodiscard]] Error writeAllAt(int fd, std::string_view data, off_t offset);

}  // namespace kavri

template <>
struct std::is_error_code_enum<kavri::IoError> : std::true_type {};
