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
    // A block of bytes, and the name of the part it begins where it begins one (empty: it goes on
    // with the part before).
    struct Block {
        std::string_view part;
        std::string_view bytes;
    };

    // `consume` runs on the handoff's thread, never on two blocks at once; once it gives false it
    // is given no more. `end` runs there after the last block.
    BlockHandoff(std::function<bool(const Block&)> consume, std::function<void()> end);
    // Consumes what was handed over, then ends the thread.
    ~BlockHandoff();
    BlockHandoff(const BlockHandoff&) = delete;
    BlockHandoff& operator=(const BlockHandoff&) = delete;

    // Takes a copy of `block`; false, and nothing taken, once the consumer wants no more, or once
    // finish() has begun (a caller's mistake: there is no thread left to take it).
    bool pass(const Block& block);
    // Waits until every block handed over is consumed and `end` has run, and ends the thread.
    void finish();

private:
    void consumeBlocks();

    std::function<bool(const Block&)> consume_;
    std::function<void()> end_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::string waitingPart_;  // the block handed over and not yet taken
    std::string waiting_;
    bool blockWaiting_ = false;
    bool busy_ = false;     // a block is being consumed
    bool stopped_ = false;  // the consumer wants no more
    bool finishing_ = false;
    std::thread thread_;
};

}  // namespace kavri
