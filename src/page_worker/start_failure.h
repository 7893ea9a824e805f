// SPDX-License-Identifier: MIT
// Why no page worker can be started, as a value; what its line says is the caller's business.
#pragma once

#include <cstdint>

#include "common/error.h"

namespace kavri {

struct WorkerStartFailure {
    enum class Step : std::uint8_t {
        OpenReader,      // the reader program could not be opened
        StartSpawner,    // the spawner, or what the export needs to watch it, could not be made
        StartReader,     // the spawner could not run the reader; no `error` when the spawner has gone
        ReaderNotReady,  // the reader ran, but did not say that it was ready
    };
    Step step;
    Error error;  // the system's reason, where there is one

    bool operator==(const WorkerStartFailure&) const = default;
};

}  // namespace kavri
