// SPDX-License-Identifier: MIT
// The crawl's report as the shop's tests read it: each call a line of plain values ("asked order
// 10", "skipped list page 3: error page 503"), and the records kept whole.
#pragma once

#include <string>
#include <vector>

#include "shop/crawl_report.h"
#include "support/csv_record.h"

namespace kavri::test {

// Turns the crawl's calls into text that a test can compare in one piece. Most calls add a line
// through add(), and take() hands over the lines gathered since the last take. Addresses and
// records go into public lists instead, which take() leaves alone, so they grow over the whole
// crawl.
class CrawlTranscript final : public CrawlReport {
public:
    void listPageAsked(int page, std::string_view address) override {
        add("asked list page " + std::to_string(page));
        addresses.emplace_back(address);
    }
    void orderAsked(const ListedOrder& order) override { add("asked order " + std::string(order.nr)); }
    void record(const Record& record) override { records.push_back(ownedRecord(record)); }
    void orderRead(const ListedOrder& order) override { add("read order " + std::string(order.nr)); }
    void pageSkipped(const CrawlPage& page, const std::optional<PageSkip>& reason) override {
        // Without a reason the line ends after the page's name: "skipped order 10".
        add("skipped " + name(page) + (reason ? ": " + why(*reason) : ""));
    }
    void sessionEnded(const CrawlPage& page) override { add("session ended at " + name(page)); }
    void startReached(int64_t untilYear) override { add("start " + std::to_string(untilYear) + " reached"); }
    void listCutOff(int pages) override { add("list cut off after " + std::to_string(pages) + " pages"); }

    // The lines so far, each with its line feed; and then none are kept.
    std::string take() {
        std::string text;
        // The swap leaves lines_ empty, so a test can check the crawl step by step.
        text.swap(lines_);
        return text;
    }

    std::vector<std::string> addresses;
    std::vector<CsvRecord> records;

private:
    void add(const std::string& line) { lines_ += line + "\n"; }
    static std::string name(const CrawlPage& page) {
        // A page is either a list page or an order; orderNr is read only where listPage is not
        // set.
        return page.listPage ? "list page " + std::to_string(*page.listPage) : "order " + std::string(page.orderNr);
    }
    static std::string why(const PageSkip& skip) {
        switch (skip.why) {
            case PageSkip::Why::Refused: return "refused: " + refusal(skip.refusal);
            case PageSkip::Why::BadRows: return "bad rows";
            case PageSkip::Why::ErrorPage: return "error page " + std::to_string(skip.status);
            case PageSkip::Why::TooLarge: return "larger than " + std::to_string(skip.bytes);
            case PageSkip::Why::TooManyRecords: return "records over " + std::to_string(skip.bytes);
        }
        return "?";
    }

    static std::string refusal(const Refusal& refusal) {
        // The refusal's code is the index, so the names must stay in the order of the codes,
        // counted from 0. A new code needs its name at the same place.
        static constexpr const char* kNames[] = {"too much time", "too much memory", "too much output", "crashed",
                                                 "ended",         "bad reply",       "stalled",         "no worker",
                                                 "no spawner",    "not ready",       "page too large"};
        const std::string name = kNames[static_cast<int>(refusal.code)];
        // A limit of 0 bytes means none applies and is left out; otherwise a line may end
        // "refused: too much output over 4096".
        return refusal.bytes > 0 ? name + " over " + std::to_string(refusal.bytes) : name;
    }

    std::string lines_;
};

}  // namespace kavri::test
