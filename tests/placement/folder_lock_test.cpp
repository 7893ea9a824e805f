// SPDX-License-Identifier: MIT
// The turn of a run in its folder: a wait as short as another run's ordinary placing passes
// without a word. (A wait past the moment is said: RunOutputTest.OnlyTheUsersOwnRunsHoldItsTurnAndAWaitIsSaid.)
#include "placement/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "support/temp_dir.h"

namespace kavri {
namespace {

TEST(FolderLock, AWaitAsShortAsAnotherRunsPlacingIsNotSaid) {
    test::TempDir dir;
    const std::string folder = dir.path().string();
    for (int run = 0; run < 5; ++run) {
        std::optional<FolderLock> first(std::in_place, folder, [] {});
        ASSERT_TRUE(first->held());
        std::atomic<bool> asking = false;
        // The first run places its pair, as a slow disk does it, while the second asks for its turn.
        std::thread placing([&] {
            while (!asking) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            first.reset();
        });
        bool said = false;
        asking = true;
        const FolderLock second(folder, [&] { said = true; });
        placing.join();
        EXPECT_TRUE(second.held());
        EXPECT_FALSE(said) << "run " << run;
    }
}

}  // namespace
}  // namespace kavri
