// SPDX-License-Identifier: MIT
#include "placement/run_liveness.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "common/ascii.h"
#include "common/fd_io.h"
#include "common/files.h"
#include "common/unique_fd.h"

namespace kavri {

namespace {

constexpr std::size_t kPartDigits = 8;
constexpr std::string_view kUnknownPart = "00000000";

// The first eight hex digits of the file at `path` (a machine id, or a boot id), in lower case;
// kUnknownPart where there are none.
std::string hexStart(const char* path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text || text->size() < kPartDigits) return std::string(kUnknownPart);
    std::string digits = text->substr(0, kPartDigits);
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit)) return std::string(kUnknownPart);
    std::transform(digits.begin(), digits.end(), digits.begin(), [](char c) { return asciiLower(c); });
    return digits;
}

// This machine and this boot, eight hex digits each.
const std::string& machineAndBoot() {
    static const std::string both = hexStart("/etc/machine-id") + hexStart("/proc/sys/kernel/random/boot_id");
    return both;
}

struct Process {
    char state = '?';
    unsigned long long start = 0;  // clock ticks after the boot
};

// The state and start of process `pid`; nothing where they cannot be read, and `gone` where there
// is no such process.
std::optional<Process> processAt(pid_t pid, bool& gone) {
    const UniqueFd fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    gone = !fd.isOpen() && (errno == ENOENT || errno == ESRCH);
    if (!fd.isOpen()) return std::nullopt;
    // The whole line comes in one read: procfs gives it at once.
    char buffer[4096];
    const ssize_t n = retryOnInterrupt([&] { return ::read(fd.get(), buffer, sizeof buffer); });
    if (n <= 0) return std::nullopt;
    const std::string_view stat(buffer, static_cast<std::size_t>(n));
    // "pid (comm) state ppid …": the name may hold anything, so the fields count from its last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos || close + 2 >= stat.size()) return std::nullopt;
    Process process;
    process.state = stat[close + 2];
    std::size_t at = close + 2;  // the state, field 3; the start is field 22
    for (int field = 3; field < 22 && at != std::string_view::npos; ++field) at = stat.find(' ', at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    const auto parsed = std::from_chars(stat.data() + at + 1, stat.data() + stat.size(), process.start);
    if (parsed.ec != std::errc()) return std::nullopt;
    return process;
}

struct Tag {
    std::string_view machineAndBoot;
    pid_t pid = 0;
    unsigned long long start = 0;
};

std::optional<Tag> parseTag(std::string_view text) {
    if (text.size() < 2 * kPartDigits + 4 || text[2 * kPartDigits] != '-') return std::nullopt;
    Tag tag;
    tag.machineAndBoot = text.substr(0, 2 * kPartDigits);
    if (!std::all_of(tag.machineAndBoot.begin(), tag.machineAndBoot.end(), isHexDigit)) return std::nullopt;
    const char* end = text.data() + text.size();
    const auto pid = std::from_chars(text.data() + 2 * kPartDigits + 1, end, tag.pid);
    if (pid.ec != std::errc() || pid.ptr == end || *pid.ptr != '-' || tag.pid <= 0) return std::nullopt;
    const auto start = std::from_chars(pid.ptr + 1, end, tag.start);
    if (start.ec != std::errc() || start.ptr != end || start.ptr == pid.ptr + 1) return std::nullopt;
    return tag;
}

}  // namespace

std::string runTag() {
    const pid_t pid = ::getpid();
    bool gone = false;
    const std::optional<Process> self = processAt(pid, gone);
    return machineAndBoot() + "-" + std::to_string(pid) + "-" + std::to_string(self ? self->start : 0);
}

bool isRunTag(std::string_view tag) { return parseTag(tag).has_value(); }

Liveness livenessOf(std::string_view runTag) {
    const std::optional<Tag> tag = parseTag(runTag);
    const std::string_view mine = machineAndBoot();
    const std::string_view machine = mine.substr(0, kPartDigits);
    if (!tag || machine == kUnknownPart || tag->machineAndBoot.substr(0, kPartDigits) != machine) {
        return Liveness::Unknown;
    }
    const std::string_view boot = mine.substr(kPartDigits);
    if (tag->machineAndBoot.substr(kPartDigits) != boot) {
        return boot == kUnknownPart ? Liveness::Unknown : Liveness::Dead;
    }
    bool noProcess = false;
    const std::optional<Process> process = processAt(tag->pid, noProcess);
    if (!process) return noProcess ? Liveness::Dead : Liveness::Unknown;
    // A zombie has ended; a process that started at another time took the number since.
    const bool ended = process->state == 'Z' || process->state == 'X' || process->start != tag->start;
    return ended ? Liveness::Dead : Liveness::Alive;
}

}  // namespace kavri
