// SPDX-License-Identifier: MIT
// Where the program's progress and error lines go.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kavri {

// Takes one line at a time, without its line feed.
using LineSink = std::function<void(std::string_view line)>;

// Standard output: each line written with its line feed and flushed at once, so that it shows
// while the run goes on. The shop's texts among a line reach the terminal only as
// terminalSafe() shows them. A standard output that is gone raises SIGPIPE for the process.
[[nodiscard]] LineSink standardOutput();

// `line` with every byte that a terminal could take for a command shown as "\xNN": the C0 controls
// (escape among them), DEL, the C1 controls and bytes that are not valid UTF-8. Such bytes could
// retitle or clear the terminal, forge lines or write to the clipboard. The bidirectional
// embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069), which could make a
// line read other than it is, are shown byte by byte the same way.
[[nodiscard]] std::string terminalSafe(std::string_view line);

// How many bytes of a shop's text a console line shows; no real order number comes near.
inline constexpr std::size_t kShopTextShown = 200;

// How much of a text from the shop a line shows: all of it up to kShopTextShown bytes, else that
// many, less the start of a character that would be split. Whoever words the line marks the cut.
[[nodiscard]] std::size_t shownLength(std::string_view text);

}  // namespace kavri
