// SPDX-License-Identifier: MIT
#include "shop/page_protocol.h"

#include <cstring>

namespace kavri {

namespace {

void appendLength(std::string& out, std::uint32_t length) {
    char bytes[4];
    std::memcpy(bytes, &length, sizeof bytes);
    out.append(bytes, sizeof bytes);
}

}  // namespace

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

std::string encodeCells(const std::vector<std::string>& cells) {
    std::size_t size = 0;
    for (const std::string& cell : cells) size += encodedCellSize(cell);
    std::string payload;
    payload.reserve(size);
    for (const std::string& cell : cells) {
        appendLength(payload, static_cast<std::uint32_t>(cell.size()));
        payload += cell;
    }
    return payload;
}

std::optional<std::vector<std::string>> decodeCells(std::string_view payload, std::size_t cellsPerRow) {
    std::vector<std::string> cells;
    while (!payload.empty()) {
        std::uint32_t length = 0;
        if (payload.size() < sizeof length) return std::nullopt;
        std::memcpy(&length, payload.data(), sizeof length);
        payload.remove_prefix(sizeof length);
        if (length > payload.size()) return std::nullopt;
        cells.emplace_back(payload.substr(0, length));
        payload.remove_prefix(length);
    }
    if (cellsPerRow == 0 || cells.size() % cellsPerRow != 0) return std::nullopt;
    return cells;
}

}  // namespace kavri
