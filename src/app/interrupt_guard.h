// SPDX-License-Identifier: MIT
// SIGINT and SIGTERM during the export end it cleanly: the run's temporary file is removed, so that
// an earlier file stays as it was, one line says so, and the process ends as the signal ends it.
#pragma once

#include <string>

namespace kavri {

// Installs the handlers for its lifetime; one at a time. Until arm(), a signal only prints its line.
class InterruptGuard {
public:
    InterruptGuard();
    // Puts the previous handlers back, then acts on a signal that was held back.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // From now on a signal removes `temporaryName`; `finalName` is named in the line.
    void arm(const std::string& temporaryName, const std::string& finalName);
    // From now on a signal waits until the guard goes: the run is putting its file in place.
    void holdBack();
};

}  // namespace kavri
