// SPDX-License-Identifier: MIT
#include "common/fd_io.h"

#include <unistd.h>

#include <string>

namespace kavri {

namespace {

// For developers' eyes: a dealer reads the run's words.
class IoCategory : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "io"; }
    [[nodiscard]] std::string message(int value) const override {
        return static_cast<IoError>(value) == IoError::WroteNothing ? "wrote nothing"
                                                                    : "io error " + std::to_string(value);
    }
};

// One loop for both directions: `transfer(data, size, done)` (a read or a write, `done` bytes in)
// is called again for what is left, until all of `size` has moved. No error when it has; the
// system's reason where a call failed; IoError::WroteNothing where one moved nothing (the end of
// the input, for a read).
template <typename Transfer, typename Byte>
Error transferAll(Transfer transfer, Byte* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = retryOnInterrupt([&] { return transfer(data + done, size - done, done); });
        if (n < 0) return Error::fromErrno();
        if (n == 0) return Error(IoError::WroteNothing);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

const std::error_category& ioCategory() {
    static const IoCategory category;
    return category;
}

std::error_code make_error_code(IoError error) { return {static_cast<int>(error), ioCategory()}; }

bool readExactly(int fd, char* data, std::size_t size) {
    return !transferAll([fd](char* at, std::size_t left, std::size_t) { return ::read(fd, at, left); }, data, size);
}

Error writeAll(int fd, std::string_view data) {
    return transferAll([fd](const char* at, std::size_t left, std::size_t) { return ::write(fd, at, left); },
                       data.data(), data.size());
}

Error writeAllAt(int fd, std::string_view data, off_t offset) {
    return transferAll(
        [fd, offset](const char* at, std::size_t left, std::size_t done) {
            return ::pwrite(fd, at, left, offset + static_cast<off_t>(done));
        },
        data.data(), data.size());
}

}  // namespace kavri
