// SPDX-License-Identifier: MIT
// The run's words: every line the dealer reads of the run itself (its summary, the login, the two
// files), and the words of every reason and shop text in a line. With crawl_words.h (the crawl's
// lines) and start_words.h (a program that cannot start) they are the console's words: the rooms
// give values (an Error with its room's code, a RunOutcome, a Refusal, a PageSkip), and only here
// do they become text. The system's reasons stay in the system's words, as its error numbers give
// them.
#pragma once

#include <string>
#include <vector>

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/error.h"
#include "export/run_output.h"
#include "shop/order_crawl.h"

namespace kavri {

// The reason an error gives: its words and the system's reason for its number ("open
// kavri-orders-….csv: No such file or directory"); for a room's own code, what its line says.
[[nodiscard]] std::string reasonText(const Error& error);

// A text from the shop as a line names it: whole up to kShopTextShown bytes, else cut there and
// marked as cut, "… (gekürzt, N Bytes)", so that no line carries a whole page.
[[nodiscard]] std::string shopText(std::string_view text);

// The summary of a confirmed run: "Benutzer: …", "Modus:    …", "Ab:       …".
[[nodiscard]] std::vector<std::string> summaryLines(const std::string& username, std::string_view listType,
                                                    int64_t untilYear);
// "Versuche Login bei <address>...", and the line of a login that failed (a ShopError of login()).
[[nodiscard]] std::string loginLine(std::string_view address);
[[nodiscard]] std::string loginFailureLine(const Error& error);
// The CSV file could not be made.
[[nodiscard]] std::string creationFailureLine(const Error& error);

// What became of the run's two files (`names`, the day's), what the table holds less than the CSV
// file, and the pairs that an earlier run left split: a line each, nothing for a complete run that
// placed both.
[[nodiscard]] std::vector<std::string> outcomeLines(const RunOutcome& outcome, const DayNames& names);
// The line of a run that a signal stops: before it made its files, and after, naming what it
// removes of `output` (the CSV file, and its table where it has one) and the day's files that
// stand now.
[[nodiscard]] std::string stoppedLine();
[[nodiscard]] std::string stoppedLine(const RunOutput& output);
// The line of a run that waits while another run of the user places files in the folder.
[[nodiscard]] std::string waitingForTurnLine();
// The run's last line, when it could not read everything it was shown; it names the files that
// hold what was read.
[[nodiscard]] std::string incompleteLine(const CrawlSummary& crawled, const RunOutcome& outcome);
// What changed since the earlier export, the run's very last line: "Seit dem Export vom …: 2 neue
// Aufträge, …", and where the run could not read everything, so much; nothing where the run
// compared nothing (no earlier export, a refused login).
[[nodiscard]] std::optional<std::string> changesLine(const ChangesOutcome& changes, bool runComplete);

}  // namespace kavri
