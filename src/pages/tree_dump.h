// SPDX-License-Identifier: MIT
// For tests: a parsed page's whole tree in the form of the html5lib tree-construction tests, which
// the readers never need.
#pragma once

#include <string>

#include "pages/page.h"

namespace kavri {

// The tree as the html5lib tree-construction tests write theirs ("| <html>" and so on).
[[nodiscard]] std::string treeDump(const Page& page);

}  // namespace kavri
