// SPDX-License-Identifier: MIT
#include "page_worker/frames.h"

#include <cstring>

namespace kavri {

std::array<char, kFrameHeaderSize> encodeFrameHeader(std::uint8_t type, std::uint32_t length) {
    std::array<char, kFrameHeaderSize> bytes{};
    bytes[0] = static_cast<char>(type);
    std::memcpy(bytes.data() + 1, &length, sizeof length);
    return bytes;
}

FrameHeader decodeFrameHeader(const std::array<char, kFrameHeaderSize>& bytes) {
    FrameHeader header{static_cast<std::uint8_t>(bytes[0]), 0};
    std::memcpy(&header.length, bytes.data() + 1, sizeof header.length);
    return header;
}

}  // namespace kavri
