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
// terminalSafe() shows them.
[[nodiscard]] LineSink standardOutput();

// `line` with every byte that a terminal could take for a command shown as "\xNN": the C0 controls
// (escape among them), DEL, the C1 controls and bytes that are not valid UTF-8. Such bytes could
// retitle or clear the terminal, forge lines or write to the clipboard.
[[nodiscard]] std::string terminalSafe(std::string_view line);

}  // namespace kavri
