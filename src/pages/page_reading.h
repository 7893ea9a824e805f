// SPDX-License-Identifier: MIT
// Reading a shop page into the rows the export needs. This is what the page reader runs for each
// page; it is the only place that parses a page from the shop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "rows/page_rows.h"

namespace kavri {

// The rows of a page, encoded (page_rows.h): for a list page a ListRow for each row of
// "#order_tracking_info" that has a cell; for a detail page an ArticleRow for each article row of
// its position tables. Nothing when they would pass `limit` bytes. A page that left much of the
// heap free gives it back to the kernel, so that a worker holds little while it waits.
[[nodiscard]] std::optional<std::string> readPage(PageKind kind, std::string page, std::size_t limit);

// Sets up the process's heap for reading page after page: glibc would give the parser's pools back
// to the kernel after each page and take them anew, zeroed, for the next, which costs more than
// the parse itself (3.5 ms instead of 0.55 ms for a 76 KB page, here). The page reader calls it
// once at its start; what it keeps is bounded by the reader's memory limit.
void keepHeapBetweenPages();

}  // namespace kavri
