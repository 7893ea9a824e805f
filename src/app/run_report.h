// SPDX-License-Identifier: MIT
// The run's side of the crawl's report: each record into the run's two files, everything else
// into the run's words on its console.
#pragma once

#include "common/console.h"
#include "export/run_output.h"
#include "shop/crawl_report.h"

namespace kavri {

class RunReport final : public CrawlReport {
public:
    RunReport(RunOutput& output, LineSink lines) : output_(output), lines_(std::move(lines)) {}

    void listPageAsked(int page, std::string_view address) override;
    void orderAsked(const ListedOrder& order) override;
    void record(const Record& record) override;
    void orderRead(const ListedOrder& order) override;
    void pageSkipped(const CrawlPage& page, const std::optional<PageSkip>& reason) override;
    void sessionEnded(const CrawlPage& page) override;
    void startReached(int64_t untilYear) override;
    void listCutOff(int pages) override;

private:
    RunOutput& output_;
    LineSink lines_;
};

}  // namespace kavri
