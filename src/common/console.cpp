// SPDX-License-Identifier: MIT
#include "common/console.h"

#include <cstdio>

namespace kavri {

LineSink standardOutput() {
    return [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

}  // namespace kavri
