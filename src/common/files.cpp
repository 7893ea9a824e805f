// SPDX-License-Identifier: MIT
#include "common/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/fd_io.h"
#include "common/unique_fd.h"

namespace kavri {

std::optional<std::string> readWholeFile(const std::string& path) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return std::nullopt;
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(file.get(), buffer, sizeof buffer); });
        if (n < 0) return std::nullopt;
        if (n == 0) return content;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace kavri
