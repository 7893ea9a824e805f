// SPDX-License-Identifier: MIT
// Every way out of the export by a signal ends it cleanly: Ctrl+C (SIGINT), SIGTERM, a terminal that
// is closed (SIGHUP) and a standard output that is gone (SIGPIPE). The run's temporary file is
// removed, so that an earlier file stays as it was, one line says so, and the process ends as the
// signal ends it.
#pragma once

#include <string>

namespace kavri {

// Installs the handlers for its lifetime; one at a time. The signals wait until arm() or
// armWithoutFile(), so that none can come between the making of the file and its guard.
class InterruptGuard {
public:
    InterruptGuard();
    // Puts the previous handlers and signal mask back, then acts on a signal that was held back.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // From now on a signal removes `temporaryName`; `finalName` is named in the line.
    void arm(const std::string& temporaryName, const std::string& finalName);
    // From now on a signal only prints its line: the run has no file.
    void armWithoutFile();
    // From now on a signal waits until the guard goes: the run is putting its file in place.
    void holdBack();
};

}  // namespace kavri
