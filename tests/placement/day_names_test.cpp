// SPDX-License-Identifier: MIT
#include "placement/day_names.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(DayNames, CarryTheDateAndTheMode) {
    EXPECT_EQ(csvFileName({2025, 3, 14}, "offen"), "kavri-orders-2025-03-14-offen.csv");
    const DayNames names(csvFileName({2026, 12, 1}, "alle"));
    EXPECT_EQ(names.day.csv, "kavri-orders-2026-12-01-alle.csv");
    EXPECT_EQ(names.day.table, "kavri-orders-2026-12-01-alle.xlsx");
    EXPECT_EQ(names.beside.csv, "kavri-orders-2026-12-01-alle-unvollstaendig.csv");
    EXPECT_EQ(names.beside.table, "kavri-orders-2026-12-01-alle-unvollstaendig.xlsx");
    EXPECT_EQ(names.folder, ".");
    EXPECT_EQ(DayNames("/home/anna/kavri-orders-2026-12-01-alle.csv").folder, "/home/anna");
}

}  // namespace
}  // namespace kavri
