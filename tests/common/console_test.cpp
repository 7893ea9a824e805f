// SPDX-License-Identifier: MIT
#include "common/console.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(TerminalSafe, ShowsWhatATerminalWouldObeyAsEscapes) {
    struct Case {
        const char* name;
        std::string line;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text and umlauts", "Order Nummer: A-1 gr\xC3\xBCn \xE2\x82\xAC",
         "Order Nummer: A-1 gr\xC3\xBCn \xE2\x82\xAC"},
        {"escape sequences: title, clipboard, clear", "\x1b]0;x\x07\x1b]52;c;eA==\x07\x1b[2J",
         "\\x1b]0;x\\x07\\x1b]52;c;eA==\\x07\\x1b[2J"},
        {"line ends that forge lines", "A\r\nB\tC", "A\\x0d\\x0aB\\x09C"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 controls as UTF-8",
         "\xC2\x9B"
         "2J \xC2\x85",
         "\\xc2\\x9b2J \\xc2\\x85"},
        {"bytes that are not UTF-8", "M\xFCller \xC3", "M\\xfcller \\xc3"},
        {"the first character past the C1 controls", "\xC2\xA0", "\xC2\xA0"},
    };
    for (const Case& c : cases) EXPECT_EQ(terminalSafe(c.line), c.shown) << c.name;
}

}  // namespace
}  // namespace kavri
