// SPDX-License-Identifier: MIT
#include "shop/order_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(OrderList, GivesTheOrdersInRangeInDocumentOrderAndWhetherAnOlderOneStandsThere) {
    RowEncoder encoder(1 << 20);
    // The older order stands before one that is in range, so a reader that stopped at it would
    // lose the last row.
    for (const ListRow& row : {ListRow{"new", "02.01.25"}, ListRow{"no date", ""}, ListRow{"bad date", "31.02.25"},
                               ListRow{"old", "31.12.24"}, ListRow{"after the old one", "01.01.25"}}) {
        ASSERT_TRUE(encoder.add(row));
    }
    const std::string payload = encoder.take();
    const auto rows = EncodedRows<ListRow>::check(payload).value();

    const OrderListPage page = parseOrderList(rows, 2025);
    std::vector<std::string> found;
    for (const ListedOrder& order : page.inRange)
        found.push_back(std::string(order.nr) + " " + std::string(order.date));
    // The rows without a usable date are dropped without a word.
    EXPECT_THAT(found, ::testing::ElementsAre("new 02.01.25", "after the old one 01.01.25"));
    EXPECT_TRUE(page.olderSeen);

    const OrderListPage allInRange = parseOrderList(rows, 2024);
    // From 2024 on, the order of 31.12.24 is in range too. The two undated rows still count
    // neither as in range nor as older, which is why `olderSeen` stays false.
    EXPECT_EQ(allInRange.inRange.size(), 3u);
    EXPECT_FALSE(allInRange.olderSeen);
}

}  // namespace
}  // namespace kavri
