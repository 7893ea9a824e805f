// SPDX-License-Identifier: MIT
#include "support/proc_reading.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kavri::test {

namespace {

// Reads the kernel's text files under /proc and picks single values out of them. This function
// parses the stat file of each process for childrenOf to filter, while other functions take a
// whole file from procFile and cut out the line or field they need. Nothing is kept between calls,
// so each answer is a new snapshot, and a process may end between two of them. A stat file that
// can no longer be read is passed over here.
std::vector<Process> processes() {
    std::vector<Process> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state ppid ...; the name may hold spaces and parentheses.
        const std::size_t close = line.rfind(')');
        // In "42 (sh) S 7 ..." the last parenthesis is at 6, the state at 8 and the parent at 10;
        // a line too short to hold both is skipped.
        if (close == std::string::npos || close + 4 >= line.size()) continue;
        Process process{std::atoi(line.c_str()), 0, line[close + 2]};
        process.parent = std::atoi(line.c_str() + close + 4);
        found.push_back(process);
    }
    return found;
}

// The line of `status` (a status file's text) that begins with `name`, after its name.
std::string fieldOf(const std::string& status, const std::string& name) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        // The colon is part of the match, so a name that merely begins another one does not hit
        // it. The tab after the colon stays in the result.
        if (line.rfind(name + ":", 0) == 0) return line.substr(name.size() + 1);
    }
    return {};
}

}  // namespace

std::vector<Process> childrenOf(pid_t parent) {
    std::vector<Process> children;
    for (const Process& process : processes()) {
        if (process.parent == parent) children.push_back(process);
    }
    return children;
}

std::string procFile(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string statusField(pid_t pid, const std::string& name) { return fieldOf(procFile(pid, "status"), name); }

std::pair<char, long> stateAndUserTicks(pid_t pid) {
    const std::string stat = procFile(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return {'?', 0};
    // Starts behind the name, whose spaces would otherwise shift the count of fields.
    std::istringstream fields(stat.substr(close + 2));
    char state = '?';
    std::string skipped;
    long userTicks = 0;
    fields >> state;
    for (int i = 0; i < 10; ++i) fields >> skipped;  // ppid to cmajflt
    fields >> userTicks;
    return {state, userTicks};
}

std::pair<std::string, std::string> processLimit(pid_t pid, const std::string& name) {
    std::istringstream limits(procFile(pid, "limits"));
    for (std::string line; std::getline(limits, line);) {
        // A limit's name holds spaces itself ("Max open files"), so the line is cut after the name
        // before it is split. The values stay text, as they may read "unlimited".
        if (!line.starts_with(name)) continue;
        std::istringstream values(line.substr(name.size()));
        std::string soft;
        std::string hard;
        values >> soft >> hard;
        return {soft, hard};
    }
    return {};
}

bool inSignalMask(pid_t pid, const std::string& field, int signal, pid_t thread) {
    const std::string status = procFile(pid, thread == 0 ? "status" : "task/" + std::to_string(thread) + "/status");
    const std::string mask = fieldOf(status, field);
    // The mask is hexadecimal with signal 1 in the lowest bit: SIGTERM, 15, is bit 14, or 0x4000.
    // A missing line counts as not in the mask.
    return !mask.empty() && ((std::stoull(mask, nullptr, 16) >> (signal - 1)) & 1u);
}

std::vector<pid_t> threadsOf(pid_t pid) {
    std::vector<pid_t> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        threads.push_back(std::atoi(task.path().filename().c_str()));
    }
    return threads;
}

std::size_t openDescriptors() {
    // The count includes the descriptor that the iteration itself holds open, so compare two
    // counts with each other.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

}  // namespace kavri::test
