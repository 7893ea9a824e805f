// SPDX-License-Identifier: MIT
// The page worker: the shop's pages are read by a separate small program, locked down and limited
// in CPU time and memory, so that no page can hang the export, exhaust its memory or crash it. The
// export hands it one page at a time and gets back what the page gave, or why the page was refused.
//
// Each worker is started fresh from the reader program by a small spawner process, which is forked
// when the PageWorker is made: construct it before any thread or secret exists. A worker that uses
// up its CPU time, dies while it reads a page, stops making progress or answers nonsense is killed,
// its page refused, and a fresh one takes the next page. A worker that died while it waited for a
// page costs nothing: the page goes to a fresh one.
//
// What the pages mean is not this code's business: it carries a kind byte to the reader and bytes
// back, and checks only that the reply keeps to the protocol and its limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "page_worker/refusal.h"

namespace kavri {

struct PageWorkerLimits {
    // The worker's own CPU time for a page: this much, plus a share for each MiB of the page. A slow
    // shop or a busy desktop takes nothing from it.
    std::chrono::milliseconds cpuTime{2'000};
    std::chrono::milliseconds cpuTimePerMiB{500};
    std::size_t memoryBytes = std::size_t{512} << 20;  // address space beyond what the worker starts with
    // The backstop for a worker that stops making progress: no CPU time used and no byte moved for
    // this long, well beyond the 30 s that a request may take.
    std::chrono::milliseconds stallTime{60'000};
};

struct WorkerReply {
    std::string payload;             // what the page gave, when it was read
    std::optional<Refusal> refusal;  // why it was not
    // Once per PageWorker, with the first reply after a worker found the kernel refusing its
    // system-call filter: the kernel's reason. The other limits hold without it.
    std::optional<std::string> filterRefused;
};

class PageWorker {
public:
    // Opens the reader program at `readerProgram` and forks the spawner.
    explicit PageWorker(const std::string& readerProgram, PageWorkerLimits limits = {});
    // Stops the worker and the spawner and waits for both.
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Why no worker can ever be started (a reader program that cannot be opened, no spawner);
    // empty when one can.
    [[nodiscard]] const std::string& startError() const;

    // Hands a page to the worker, which reads it while the caller goes on: its reply, of at most
    // `replyLimit` bytes, is collected meanwhile. One page at a time: receive() comes before the
    // next send().
    void send(std::uint8_t kind, std::string page, std::size_t replyLimit);
    // The reply to the page sent last, waiting for it as long as the page's limits allow.
    [[nodiscard]] WorkerReply receive();
    [[nodiscard]] WorkerReply read(std::uint8_t kind, std::string page, std::size_t replyLimit) {
        send(kind, std::move(page), replyLimit);
        return receive();
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri
