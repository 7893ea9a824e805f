// SPDX-License-Identifier: MIT
// The spawner: a small process, forked from the export while the export has no thread and no
// secret, that starts every worker afresh from the reader program, with an empty environment and
// only its two pipes. The export asks it for a fresh worker; it kills and reaps the one it had,
// starts the next and hands back the ends of its pipes. Only the spawner signals and reaps
// workers, so no process id is used after it was freed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <system_error>

#include "common/unique_fd.h"
#include "page_worker/limits.h"

namespace kavri {

// How long the spawner may take to replace a worker, and to end when the export goes: it only
// kills, reaps, forks and executes.
inline constexpr std::chrono::seconds kSpawnerTime{10};

struct FreshWorker {
    pid_t pid = 0;                   // > 0 when a worker runs; its pipes come along
    UniqueFd requests;               // the export's end of the worker's requests
    UniqueFd replies;                // and of its replies
    std::error_code startError;      // why no worker could be started
    std::optional<int> endedStatus;  // the wait status of the worker it replaced, where there was one
};

class Spawner {
public:
    Spawner() = default;
    // Ends the spawner, and with it its worker.
    ~Spawner() { stop(); }
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;

    // Forks the spawner for the reader program open at `reader`; why it could not, or no error.
    [[nodiscard]] std::error_code start(int reader, const PageWorkerLimits& limits);
    [[nodiscard]] bool running() const { return control_.isOpen(); }
    // Kills and reaps the worker the spawner had, and starts a fresh one. Nothing when the spawner
    // has gone or does not answer within kSpawnerTime; it is stopped then.
    [[nodiscard]] std::optional<FreshWorker> replaceWorker();
    // Closes the control socket, on which the spawner ends its worker and itself; waits for it at
    // most kSpawnerTime, then kills it.
    void stop();

private:
    pid_t pid_ = -1;
    UniqueFd control_;
};

}  // namespace kavri
