// SPDX-License-Identifier: MIT
// The frames between the export and its page worker: a one-byte type, a four-byte length (in the
// machine's byte order: both ends are the same program) and that many bytes. The export sends a
// page, typed by its PageKind; the worker answers with one reply frame per page. A reply is
// untrusted: the export checks every length in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

enum class ReplyType : std::uint8_t {
    Ready = 16,               // the first frame of a worker: locked down, waiting for pages
    ReadyWithoutFilter = 17,  // the same, but the kernel refused the system-call filter; the payload says why
    Cells = 18,               // the cells of the page just read
    TooMuchOutput = 19,       // the page would give more than its limit; no payload
};

inline constexpr std::size_t kFrameHeaderSize = 5;

struct FrameHeader {
    std::uint8_t type;
    std::uint32_t length;
};

[[nodiscard]] std::array<char, kFrameHeaderSize> encodeFrameHeader(std::uint8_t type, std::uint32_t length);
[[nodiscard]] FrameHeader decodeFrameHeader(const std::array<char, kFrameHeaderSize>& bytes);

// A cell in a Cells payload: its length, then its bytes.
[[nodiscard]] inline std::size_t encodedCellSize(std::string_view text) { return 4 + text.size(); }
[[nodiscard]] std::string encodeCells(const std::vector<std::string>& cells);
// The cells of a payload; nothing when a length runs past the end or the count is not a whole
// number of rows.
[[nodiscard]] std::optional<std::vector<std::string>> decodeCells(std::string_view payload, std::size_t cellsPerRow);

}  // namespace kavri
