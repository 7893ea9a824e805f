// SPDX-License-Identifier: MIT
// Why a page was not read, as a value; what its line says is the caller's business.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kavri {

struct Refusal {
    enum class Code : std::uint8_t {
        TooMuchTime,    // more CPU time than `time`
        TooMuchMemory,  // more address space than `bytes`
        TooMuchOutput,  // a reply larger than `bytes`
        Crashed,        // ended by the signal `number`
        Ended,          // ended with the exit status `number`
        BadReply,       // the reply broke the protocol
        Stalled,        // neither CPU time nor a byte for `time`
        NoWorker,       // none could be started: the error number `number`, 0 when the spawner has gone
        NotReady,       // a fresh worker did not say that it was ready
        PageTooLarge,   // a page of `bytes`, more than a request can carry
    };
    Code code;
    std::chrono::milliseconds time{0};
    std::size_t bytes = 0;
    int number = 0;

    static Refusal tooMuchTime(std::chrono::milliseconds allowed) { return {Code::TooMuchTime, allowed}; }
    static Refusal tooMuchMemory(std::size_t allowed) { return {Code::TooMuchMemory, {}, allowed}; }
    static Refusal tooMuchOutput(std::size_t limit) { return {Code::TooMuchOutput, {}, limit}; }
    static Refusal crashed(int signal) { return {Code::Crashed, {}, 0, signal}; }
    static Refusal ended(int status) { return {Code::Ended, {}, 0, status}; }
    static Refusal badReply() { return {Code::BadReply}; }
    static Refusal stalled(std::chrono::milliseconds backstop) { return {Code::Stalled, backstop}; }
    static Refusal noWorker(int error) { return {Code::NoWorker, {}, 0, error}; }
    static Refusal notReady() { return {Code::NotReady}; }
    static Refusal pageTooLarge(std::size_t size) { return {Code::PageTooLarge, {}, size}; }

    bool operator==(const Refusal&) const = default;
};

}  // namespace kavri
