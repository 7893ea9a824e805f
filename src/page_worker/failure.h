// SPDX-License-Identifier: MIT
// Why a worker's page failed: from how the export's reading of it ended and how the worker itself
// ended, as the spawner that replaced it tells, one refusal. Pure, so that every pair of the two
// is a case of a table.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "page_worker/limits.h"
#include "page_worker/refusal.h"

namespace kavri {

// How reading a page ended, where it did not end with a reply.
enum class ReadFailure : std::uint8_t {
    Late,            // the worker used up its CPU time
    Stalled,         // neither CPU time nor a byte for the backstop
    Closed,          // the worker's pipes closed: it ended
    ProtocolBreach,  // it answered what the protocol does not allow
};

// What replacing the failed worker told: how that one ended (its wait status), where the spawner
// could tell, and why no fresh one runs, where none does.
struct Replacement {
    std::optional<int> endedStatus;
    std::optional<Refusal> startFailure;
};

// Why the page was refused, within `cpuAllowed` and `limits`.
[[nodiscard]] Refusal classifyFailure(ReadFailure failure, const Replacement& replacement,
                                      std::chrono::milliseconds cpuAllowed, const PageWorkerLimits& limits);

}  // namespace kavri
