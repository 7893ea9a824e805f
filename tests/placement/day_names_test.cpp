// SPDX-License-Identifier: MIT
#include "placement/day_names.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

// Checks that the functions which make the names of a day's export files and the one which reads
// them back agree on one pattern, with a zero-padded date, the mode and an optional mark for
// incomplete exports.
TEST(DayNames, CarryTheDateAndTheMode) {
    EXPECT_EQ(csvFileName({2025, 3, 14}, "offen"), "kavri-orders-2025-03-14-offen.csv");
    const DayNames names(csvFileName({2026, 12, 1}, "alle"));
    EXPECT_EQ(names.day.csv, "kavri-orders-2026-12-01-alle.csv");
    EXPECT_EQ(names.day.table, "kavri-orders-2026-12-01-alle.xlsx");
    EXPECT_EQ(names.beside.csv, "kavri-orders-2026-12-01-alle-unvollstaendig.csv");
    EXPECT_EQ(names.beside.table, "kavri-orders-2026-12-01-alle-unvollstaendig.xlsx");
    // A name without a slash belongs to the current folder.
    EXPECT_EQ(names.folder, ".");
    EXPECT_EQ(DayNames("/home/anna/kavri-orders-2026-12-01-alle.csv").folder, "/home/anna");
}

TEST(DayNames, AreReadBackAsTheyAreMade) {
    const std::string made = csvFileName({2026, 3, 9}, "offen");
    const std::optional<ExportName> parsed = parseExportName(made);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(csvFileName(parsed->day, "offen"), made);
    // The rest starts at the hyphen right behind the date.
    EXPECT_EQ(parsed->rest, "-offen.csv");
    EXPECT_EQ(parseExportName(incompleteFileName(made))->rest, "-offen-unvollstaendig.csv");
    // In turn: a month of one digit, a letter in the day, a name that ends within the date, and a
    // wrong prefix.
    for (const std::string_view other : {"kavri-orders-2026-3-09-offen.csv", "kavri-orders-2026-03-0x-offen.csv",
                                         "kavri-orders-2026-03", "orders-2026-03-09-offen.csv"}) {
        EXPECT_FALSE(parseExportName(other)) << other;
    }
}

}  // namespace
}  // namespace kavri
