// SPDX-License-Identifier: MIT
// Reading a shop page into the rows the export needs. This is what the page reader runs for each
// page; it is the only place that parses a page from the shop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "pages/page_rows.h"

namespace kavri {

// The rows of a page, encoded (page_rows.h): for a list page a ListRow for each row of
// "#order_tracking_info" that has a cell; for a detail page an ArticleRow for each article row of
// its position tables. Nothing when they would pass `limit` bytes.
[[nodiscard]] std::optional<std::string> readPage(PageKind kind, std::string page, std::size_t limit);

}  // namespace kavri
