// SPDX-License-Identifier: MIT
// Why a page was skipped, in the words of its line: "Auftrag … übersprungen: <reason>".
#pragma once

#include <string>

#include "page_worker/page_worker.h"

namespace kavri {

[[nodiscard]] std::string refusalText(const Refusal& refusal);

}  // namespace kavri
