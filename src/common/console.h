// SPDX-License-Identifier: MIT
// Where the program's progress and error lines go.
#pragma once

#include <functional>
#include <string_view>

namespace kavri {

// Takes one line at a time, without its line feed.
using LineSink = std::function<void(std::string_view line)>;

// Standard output: each line written with its line feed and flushed at once, so that it shows
// while the run goes on.
[[nodiscard]] LineSink standardOutput();

}  // namespace kavri
