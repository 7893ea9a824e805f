// SPDX-License-Identifier: MIT
// What a page worker may spend on a page: the figures that the export watches and the spawner hands
// to each worker it starts.
#pragma once

#include <chrono>
#include <cstddef>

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

}  // namespace kavri
