// SPDX-License-Identifier: MIT
// Progress and error lines on standard output.
#pragma once

#include <string_view>

namespace kavri {

// Writes `text` as it stands (callers end their lines with "\n") and flushes it at once, so that
// each line shows while the run goes on.
void say(std::string_view text);

}  // namespace kavri
