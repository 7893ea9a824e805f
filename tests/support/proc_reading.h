// SPDX-License-Identifier: MIT
// What /proc tells of a process, for tests that look at a program from outside: its children and
// their states, its CPU time, its limits, its signal masks and its open descriptors.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kavri::test {

struct Process {
    pid_t pid;
    pid_t parent;
    char state;
};

[[nodiscard]] std::vector<Process> childrenOf(pid_t parent);
// The whole of /proc/<pid>/<name>; empty when it cannot be read.
[[nodiscard]] std::string procFile(pid_t pid, const std::string& name);
// One line of /proc/<pid>/status, after its name; empty when there is none.
[[nodiscard]] std::string statusField(pid_t pid, const std::string& name);
// The process's state letter and the CPU time it has used in user mode, in clock ticks.
[[nodiscard]] std::pair<char, long> stateAndUserTicks(pid_t pid);
// One limit of /proc/<pid>/limits: its soft and hard value.
[[nodiscard]] std::pair<std::string, std::string> processLimit(pid_t pid, const std::string& name);
// Whether `signal` is in the mask `field` ("SigBlk", "SigCgt") of the process, or of its `thread`.
[[nodiscard]] bool inSignalMask(pid_t pid, const std::string& field, int signal, pid_t thread = 0);
// The threads of the process.
[[nodiscard]] std::vector<pid_t> threadsOf(pid_t pid);
[[nodiscard]] std::size_t openDescriptors();

}  // namespace kavri::test
