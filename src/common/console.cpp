// SPDX-License-Identifier: MIT
#include "common/console.h"

#include <cstdio>

#include "common/unicode.h"

namespace kavri {

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

}  // namespace

std::string terminalSafe(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    while (!line.empty()) {
        const auto byte = static_cast<unsigned char>(line.front());
        if (byte >= 0x20 && byte < 0x7F) {
            out += line.front();
            line.remove_prefix(1);
            continue;
        }
        const auto decoded = byte >= 0x80 ? decodeUtf8(line) : std::nullopt;
        if (decoded && decoded->codePoint > 0x9F) {
            out += line.substr(0, decoded->length);
            line.remove_prefix(decoded->length);
            continue;
        }
        const std::size_t length = decoded ? decoded->length : 1;
        for (std::size_t i = 0; i < length; ++i) appendEscaped(out, static_cast<unsigned char>(line[i]));
        line.remove_prefix(length);
    }
    return out;
}

LineSink standardOutput() {
    return [](std::string_view line) {
        const std::string shown = terminalSafe(line);
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

}  // namespace kavri
