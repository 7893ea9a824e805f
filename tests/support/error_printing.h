// SPDX-License-Identifier: MIT
// How an Error shows in a test's message: its words and its code.
#pragma once

#include <ostream>

#include "common/error.h"

namespace kavri {

inline std::ostream& operator<<(std::ostream& out, const Error& error) {
    return out << "Error{" << error.code().category().name() << ":" << error.code().value() << " \"" << error.words()
               << "\"}";
}

}  // namespace kavri
