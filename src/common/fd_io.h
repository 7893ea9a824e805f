// SPDX-License-Identifier: MIT
// Whole reads and writes on blocking descriptors: short transfers and EINTR are handled here, once.
#pragma once

#include <cstddef>
#include <string_view>

namespace kavri {

// Reads exactly `size` bytes; false at the end of the input or on an error.
[[nodiscard]] bool readExactly(int fd, char* data, std::size_t size);

// Writes all of `data`; false on an error, with errno set by the call that failed.
[[nodiscard]] bool writeAll(int fd, std::string_view data);

}  // namespace kavri
