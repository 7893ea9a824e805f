// SPDX-License-Identifier: MIT
// The rule that types a workbook's cells from the CSV fields, and the text a cell holds. Whole
// workbooks are read back by another reader in tests/app/export_run_test.cpp.
#include "export/workbook.h"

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
        {6, "1234567890123456", CellKind::Text},  // past a double's digits
        {6, "123456789012345", CellKind::Quantity},
        {6, "+5", CellKind::Text},
        {11, "12,50", CellKind::Amount},
        {12, "-3,5", CellKind::Amount},
        {12, "37", CellKind::Amount},
        {11, "2.750,89", CellKind::Text},
        {11, "1.234", CellKind::Text},
        {11, ",5", CellKind::Text},
        {11, "12,", CellKind::Text},
        {0, "12345", CellKind::Text},
        {2, "=1+1", CellKind::Text},
        {3, "12.03.25", CellKind::Text},
    };
    for (const Case& c : cases) EXPECT_EQ(cellKindOf(c.column, c.field), c.kind) << c.column << " " << c.field;
}

TEST(CellText, IsValidUtf8WithinTheCellLimitAndReadsAsWritten) {
    bool cut = false;
    EXPECT_EQ(cellText("Gr\xF6\xDF"
                       "e",
                       cut),
              "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
              "e");
    EXPECT_EQ(cellText("gr\xC3\xBCn \x1b[31m", cut), "gr\xC3\xBCn \x1b[31m");
    EXPECT_EQ(cellText("_x0041_ and _x41_", cut), "_x005F_x0041_ and _x41_");
    EXPECT_FALSE(cut);

    // A cell's worth of characters, some of two bytes, stays whole; one more is cut.
    const std::string full = std::string(kMaxCellCharacters - 1, 'a') + "\xC3\xBC";
    EXPECT_EQ(cellText(full, cut), full);
    EXPECT_FALSE(cut);
    EXPECT_EQ(cellText(full + "\xC3\xBC", cut), full);
    EXPECT_TRUE(cut);
}

}  // namespace
}  // namespace kavri
