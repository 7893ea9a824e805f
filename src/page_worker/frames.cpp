// SPDX-License-Identifier: MIT
#include "page_worker/frames.h"

#include <cstring>

namespace kavri {

std::array<char, kFrameHeaderSize> encodeFrameHeader(std::uint8_t type, std::uint32_t length) {
    std::array<char, kFrameHeaderSize> bytes{};
    bytes[0] = static_cast<char>(type);
    // Copied bytewise because the length starts at offset 1, where a direct 32-bit access would be
    // misaligned.
    std::memcpy(bytes.data() + 1, &length, sizeof length);
    return bytes;
}

FrameHeader decodeFrameHeader(const std::array<char, kFrameHeaderSize>& bytes) {
    FrameHeader header{static_cast<std::uint8_t>(bytes[0]), 0};
    std::memcpy(&header.length, bytes.data() + 1, sizeof header.length);
    return header;
}

std::array<char, kRequestHeadSize> encodeRequestHead(const RequestHead& head) {
    std::array<char, kRequestHeadSize> bytes{};
    // The frame's length counts the reply limit as well as the page: a page of 100 bytes gives
    // 104. With pageBytes at most kMaxPageBytes the sum still fits in 32 bits.
    const auto header = encodeFrameHeader(head.kind, static_cast<std::uint32_t>(kReplyLimitSize + head.pageBytes));
    std::memcpy(bytes.data(), header.data(), header.size());
    std::memcpy(bytes.data() + kFrameHeaderSize, &head.replyLimit, sizeof head.replyLimit);
    return bytes;
}

std::optional<RequestHead> decodeRequestHead(const std::array<char, kRequestHeadSize>& bytes) {
    std::array<char, kFrameHeaderSize> headerBytes{};
    std::memcpy(headerBytes.data(), bytes.data(), headerBytes.size());
    const FrameHeader header = decodeFrameHeader(headerBytes);
    // Must come before the subtraction below: a length of 3 would wrap round to a page of
    // 4294967295 bytes. A length of exactly 4 is a valid, empty page.
    if (header.length < kReplyLimitSize) return std::nullopt;
    RequestHead head{header.type, static_cast<std::uint32_t>(header.length - kReplyLimitSize), 0};
    // The limit's value is passed on unchecked, zero included.
    std::memcpy(&head.replyLimit, bytes.data() + kFrameHeaderSize, sizeof head.replyLimit);
    return head;
}

}  // namespace kavri
