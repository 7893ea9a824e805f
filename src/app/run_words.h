// SPDX-License-Identifier: MIT
// The run's words: what the dealer reads of every failure, refusal and skipped page, in one place.
// The rooms give values (an Error with its room's code, a Refusal, a PageSkip, a start failure);
// only here do they become text. The system's reasons stay in the system's words, as its error
// numbers give them.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"
#include "export/run_output.h"
#include "page_worker/refusal.h"
#include "page_worker/start_failure.h"
#include "shop/order_crawl.h"
#include "shop/page_skip.h"

namespace kavri {

// The reason an error gives: its words and the system's reason for its number ("open
// kavri-orders-….csv: No such file or directory"); for a room's own code, what its line says.
[[nodiscard]] std::string reasonText(const Error& error);

// The line of a login that failed (a ShopError of login()).
[[nodiscard]] std::string loginFailureLine(const Error& error);

// Why the worker refused a page, and why the crawl left one out: "Seite zu groß (…)".
[[nodiscard]] std::string refusalText(const Refusal& refusal);
[[nodiscard]] std::string skipText(const PageSkip& skip);
// "Bestellliste Seite 3 übersprungen: …", "Auftrag A-1 übersprungen: …"
[[nodiscard]] std::string skipLine(const CrawlPage& page, const PageSkip& skip);

// What became of the run's two files (`names`, the day's), what the table holds less than the CSV
// file, and the pairs that an earlier run left split: a line each, nothing for a complete run that
// placed both.
[[nodiscard]] std::vector<std::string> outcomeLines(const RunOutcome& outcome, const DayNames& names);
// The line of a run that a signal stops, which names what it removes: the files it `created`, the
// table among them `withTable`.
[[nodiscard]] std::string stoppedLine(const DayNames& names, bool created, bool withTable);
// The run's last line, when it could not read everything it was shown; it names the files that
// hold what was read.
[[nodiscard]] std::string incompleteLine(const CrawlSummary& crawled, const RunOutcome& outcome);

// Why the page reader at `reader` cannot be started, for the line that stops the program.
[[nodiscard]] std::string startFailureText(const WorkerStartFailure& failure, const std::string& reader);

}  // namespace kavri
