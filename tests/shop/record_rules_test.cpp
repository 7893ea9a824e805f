// SPDX-License-Identifier: MIT
#include "shop/record_rules.h"

#include <limits>

#include <gtest/gtest.h>

namespace kavri {
namespace {

// Tables of field texts and the values read from them. A price keeps its number as text, while a
// quantity becomes a 64-bit integer that falls back to 0 where the text is not a plain number.
TEST(ExtractNumber, TakesTheFirstRunOfDigitsCommasAndPoints) {
    // The first run wins even without a digit, so "ca. 5" gives the point; a minus sign is not
    // part of a run.
    const std::pair<std::string, std::string> cases[] = {
        {"12,50 EUR", "12,50"},
        {"EUR 1.234,56", "1.234,56"},
        {"-5,00", "5,00"},
        {"EUR", ""},
        {"", ""},
        {"\xC2\xA0"
         "7,99\xC2\xA0\xE2\x82\xAC",
         "7,99"},
        {"ca. 5", "."},
        {"3 x 4", "3"},
        {",", ","},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(extractNumber(text), expected) << text;
}

TEST(QuantityValue, ReadsPlainIntegersAndSaturates) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // One odd character makes the whole text 0, even a non-ASCII digit such as \xD9\xA3. Values
    // beyond the range stop at its ends.
    const std::pair<std::string, int64_t> cases[] = {
        {"5", 5},
        {"+5", 5},
        {"-3", -3},
        {"007", 7},
        {"", 0},
        {"+", 0},
        {"5 Stk", 0},
        {"1_000", 0},
        {" 5", 0},
        {"5,0", 0},
        {"\xD9\xA3", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"99999999999999999999999", kMax},
        {"-9223372036854775808", kMin},
        {"-99999999999999999999999", kMin},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(quantityValue(text), expected) << text;
}

}  // namespace
}  // namespace kavri
