// SPDX-License-Identifier: MIT
#include "page_worker/failure.h"

#include <sys/wait.h>

#include <csignal>

#include "page_worker/worker_exit.h"

namespace kavri {

Refusal classifyFailure(ReadFailure failure, const Replacement& replacement, std::chrono::milliseconds cpuAllowed,
                        const PageWorkerLimits& limits) {
    switch (failure) {
        case ReadFailure::Late: return Refusal::tooMuchTime(cpuAllowed);
        case ReadFailure::Stalled: return Refusal::stalled(limits.stallTime);
        case ReadFailure::ProtocolBreach: return Refusal::badReply();
        case ReadFailure::Closed: break;
    }
    // The worker ended: how, its wait status says.
    if (!replacement.endedStatus) return replacement.startFailure.value_or(Refusal::noSpawner());
    const int status = *replacement.endedStatus;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kWorkerExitOutOfMemory)
        return Refusal::tooMuchMemory(limits.memoryBytes);
    // The kernel's own ceiling on CPU time, which holds while the export itself is stopped.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return Refusal::tooMuchTime(cpuAllowed);
    if (WIFSIGNALED(status)) return Refusal::crashed(WTERMSIG(status));
    return Refusal::ended(WIFEXITED(status) ? WEXITSTATUS(status) : 0);
}

}  // namespace kavri
