// SPDX-License-Identifier: MIT
#include "common/console.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

// Checks the two steps that make foreign text fit for a terminal. terminalSafe writes control
// characters, bidi controls and bytes that are not UTF-8 as \x and two lower-case hex digits per
// byte, and passes other text on; shownLength tells how many bytes of a text to show.
TEST(TerminalSafe, ShowsWhatATerminalWouldObeyAsEscapes) {
    struct Case {
        const char* name;
        std::string line;
        std::string shown;
    };
    // Some literals are split because a hex escape runs on over any hex digit: "\x9B" directly
    // before "2J" would take in the 2. The NUL case needs its explicit length of 4, or the string
    // would end after "a".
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
        {"a right-to-left override and an isolate",
         "A-\xE2\x80\xAE"
         "1-B\xE2\x81\xA6x\xE2\x81\xA9",
         "A-\\xe2\\x80\\xae1-B\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},
        {"the characters either side of the bidi controls stay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    };
    for (const Case& c : cases) EXPECT_EQ(terminalSafe(c.line), c.shown) << c.name;
}

// The result is a count of bytes and no more than the limit: 200 sevens give 200, and so do 201.
TEST(ShownLength, KeepsAnyRealOrderNumberAndCutsAPageAtACharacter) {
    const std::string longest(kShopTextShown, '7');
    EXPECT_EQ(shownLength(longest), kShopTextShown);
    EXPECT_EQ(shownLength(longest + "8"), kShopTextShown);
    // A two-byte character that would be split at the cut is left out whole.
    const std::string umlauts = std::string(kShopTextShown - 1, 'a') + "\xC3\xBC" + std::string(1 << 20, 'b');
    EXPECT_EQ(shownLength(umlauts), kShopTextShown - 1);
}

}  // namespace
}  // namespace kavri
