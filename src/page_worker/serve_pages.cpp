// SPDX-License-Identifier: MIT
#include "page_worker/serve_pages.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <new>
#include <string_view>

#include "common/fd_io.h"
#include "page_worker/frames.h"
#include "page_worker/worker_exit.h"
#include "page_worker/worker_sandbox.h"

namespace kavri {

namespace {

bool writeFrame(ReplyType type, std::string_view payload) {
    const auto header = encodeFrameHeader(static_cast<std::uint8_t>(type), static_cast<std::uint32_t>(payload.size()));
    return writeAll(1, {header.data(), header.size()}) && writeAll(1, payload);
}

std::size_t memoryLimit(int argc, char** argv) {
    std::size_t bytes = 0;
    const std::string_view text = argc > 1 ? argv[1] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) exitFailure();
    return bytes;
}

}  // namespace

void exitOutOfMemory() { ::_exit(kWorkerExitOutOfMemory); }
void exitFailure() { ::_exit(kWorkerExitFailure); }

void servePages(int argc, char** argv, const PageHandler& handler) {
    // Running out of memory anywhere, the parser's arena included, ends the worker with a status that says so.
    std::set_new_handler([] { exitOutOfMemory(); });
    const Lockdown lockdown = lockDownPageWorker(memoryLimit(argc, argv));
    const std::string_view notice = std::string_view(lockdown.filterError).substr(0, kMaxNoticeBytes);
    if (!writeFrame(notice.empty() ? ReplyType::Ready : ReplyType::ReadyWithoutFilter, notice)) ::_exit(0);
    for (;;) {
        std::array<char, kRequestHeadSize> bytes{};
        if (!readExactly(0, bytes.data(), bytes.size())) ::_exit(0);
        const std::optional<RequestHead> head = decodeRequestHead(bytes);
        if (!head) exitFailure();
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
