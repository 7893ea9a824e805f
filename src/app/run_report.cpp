// SPDX-License-Identifier: MIT
#include "app/run_report.h"

#include "app/crawl_words.h"

namespace kavri {

void RunReport::listPageAsked(int /*page*/, std::string_view address) { lines_(listPageLine(address)); }

void RunReport::orderAsked(const ListedOrder& order) {
    lines_(orderLine(order.nr));
    output_.orderListed(order.nr, order.date);
}

void RunReport::record(const Record& record) { output_.write(record); }

void RunReport::orderRead(const ListedOrder& order) { output_.endOrder(order.nr, order.date); }

void RunReport::pageSkipped(const CrawlPage& page, const std::optional<PageSkip>& reason) {
    // A page that got no answer, or broke off, is counted in the run's last line alone.
    if (reason) lines_(skipLine(page, *reason));
}

void RunReport::sessionEnded(const CrawlPage& page) { lines_(sessionEndedLine(page)); }

void RunReport::startReached(int64_t untilYear) { lines_(startReachedLine(untilYear)); }

void RunReport::listCutOff(int pages) { lines_(listCutOffLine(pages)); }

}  // namespace kavri
