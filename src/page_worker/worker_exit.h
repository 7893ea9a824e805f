// SPDX-License-Identifier: MIT
// How a page worker's exit status tells the export why it ended.
#pragma once

namespace kavri {

inline constexpr int kWorkerExitOutOfMemory = 3;
inline constexpr int kWorkerExitFailure = 4;

}  // namespace kavri
