// SPDX-License-Identifier: MIT
#include "shop/record_rules.h"

#include <limits>

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(ExtractNumber, TakesTheFirstRunOfDigitsCommasAndPoints) {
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

TEST(CalculateTotal, FollowsTheNumberGrammarAndRoundsTiesToEven) {
    struct Case {
        const char* menge;
        const char* preis;
        const char* total;
    };
    const Case cases[] = {
        {"3", "12,50", "37,50"},
        {"1,5", "2", "3,00"},
        {"2", "1.234,56", ""},
        {"2", "1.234", "2,47"},
        {"", "5", ""},
        {"5", "", ""},
        {"2", ".", ""},
        {"2", ",", ""},
        {"2 Stk", "5", ""},
        {"1_000", "2", "2000,00"},
        {"0,5", "0,25", "0,12"},
        {"1", "0,135", "0,14"},
        {"0,125", "1", "0,12"},
        {"0,375", "1", "0,38"},
        {"2,675", "1", "2,67"},
        {"-1,5", "1,5", "-2,25"},
        {"-0", "5", "-0,00"},
        {"+3", "1", "3,00"},
        {" 3", "1", ""},
        {"3 ", "1", ""},
        {".5", "2", "1,00"},
        {"5.", "2", "10,00"},
        {"1e3", "1", "1000,00"},
        {"1E+2", "1", "100,00"},
        {"1e", "1", ""},
        {"e5", "1", ""},
        {"1e1_0", "1", "10000000000,00"},
        {"1__0", "1", ""},
        {"_1", "1", ""},
        {"1_", "1", ""},
        {"1_.5", "1", ""},
        {"1._5", "1", ""},
        {"1e_5", "1", ""},
        {"inf", "2", "+Inf"},
        {"-Infinity", "2", "-Inf"},
        {"INF", "-1", "-Inf"},
        {"NaN", "1", "NaN"},
        {"inf", "0", "NaN"},
        {"+nan", "1", ""},
        {"infin", "1", ""},
        {"0x1p-2", "4", "1,00"},
        {"0x1,8p1", "1", "3,00"},
        {"0X_1P0", "1", "1,00"},
        {"0x1", "1", ""},
        {"0xp1", "1", ""},
        {"1e400", "1", ""},
        {"1e-400", "1", "0,00"},
        {"1e308", "10", "+Inf"},
        {"1e20", "1", "100000000000000000000,00"},
        {"0,005", "1", "0,01"},
        {"2", "12,50 EUR", ""},
        {"\xD9\xA3", "1", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calculateTotal(c.menge, c.preis), c.total) << c.menge << " x " << c.preis;
    }
}

TEST(QuantityValue, ReadsPlainIntegersAndSaturates) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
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
