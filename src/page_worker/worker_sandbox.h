// SPDX-License-Identifier: MIT
// The lock-down of a page worker, the program that parses the shop's pages. Once locked down it can
// read its requests, write its replies and manage its own memory, and nothing else: no file, socket
// or D-Bus, no new process, no executable memory.
#pragma once

#include <cstddef>
#include <system_error>

namespace kavri {

struct Lockdown {
    std::error_code filterError;  // why the kernel refused the system-call filter; none when it is in place
};

// Keeps descriptors 0 (the requests) and 1 (the replies) and closes every other one; then no core
// dumps, no file writes, no new descriptors or processes, at most `memoryBytes` of address space
// beyond what the process has now, no new privileges; last a seccomp filter that allows reading
// descriptor 0, writing descriptor 1, managing memory and its own CPU-time ceiling, answers file probes with EACCES and
// kills the process on any other call. Where the kernel refuses the filter, the rest holds and the result says why. The
// filter lets the worker read its own CPU time and set its own RLIMIT_CPU.
[[nodiscard]] Lockdown lockDownPageWorker(std::size_t memoryBytes);

}  // namespace kavri
