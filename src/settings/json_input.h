// SPDX-License-Identifier: MIT
// The settings file's text made fit for nlohmann's reader, which is stricter than the JSON rules:
// what the rules allow reads as they say, what they do not stays for the reader to refuse.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

// Invalid UTF-8 inside a JSON string reads as U+FFFD; outside a string it stays a syntax error.
[[nodiscard]] std::string replaceInvalidUtf8(const std::string& text);

// nlohmann's reader is stricter than the JSON rules in two places: a number beyond the range of a
// double, and an escaped surrogate without its partner (which reads as U+FFFD). So every number
// becomes 0, since no number is ever used, and each lone surrogate escape becomes \ufffd. Anything
// that is not JSON stays as it is, for the reader to refuse.
[[nodiscard]] std::string withinReaderLimits(std::string_view text);

}  // namespace kavri
