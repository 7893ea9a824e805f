// SPDX-License-Identifier: MIT
#include "page_worker/serve_pages.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <new>
#include <string>
#include <string_view>

#include "common/fd_io.h"
#include "page_worker/frames.h"
#include "page_worker/worker_exit.h"
#include "page_worker/worker_sandbox.h"

namespace kavri {

namespace {

bool writeFrame(ReplyType type, std::string_view payload) {
    const auto header = encodeFrameHeader(static_cast<std::uint8_t>(type), static_cast<std::uint32_t>(payload.size()));
    return !writeAll(1, {header.data(), header.size()}) && !writeAll(1, payload);
}

// Argument `index` as a number, as the spawner gives it.
std::uint64_t numberArgument(int argc, char** argv, int index) {
    std::uint64_t value = 0;
    const std::string_view text = argc > index ? argv[index] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) exitFailure();
    return value;
}

// The kernel ends this worker once it has used the CPU time that the export allows a page of
// `pageBytes`, and one to two seconds more: the export's own watch counts the same time, but only
// while the export runs, and a stopped export (Ctrl+Z) must not leave a page burning the machine.
// The hard limit goes down with the soft one, so that nothing the page makes the reader do can
// raise either again; as it never goes up, a worker whose hard limit leaves a page less than its
// time (and a second) ends before it takes the page, which then goes to a fresh worker. False then.
bool limitCpuTimeForPage(std::uint64_t cpuMs, std::uint64_t cpuMsPerMiB, std::size_t pageBytes) {
    rusage used{};
    rlimit current{};
    if (::getrusage(RUSAGE_SELF, &used) != 0 || ::getrlimit(RLIMIT_CPU, &current) != 0) return false;
    const std::uint64_t usedMs = static_cast<std::uint64_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000 +
                                 static_cast<std::uint64_t>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000;
    const std::uint64_t neededMs = usedMs + cpuMs + cpuMsPerMiB * (pageBytes >> 10) / 1024 + 1000;
    const rlim_t hard = std::min<rlim_t>(current.rlim_max, (neededMs + 999) / 1000 + 1);
    if (hard * 1000 < neededMs) return false;
    const rlimit ceiling{hard - 1, hard};  // SIGXCPU at the soft limit, which the export names as time
    return ::setrlimit(RLIMIT_CPU, &ceiling) == 0;
}

}  // namespace

void exitOutOfMemory() { ::_exit(kWorkerExitOutOfMemory); }
void exitFailure() { ::_exit(kWorkerExitFailure); }

void servePages(int argc, char** argv, const PageHandler& handler) {
    // Running out of memory anywhere, the parser's arena included, ends the worker with a status that says so.
    std::set_new_handler([] { exitOutOfMemory(); });
    const std::uint64_t memoryBytes = numberArgument(argc, argv, 1);
    const std::uint64_t cpuMs = numberArgument(argc, argv, 2);
    const std::uint64_t cpuMsPerMiB = numberArgument(argc, argv, 3);
    const Lockdown lockdown = lockDownPageWorker(memoryBytes);
    // The first frame says how the worker is locked down: without its filter, the kernel's reason,
    // as its error number in decimal.
    const std::string notice = lockdown.filterError ? std::to_string(lockdown.filterError.value()) : "";
    if (!writeFrame(lockdown.filterError ? ReplyType::ReadyWithoutFilter : ReplyType::Ready, notice)) ::_exit(0);
    for (;;) {
        std::array<char, kRequestHeadSize> bytes{};
        if (!readExactly(0, bytes.data(), bytes.size())) ::_exit(0);
        const std::optional<RequestHead> head = decodeRequestHead(bytes);
        if (!head) exitFailure();
        if (!limitCpuTimeForPage(cpuMs, cpuMsPerMiB, head->pageBytes)) ::_exit(0);
        std::string page(head->pageBytes, '\0');
        if (!readExactly(0, page.data(), page.size())) ::_exit(0);
        if (!writeFrame(ReplyType::Taken, {})) ::_exit(0);

        std::optional<std::string> reply;
        try {
            reply = handler(head->kind, std::move(page), head->replyLimit);
        } catch (...) {
            exitFailure();
        }
        if (reply && reply->size() > head->replyLimit) exitFailure();
        if (!(reply ? writeFrame(ReplyType::Reply, *reply) : writeFrame(ReplyType::TooMuchOutput, {}))) ::_exit(0);
    }
}

}  // namespace kavri
