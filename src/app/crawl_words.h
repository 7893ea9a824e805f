// SPDX-License-Identifier: MIT
// The crawl's lines, as the dealer reads them: the pages and orders asked for, the pages left out
// and why, and how the crawl ended. The crawl reports values (see shop/crawl_report.h); only
// here do they become text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "page_worker/refusal.h"
#include "shop/page_skip.h"

namespace kavri {

// "fetching <address>": a list page asked for.
[[nodiscard]] std::string listPageLine(std::string_view address);
// "Order Nummer: <nr>": an order whose detail page is asked for.
[[nodiscard]] std::string orderLine(std::string_view orderNr);

// Why the worker refused a page, and why the crawl left one out: "Seite zu groß (…)".
[[nodiscard]] std::string refusalText(const Refusal& refusal);
[[nodiscard]] std::string skipText(const PageSkip& skip);
// "Seite 3 der Bestellliste übersprungen: …", "Auftrag A-1 übersprungen: …"
[[nodiscard]] std::string skipLine(const CrawlPage& page, const PageSkip& skip);

// The shop showed its login form for `page`: it ended the session.
[[nodiscard]] std::string sessionEndedLine(const CrawlPage& page);
// "01.01.2025 erreicht. Stoppe.": an order from before the start date ended the crawl.
[[nodiscard]] std::string startReachedLine(int64_t untilYear);
// The last of `pages` list pages still listed orders in range.
[[nodiscard]] std::string listCutOffLine(int pages);

// The kernel refused the page reader its system-call filter, for `reason`.
[[nodiscard]] std::string filterRefusedLine(const Error& reason);

}  // namespace kavri
