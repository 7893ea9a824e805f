// SPDX-License-Identifier: MIT
#include "export/block_handoff.h"

#include "common/signal_free_thread.h"

namespace kavri {

// thread_ is declared last, so the members that consumeBlocks() uses are built before the thread
// starts.
BlockHandoff::BlockHandoff(std::function<void(std::string_view)> consume)
    : consume_(std::move(consume)), thread_(signalFreeThread([this] { consumeBlocks(); })) {}

BlockHandoff::~BlockHandoff() { finish(); }

void BlockHandoff::pass(std::string_view block) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [this] { return !blockWaiting_; });
    waiting_.assign(block);
    blockWaiting_ = true;
    changed_.notify_all();
}

void BlockHandoff::finish() {
    {
        std::unique_lock<std::mutex> lock(lock_);
        // An empty slot is not enough: the last block may have been taken but still be in
        // consume_, which busy_ tells.
        changed_.wait(lock, [this] { return !blockWaiting_ && !busy_; });
        finishing_ = true;
        changed_.notify_all();
    }
    // The destructor calls finish() again after an explicit call; the thread is then no longer
    // joinable.
    if (thread_.joinable()) thread_.join();
}

void BlockHandoff::consumeBlocks() {
    std::string block;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        changed_.wait(lock, [this] { return blockWaiting_ || finishing_; });
        if (!blockWaiting_) return;
        // Swapping hands the emptied string back as the next waiting_, so its capacity can be used
        // again.
        block.swap(waiting_);
        blockWaiting_ = false;
        busy_ = true;
        changed_.notify_all();
        // Consuming without the lock lets pass() fill the slot meanwhile.
        lock.unlock();
        consume_(block);
        block.clear();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace kavri
