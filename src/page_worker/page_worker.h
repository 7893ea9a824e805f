// SPDX-License-Identifier: MIT
// The page worker: the shop's pages are parsed in a child process, locked down and limited in time
// and memory, so that no page can hang the export, exhaust its memory or crash it. The export hands
// it one page at a time and gets back the cells the page holds, or why the page was refused.
//
// The child that parses is started by a small spawner process that is forked when the PageWorker is
// made: construct it before any thread or secret exists, since every worker is a copy of the process
// as it was then. A worker that is late, dies or answers nonsense is killed, its page refused, and a
// fresh one takes the next page.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "shop/page_reading.h"

namespace kavri {

// What runs in the worker for each page: the page's cells, or nothing when they would pass the
// page's output limit.
using PageReader = std::function<std::optional<std::vector<std::string>>(PageKind kind, std::string page)>;

struct PageWorkerLimits {
    // A page has this long, plus a share for its size, from the moment it is handed over.
    std::chrono::milliseconds baseTime{2'000};
    std::chrono::milliseconds timePerMiB{500};
    std::size_t memoryBytes = std::size_t{512} << 20;  // address space beyond what the worker starts with
};

struct PageReading {
    std::vector<std::string> cells;  // row after row, cellsPerRow(kind) to a row
    std::string refusal;             // why the page was refused, in German; empty when it was read
};

class PageWorker {
public:
    // `lines` hears, once, when the kernel refuses the system-call filter.
    explicit PageWorker(PageReader reader = readPageCells, PageWorkerLimits limits = {},
                        LineSink lines = standardOutput());
    // Stops the worker and the spawner and waits for both.
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Hands a page to the worker, which reads it while the caller goes on.
    void send(PageKind kind, const std::string& page);
    // What the worker made of the page last sent, waiting for it up to the page's deadline.
    [[nodiscard]] PageReading receive();
    [[nodiscard]] PageReading read(PageKind kind, const std::string& page) {
        send(kind, page);
        return receive();
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri
