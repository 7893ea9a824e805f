// SPDX-License-Identifier: MIT
// The rules that type a table's cells from the CSV fields, and the XML a cell's text becomes. Whole
// workbooks are read back by another reader in workbook_test.cpp.
#include "table/sheet_cells.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(CellKind, FollowsTheFieldsOwnText) {
    struct Case {
        std::size_t column;
        std::string_view field;
        CellKind kind;
    };
    const Case cases[] = {
        {1, "12.03.25", CellKind::Date},
        {1, "29.02.24", CellKind::Date},
        {1, "31.02.25", CellKind::Text},
        {1, "5.1.25", CellKind::Text},
        {6, "5", CellKind::Quantity},
        {10, "-3", CellKind::Quantity},
        {6, "2 Stk", CellKind::Text},
        {6, "+5", CellKind::Text},
        // Fifteen significant digits are what a cell holds exactly; leading zeros are none.
        {6, "123456789012345", CellKind::Quantity},
        {6, "1234567890123456", CellKind::Text},
        {6, "0000123456789012345", CellKind::Quantity},
        {11, "12,50", CellKind::Amount},
        {12, "-3,5", CellKind::Amount},
        {12, "37", CellKind::Amount},
        {11, "1234567890123,45", CellKind::Amount},
        {11, "1234567890123456,78", CellKind::Text},
        {12, "100000000000000000000,00", CellKind::Text},
        {11, "0,000000000000001", CellKind::Amount},
        // Points group thousands where a comma says they are no decimal point.
        {11, "1.234,56", CellKind::Amount},
        {12, "-12.345.678,90", CellKind::Amount},
        {11, "999.999.999.999,999", CellKind::Amount},
        {11, "99.999.999.999.999,99", CellKind::Text},
        {11, "1.234", CellKind::Text},
        {11, "1.23,45", CellKind::Text},
        {11, "1234.567,89", CellKind::Text},
        {11, ".234,56", CellKind::Text},
        {11, "1.234.,56", CellKind::Text},
        {11, "1,234.56", CellKind::Text},
        {6, "1.234", CellKind::Text},
        {11, ",5", CellKind::Text},
        {11, "12,", CellKind::Text},
        {0, "12345", CellKind::Text},
        {2, "=1+1", CellKind::Text},
        {3, "12.03.25", CellKind::Text},
    };
    for (const Case& c : cases) EXPECT_EQ(cellKindOf(c.column, c.field), c.kind) << c.column << " " << c.field;
}

TEST(SheetNumber, IsTheNumberTheFieldSays) {
    const std::pair<std::string_view, std::string_view> amounts[] = {
        {"12,50", "12.50"},
        {"-3,5", "-3.5"},
        {"1.234,56", "1234.56"},
        {"-12.345.678,90", "-12345678.90"},
        {"0,50", "0.50"},
        {"007", "7"},
        {"0", "0"},
        {"-0,00", "-0.00"},
        {"000,5", "0.5"},
        {"37", "37"},
    };
    for (const auto& [field, number] : amounts) {
        std::string out = "<v>";
        EXPECT_TRUE(appendSheetNumber(out, CellKind::Amount, field)) << field;
        EXPECT_EQ(out, "<v>" + std::string(number)) << field;
    }
    std::string out;
    EXPECT_FALSE(appendSheetNumber(out, CellKind::Quantity, "1,5"));
    EXPECT_FALSE(appendSheetNumber(out, CellKind::Amount, "1.234"));
    EXPECT_FALSE(appendSheetNumber(out, CellKind::Text, "5"));
    EXPECT_EQ(out, "");
}

TEST(SheetDate, CountsTheDaysSinceTheSheetsEpoch) {
    EXPECT_EQ(sheetDateSerial("01.01.70"), 25569);
    EXPECT_EQ(sheetDateSerial("12.03.25"), 45728);
    EXPECT_EQ(sheetDateSerial("29.02.24"), 45351);
    EXPECT_EQ(sheetDateSerial("31.12.69"), 25568);
    EXPECT_EQ(sheetDateSerial("31.02.25"), std::nullopt);
}

std::string sheetText(std::string_view field, bool& cut) {
    std::string out;
    cut = appendSheetText(out, field);
    return out;
}

TEST(SheetText, HoldsEveryTextInWhatXmlAndTheFormatAllow) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a<b>&c\"d'", "a&lt;b&gt;&amp;c\"d'"},
        {"gr\xC3\xBCn \x1b[31m", "gr\xC3\xBCn _x001B_[31m"},
        {std::string_view("\x00\x01\x08\x0b\x0c\x1f", 6), "_x0000__x0001__x0008__x000B__x000C__x001F_"},
        {"tab\tline\nreturn\r", "tab\tline\nreturn_x000D_"},
        {"\x7f\xC2\x80\xC2\x9f", "\x7f\xC2\x80\xC2\x9f"},
        {"Gr\xF6\xDF"
         "e",
         "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
         "e"},
        {"\xEF\xBF\xBE|\xEF\xBF\xBF|\xEF\xBF\xBD", "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate, which UTF-8 has not
        {"\xF0\x9F\x98\x80\xF0\x9F\xBF\xBE\xEF\xB7\x90", "\xF0\x9F\x98\x80\xF0\x9F\xBF\xBE\xEF\xB7\x90"},
        {"_x0041_ and _x41_ and _X0041_", "_x005F_x0041_ and _x41_ and _X0041_"},
        {"_x00e4__", "_x005F_x00e4__"},
    };
    for (const auto& [field, xml] : cases) {
        bool cut = true;
        EXPECT_EQ(sheetText(field, cut), xml) << field;
        EXPECT_FALSE(cut) << field;
    }
}

TEST(SheetText, IsCutAtWhatACellHoldsEscapesCounted) {
    bool cut = false;
    // A cell's worth of characters, some of two bytes and a markup character among them, stays
    // whole; one more is cut.
    const std::string full = "<" + std::string(kMaxCellCharacters - 2, 'a') + "\xC3\xBC";
    EXPECT_EQ(sheetText(full, cut), "&lt;" + full.substr(1));
    EXPECT_FALSE(cut);
    EXPECT_EQ(sheetText(full + "b", cut), "&lt;" + full.substr(1));
    EXPECT_TRUE(cut);

    // A cell counts what a reader shows: an escaped character is one. A cell of 32 767 control
    // characters, or of "_x0041_" texts (their underscores escaped), stays whole; one more is cut,
    // and no escape is ever cut in two.
    std::string controls(kMaxCellCharacters, '\x01');
    std::string escaped;
    for (std::size_t i = 0; i < kMaxCellCharacters; ++i) escaped += "_x0001_";
    EXPECT_EQ(sheetText(controls, cut), escaped);
    EXPECT_FALSE(cut);
    EXPECT_EQ(sheetText(controls + "\x01", cut), escaped);
    EXPECT_TRUE(cut);
    std::string texts;
    for (std::size_t i = 0; i < kMaxCellCharacters / 7; ++i) texts += "_x0041_";
    std::string kept;
    for (std::size_t i = 0; i < kMaxCellCharacters / 7; ++i) kept += "_x005F_x0041_";
    EXPECT_EQ(sheetText(texts, cut), kept);
    EXPECT_FALSE(cut);
    EXPECT_EQ(sheetText("a" + texts, cut), "a" + kept.substr(0, kept.size() - 1));
    EXPECT_TRUE(cut);
}

}  // namespace
}  // namespace kavri
