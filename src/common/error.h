// SPDX-License-Identifier: MIT
// A failure and its reason as one value, for every room: a code, and the words that go with it.
// The code is the system's error number (std::generic_category) where the system gives the
// reason, else a room's own enum in a category of that room's. The words say what failed ("open
// kavri-orders-….csv") or carry a library's own account where it gives no code ("Post \"…\": SSL
// certificate problem: …"). An Error without a code is no failure: test it with its explicit bool.
// What the dealer reads is made of it in one place, the run's words (app/run_words.h).
#pragma once

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace kavri {

// The reason of the system call that failed just now, as errno holds it: read right after the call.
[[nodiscard]] inline std::error_code lastSystemError() { return {errno, std::generic_category()}; }

class Error {
public:
    Error() = default;
    explicit Error(std::error_code code, std::string words = {}) : code_(code), words_(std::move(words)) {}

    // The system's error number, as errno holds it now, with `words`.
    [[nodiscard]] static Error fromErrno(std::string words = {}) { return Error(lastSystemError(), std::move(words)); }
    [[nodiscard]] static Error fromNumber(int number, std::string words = {}) {
        return Error(std::error_code(number, std::generic_category()), std::move(words));
    }

    explicit operator bool() const { return static_cast<bool>(code_); }
    [[nodiscard]] const std::error_code& code() const { return code_; }
    [[nodiscard]] const std::string& words() const { return words_; }
    [[nodiscard]] bool isSystemError() const { return code_.category() == std::generic_category(); }

    bool operator==(const Error&) const = default;

private:
    std::error_code code_;
    std::string words_;
};

}  // namespace kavri
