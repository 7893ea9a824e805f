// SPDX-License-Identifier: MIT
// The lines of a program that cannot start: it cannot tell where it lies, finds no desktop, or
// its page reader cannot run.
#pragma once

#include <string>

#include "page_worker/start_failure.h"

namespace kavri {

[[nodiscard]] std::string unknownPlaceLine();
[[nodiscard]] std::string noDisplayLine();
// Why the page reader at `reader` cannot be started, and the line that stops the program for it.
[[nodiscard]] std::string startFailureText(const WorkerStartFailure& failure, const std::string& reader);
[[nodiscard]] std::string readerFailureLine(const WorkerStartFailure& failure, const std::string& reader);

}  // namespace kavri
