// SPDX-License-Identifier: MIT
// Hands blocks of bytes to a thread of their own, which consumes them one at a time in the order
// they came, so that whoever writes them goes on at once: the table's deflate and writes run while
// the run waits for the shop. One block waits at most besides the one being consumed, and a writer
// with a third waits: what is held is two blocks, however much is written.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kavri {

class BlockHandoff {
public:
    // `consume` runs on the handoff's thread, never on two blocks at once.
    explicit BlockHandoff(std::function<void(std::string_view)> consume);
    // Consumes what was handed over, then ends the thread.
    ~BlockHandoff();
    BlockHandoff(const BlockHandoff&) = delete;
    BlockHandoff& operator=(const BlockHandoff&) = delete;

    // Takes a copy of `block`.
    void pass(std::string_view block);
    // Waits until every block handed over is consumed, and ends the thread; nothing may be passed after.
    void finish();

private:
    void consumeBlocks();

    std::function<void(std::string_view)> consume_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::string waiting_;  // the block handed over and not yet taken
    bool blockWaiting_ = false;
    bool busy_ = false;  // a block is being consumed
    bool finishing_ = false;
    std::thread thread_;
};

}  // namespace kavri
