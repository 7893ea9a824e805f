// SPDX-License-Identifier: MIT
#include "table/block_handoff.h"

#include <cassert>

#include "common/signal_free_thread.h"

namespace kavri {

// Hands blocks to one consumer thread through a single waiting slot. pass waits for the slot to be
// free and fills it, and consumeBlocks swaps the block out and runs consume_ without the lock. The
// flags are guarded by lock_, and changed_ serves the waits of both sides. The thread uses the
// other members at once, so thread_ must be initialised after them.
BlockHandoff::BlockHandoff(std::function<bool(const Block&)> consume, std::function<void()> end)
    : consume_(std::move(consume)), end_(std::move(end)), thread_(signalFreeThread([this] { consumeBlocks(); })) {}

BlockHandoff::~BlockHandoff() { finish(); }

bool BlockHandoff::pass(const Block& block) {
    std::unique_lock<std::mutex> lock(lock_);
    assert(!finishing_ && "a block passed after finish() would wait for a thread that has ended");
    if (finishing_) return false;
    changed_.wait(lock, [this] { return !blockWaiting_ || stopped_; });
    if (stopped_) return false;
    // Copied into the slot, so the caller may reuse its buffers once this returns.
    waitingPart_.assign(block.part);
    waiting_.assign(block.bytes);
    blockWaiting_ = true;
    changed_.notify_all();
    return true;
}

void BlockHandoff::finish() {
    {
        std::unique_lock<std::mutex> lock(lock_);
        // busy_ covers the block already taken out of the slot, so finishing waits for its
        // consume_ call too.
        changed_.wait(lock, [this] { return !blockWaiting_ && !busy_; });
        finishing_ = true;
        changed_.notify_all();
    }
    // After a first finish() the thread is no longer joinable, so the destructor's call passes
    // through.
    if (thread_.joinable()) thread_.join();
}

void BlockHandoff::consumeBlocks() {
    std::string part;
    std::string block;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        changed_.wait(lock, [this] { return blockWaiting_ || finishing_; });
        if (!blockWaiting_) break;
        // Swapping gives the slot last round's cleared strings, whose capacity can be reused.
        part.swap(waitingPart_);
        block.swap(waiting_);
        blockWaiting_ = false;
        busy_ = true;
        changed_.notify_all();
        lock.unlock();
        const bool more = consume_({part, block});
        part.clear();
        block.clear();
        lock.lock();
        busy_ = false;
        // A block that waits is dropped with the rest: the consumer wants none of them.
        if (!more) stopped_ = true;
        blockWaiting_ = blockWaiting_ && more;
        changed_.notify_all();
    }
    lock.unlock();
    // Runs on the consumer thread, also after consume_ has returned false, and before the join in
    // finish() returns.
    end_();
}

}  // namespace kavri
