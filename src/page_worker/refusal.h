// SPDX-License-Identifier: MIT
// Why a page was not read, as a value; what its line says is the run's business.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "common/error.h"

namespace kavri {

struct Refusal {
    enum class Code : std::uint8_t {
        TooMuchTime,    // more CPU time than `time`
        TooMuchMemory,  // more address space than `bytes`
        TooMuchOutput,  // a reply larger than `bytes`
        Crashed,        // ended by the signal `signal`
        Ended,          // ended with the exit status `exitStatus`
        BadReply,       // the reply broke the protocol
        Stalled,        // neither CPU time nor a byte for `time`
        NoWorker,       // none could be started, for the system's reason `error`
        NoSpawner,      // the spawner that starts workers has gone, or could not tell how one ended
        NotReady,       // a fresh worker did not say that it was ready
        PageTooLarge,   // a page of `bytes`, more than a request can carry
    };
    Code code = Code::BadReply;
    std::chrono::milliseconds time{0};
    std::size_t bytes = 0;
    int signal = 0;
    int exitStatus = 0;
    Error error{};

    static Refusal tooMuchTime(std::chrono::milliseconds allowed) {
        return {.code = Code::TooMuchTime, .time = allowed};
    }
    static Refusal tooMuchMemory(std::size_t allowed) { return {.code = Code::TooMuchMemory, .bytes = allowed}; }
    static Refusal tooMuchOutput(std::size_t limit) { return {.code = Code::TooMuchOutput, .bytes = limit}; }
    static Refusal crashed(int bySignal) { return {.code = Code::Crashed, .signal = bySignal}; }
    static Refusal ended(int status) { return {.code = Code::Ended, .exitStatus = status}; }
    static Refusal badReply() { return {.code = Code::BadReply}; }
    static Refusal stalled(std::chrono::milliseconds backstop) { return {.code = Code::Stalled, .time = backstop}; }
    static Refusal noWorker(Error reason) { return {.code = Code::NoWorker, .error = std::move(reason)}; }
    static Refusal noSpawner() { return {.code = Code::NoSpawner}; }
    static Refusal notReady() { return {.code = Code::NotReady}; }
    static Refusal pageTooLarge(std::size_t size) { return {.code = Code::PageTooLarge, .bytes = size}; }

    bool operator==(const Refusal&) const = default;
};

}  // namespace kavri
