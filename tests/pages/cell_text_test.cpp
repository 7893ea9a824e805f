// SPDX-License-Identifier: MIT
#include "pages/cell_text.h"

#include <limits>

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(StripText, CollapsesTheFiveSpacesAndTrimsUnicodeSpace) {
    const std::pair<std::string, std::string> cases[] = {
        {"\n  ABC \t 123\n", "ABC 123"},
        {"a\r\n\r\n\fb", "a b"},
        {"Rad\xC2\xA0"
         "28",
         "Rad\xC2\xA0"
         "28"},                          // no-break space inside stays
        {"\xC2\xA0Rad\xC2\xA0", "Rad"},  // and goes at the ends
        {"a\vb", "a\vb"},                // vertical tab is not collapsed
        {"a\xC2\x85\xC2\x85"
         "b",
         "a\xC2\x85\xC2\x85"
         "b"},                             // nor is U+0085
        {"a \xC2\xA0 b", "a \xC2\xA0 b"},  // a run is broken by the no-break space
        {"\v x \xE2\x80\x83", "x"},        // trimmed as Unicode white space
        {"M\xFC"
         "ller ",
         "M\xFC"
         "ller"},  // invalid bytes pass
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(stripText(text), expected) << text;
}

}  // namespace
}  // namespace kavri
