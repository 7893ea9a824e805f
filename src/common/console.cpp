// SPDX-License-Identifier: MIT
#include "common/console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/ascii.h"
#include "common/unicode.h"

namespace kavri {

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    out += "\\x";
    appendHexByte(out, byte);
}

bool isBidiControl(char32_t codePoint) {
    return (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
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
        if (decoded && decoded->codePoint > 0x9F && !isBidiControl(decoded->codePoint)) {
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

std::size_t shownLength(std::string_view text) {
    if (text.size() <= kShopTextShown) return text.size();
    std::size_t cut = kShopTextShown;
    // Not inside a character: back to the start of the one that would be split (at most three
    // continuation bytes; more belong to no character).
    for (int i = 0; i < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i) --cut;
    return cut;
}

LineSink standardOutput() {
    return [](std::string_view line) {
        const std::string shown = terminalSafe(line) + '\n';
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        if (std::fflush(stdout) == 0) return;
        const int error = errno;
        std::clearerr(stdout);
        // Where SIGPIPE is held back for the program's signal watch, or was left ignored, the write
        // only failed: the process is told as a reader that is gone would tell it.
        if (error == EPIPE) ::kill(::getpid(), SIGPIPE);
    };
}

}  // namespace kavri
