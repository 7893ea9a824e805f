// SPDX-License-Identifier: MIT
// What the menu's launcher learns from the run itself: the table that a complete run placed. The
// launcher hands the program a file that has no name, open for writing only, as descriptor 3;
// nothing else looks like that by chance, so a program started any other way writes nowhere. Only
// a complete run that placed its table writes its name there, one line; so the launcher never
// takes a refused run's header-only table, or another run's, for a finished export.
#pragma once

#include <string_view>

#include "common/unique_fd.h"

namespace kavri {

inline constexpr int kLauncherReportFd = 3;

// The launcher's file, where descriptor `fd` is one (and no child process inherits it); else none.
[[nodiscard]] UniqueFd takeLauncherReport(int fd = kLauncherReportFd);

// Tells the launcher that the run placed the table `name`.
void reportPlacedTable(const UniqueFd& report, std::string_view name);

}  // namespace kavri
