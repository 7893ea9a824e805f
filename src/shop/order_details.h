// SPDX-License-Identifier: MIT
// One order's detail page turned into CSV records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/csv_writer.h"
#include "shop/page.h"
#include "shop/session.h"

namespace kavri {

inline constexpr const char* kOrderDetailPath = "/CustomerInfoOrdersDetailTracking.action";
inline constexpr std::string_view kPositionTablePrefix = "order_tracking_pos_";

// The records of every article row of the page's position tables, in document order; in the mode
// "offen" without the fully delivered ones.
[[nodiscard]] std::vector<CsvRecord> readOrderDetails(const Page& page, const std::string& orderNr,
                                                      const std::string& date, std::string_view listType);

// Asks the shop for the order's detail page and appends its records to `csvFile`. Failures are
// silent; a page too costly to parse is named in one line.
void fetchOrderDetails(Session& client, CsvWriter& csvFile, std::string_view listType, const std::string& orderNr,
                       const std::string& date);

}  // namespace kavri
