// SPDX-License-Identifier: MIT
// The frames between the export and its page worker: a one-byte type, a four-byte length (in the
// machine's byte order: both ends run on the same machine) and that many bytes.
//
// The export sends a request for each page: its kind as the type, then the most bytes the reply may
// have (four bytes) and the page. The worker says Taken once it holds the whole page, then answers
// with Reply or TooMuchOutput. A worker's frames are untrusted: the export checks every type and
// length before it reads on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kavri {

enum class ReplyType : std::uint8_t {
    Ready = 16,  // the first frame of a worker: locked down, waiting for pages
    ReadyWithoutFilter =
        17,              // the same, but the kernel refused the system-call filter: the payload is its error number
    Reply = 18,          // what the page gave
    TooMuchOutput = 19,  // the page would give more than its limit; no payload
    Taken = 20,          // the whole page has arrived; no payload
};

inline constexpr std::size_t kFrameHeaderSize = 5;
inline constexpr std::size_t kReplyLimitSize = 4;  // the reply limit that opens a request's payload
inline constexpr std::size_t kRequestHeadSize = kFrameHeaderSize + kReplyLimitSize;
inline constexpr std::size_t kMaxNoticeBytes = 256;
// The largest page a request can carry.
inline constexpr std::size_t kMaxPageBytes = UINT32_MAX - kReplyLimitSize;

struct FrameHeader {
    std::uint8_t type;
    std::uint32_t length;
};

[[nodiscard]] std::array<char, kFrameHeaderSize> encodeFrameHeader(std::uint8_t type, std::uint32_t length);
[[nodiscard]] FrameHeader decodeFrameHeader(const std::array<char, kFrameHeaderSize>& bytes);

// What comes before a request's page: its frame header and the reply limit.
struct RequestHead {
    std::uint8_t kind;
    std::uint32_t pageBytes;  // at most kMaxPageBytes
    std::uint32_t replyLimit;
};

[[nodiscard]] std::array<char, kRequestHeadSize> encodeRequestHead(const RequestHead& head);
// Nothing when the frame is too short to hold a reply limit.
[[nodiscard]] std::optional<RequestHead> decodeRequestHead(const std::array<char, kRequestHeadSize>& bytes);

}  // namespace kavri
