// SPDX-License-Identifier: MIT
// The page worker: the shop's pages are read by a separate small program, locked down and limited
// in CPU time and memory, so that no page can hang the export, exhaust its memory or crash it. The
// export hands it one page at a time and gets back what the page gave, or why the page was refused.
//
// Each worker is started fresh from the reader program by a small spawner process, which is forked
// when the PageWorker is made: construct it before any thread or secret exists. A worker that uses
// up its CPU time, dies while it reads a page, stops making progress or answers nonsense is killed,
// its page refused, and a fresh one takes the next page. A worker that died while it waited for a
// page costs nothing: the page goes to a fresh one.
//
// What the pages mean is not this code's business: it carries a kind byte to the reader and bytes
// back, and checks only that the reply keeps to the protocol and its limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/error.h"
#include "page_worker/limits.h"
#include "page_worker/refusal.h"
#include "page_worker/start_failure.h"

namespace kavri {

// What became of a page handed to the worker: read, with what it gave; refused, with why; or
// stopped, with neither: the page worker is being stopped, or no page was handed over.
class WorkerReply {
public:
    enum class Outcome : std::uint8_t { Read, Refused, Stopped };

    [[nodiscard]] static WorkerReply read(std::string payload) { return {Outcome::Read, std::move(payload), {}}; }
    [[nodiscard]] static WorkerReply refused(Refusal refusal) { return {Outcome::Refused, {}, refusal}; }
    [[nodiscard]] static WorkerReply stopped() { return {Outcome::Stopped, {}, {}}; }

    [[nodiscard]] Outcome outcome() const { return outcome_; }
    // What the page gave; empty unless it was read.
    [[nodiscard]] const std::string& payload() const { return payload_; }
    [[nodiscard]] std::string takePayload() { return std::move(payload_); }
    // Why the page was refused; nothing unless it was.
    [[nodiscard]] const std::optional<Refusal>& refusal() const { return refusal_; }

private:
    WorkerReply(Outcome outcome, std::string payload, std::optional<Refusal> refusal)
        : outcome_(outcome), payload_(std::move(payload)), refusal_(refusal) {}

    Outcome outcome_;
    std::string payload_;
    std::optional<Refusal> refusal_;
};

class PageWorker {
public:
    // Opens the reader program at `readerProgram` and forks the spawner.
    explicit PageWorker(const std::string& readerProgram, PageWorkerLimits limits = {});
    // Stops the worker and the spawner and waits for both.
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Why no worker can ever be started, known once the first worker has said that it is ready or
    // failed to; nothing when one can be.
    [[nodiscard]] const std::optional<WorkerStartFailure>& startFailure() const;
    // Where the kernel refused the first worker its system-call filter, the kernel's reason, as that
    // worker said when it was ready; no error where the filter is in place. The other limits hold
    // without it.
    [[nodiscard]] Error filterRefused() const;

    // Hands a page to the worker, which reads it while the caller goes on: its reply, of at most
    // `replyLimit` bytes, is collected meanwhile. One page at a time: receive() comes before the
    // next send().
    void send(std::uint8_t kind, std::string page, std::size_t replyLimit);
    // The reply to the page sent last, waiting for it as long as the page's limits allow; stopped
    // when none was sent.
    [[nodiscard]] WorkerReply receive();
    [[nodiscard]] WorkerReply read(std::uint8_t kind, std::string page, std::size_t replyLimit) {
        send(kind, std::move(page), replyLimit);
        return receive();
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri
