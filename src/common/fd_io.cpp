// SPDX-License-Identifier: MIT
#include "common/fd_io.h"

#include <unistd.h>

namespace kavri {

namespace {

// One loop for both directions: `transfer` (read or write) is called again for what is left, until
// all of `size` has moved. False when it fails, or moves nothing: the end of the input, or a write
// that went nowhere (errno EIO then).
template <typename Transfer, typename Byte>
bool transferAll(Transfer transfer, int fd, Byte* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = retryOnInterrupt([&] { return transfer(fd, data, size); });
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool readExactly(int fd, char* data, std::size_t size) { return transferAll(::read, fd, data, size); }

bool writeAll(int fd, std::string_view data) { return transferAll(::write, fd, data.data(), data.size()); }

}  // namespace kavri
