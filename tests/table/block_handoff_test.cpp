// SPDX-License-Identifier: MIT
// The hand-off of the table's blocks to a thread of their own: order, parts, the end, a consumer
// that wants no more, and how much it holds.
#include "table/block_handoff.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace kavri {
namespace {

TEST(BlockHandoff, ConsumesEveryBlockInOrderOnOneThreadOfItsOwnAndEndsThere) {
    std::vector<std::string> seen;
    std::set<std::thread::id> threads;
    {
        BlockHandoff handoff(
            [&](const BlockHandoff::Block& block) {
                seen.push_back(std::string(block.part) + ":" + std::string(block.bytes));
                threads.insert(std::this_thread::get_id());
                return true;
            },
            [&] {
                seen.emplace_back("end");
                threads.insert(std::this_thread::get_id());
            });
        for (int i = 0; i < 100; ++i) {
            const std::string bytes = std::to_string(i);
            EXPECT_TRUE(handoff.pass({i % 10 == 0 ? "part" + bytes : std::string(), bytes}));
        }
        handoff.finish();
    }
    ASSERT_EQ(seen.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)],
                  (i % 10 == 0 ? "part" + std::to_string(i) : "") + ":" + std::to_string(i));
    }
    EXPECT_EQ(seen.back(), "end");
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(BlockHandoff, AConsumerThatWantsNoMoreIsGivenNoMore) {
    std::vector<std::string> consumed;
    bool ended = false;
    BlockHandoff handoff(
        [&](const BlockHandoff::Block& block) {
            consumed.emplace_back(block.bytes);
            return consumed.size() < 3;
        },
        [&] { ended = true; });
    bool lastTaken = true;
    for (int i = 1; i <= 10; ++i) lastTaken = handoff.pass({{}, std::to_string(i)});
    handoff.finish();
    EXPECT_EQ(consumed, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(lastTaken);
    EXPECT_TRUE(ended);
}

TEST(BlockHandoff, HoldsTheBlockBeingConsumedAndOneMoreAtMost) {
    // While the consumer is on its first block, a writer with a third block waits: that third block
    // is not taken for as long as the first is being consumed.
    std::mutex lock;
    std::condition_variable changed;
    bool thirdTaken = false;
    bool thirdTakenDuringFirst = true;
    BlockHandoff handoff(
        [&](const BlockHandoff::Block& block) {
            if (block.bytes == "1") {
                std::unique_lock<std::mutex> held(lock);
                thirdTakenDuringFirst =
                    changed.wait_for(held, std::chrono::milliseconds(300), [&] { return thirdTaken; });
            }
            return true;
        },
        [] {});
    for (const char* block : {"1", "2", "3"}) handoff.pass({{}, block});
    {
        const std::lock_guard held(lock);
        thirdTaken = true;
        changed.notify_all();
    }
    handoff.finish();
    EXPECT_FALSE(thirdTakenDuringFirst);
}

TEST(BlockHandoff, ABlockPassedAfterTheEndIsAMistakeThatWaitsForNothing) {
    // It would wait for a thread that has ended: a checked build stops at once, another refuses it.
    BlockHandoff handoff([](const BlockHandoff::Block&) { return true; }, [] {});
    handoff.finish();
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(handoff.pass({{}, "late"})), "after finish");
}

}  // namespace
}  // namespace kavri
