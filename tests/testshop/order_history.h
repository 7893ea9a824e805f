// SPDX-License-Identifier: MIT
// Made-up but plausible order histories for the demo shop and the benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "common/date.h"
#include "testshop/shop_pages.h"

namespace kavri::test {

struct HistoryOptions {
    Date newest;  // date of the newest order
    int orders = 60;
    int daysBetween = 9;  // on average, between two orders
    int minArticles = 1;
    int maxArticles = 12;
    uint64_t seed = 4711;
};

// Orders newest first, German article names, prices in euros; older orders mostly delivered,
// recent ones partly open. The same options give the same history.
[[nodiscard]] std::vector<ShopOrder> makeOrderHistory(const HistoryOptions& options);

}  // namespace kavri::test
