// SPDX-License-Identifier: MIT
#include "common/console.h"

#include <cstdio>

namespace kavri {

void say(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace kavri
