// SPDX-License-Identifier: MIT
// The earlier export that a run compares itself with: the newest CSV file of the run's mode in its
// folder that this program wrote. That is the day's own file, which the run may replace, else the
// newest earlier day's "kavri-orders-YYYY-MM-DD-<mode>.csv"; never the file of an incomplete pair
// beside the day's, never the other mode's. A file counts as the program's only where its first
// line is the program's header and every line is in the program's form (record/csv_fields.h); one
// that is not (a sheet of the dealer's own saved under that name), one without a position (which
// tells nothing of the orders it saw: a refused run's), a folder, a symbolic link or a file that
// cannot be read is passed over, and the next older one is tried.
//
// The file is read once, as it comes, before anything of the day is replaced, within the bound of
// EarlierExport: past it (a huge or hostile file, a line without an end), the export is too large
// to compare with, and no older one is tried.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "table/earlier_export.h"

namespace kavri {

// The earlier export for the run whose day's CSV file is `dayCsvName`; nothing where there is none.
[[nodiscard]] std::optional<EarlierExport> readEarlierExport(const std::string& dayCsvName,
                                                             std::size_t maxBytes = EarlierExport::kMaxBytes);

}  // namespace kavri
