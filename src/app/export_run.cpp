// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include "app/crawl_words.h"
#include "app/run_report.h"
#include "app/run_words.h"
#include "common/list_type.h"
#include "shop/login.h"
#include "shop/order_crawl.h"

namespace kavri {

namespace {

// The crawl after a login; what it reads goes to `report`.
CrawlSummary crawl(Session& client, PageWorker& pageWorker, RunReport& report, const LineSink& lines, int64_t untilYear,
                   std::string_view listType) {
    if (const Error refused = pageWorker.filterRefused()) lines(filterRefusedLine(refused));
    return OrderCrawl(client, pageWorker, report, {untilYear, listType == kListTypeOpen}).fetchOrders();
}

// The run's last lines: what became of its files, the split pairs that its placing found (their
// markers go once they are named), what it could not read, and last, what changed since the
// earlier export, where there was one to compare.
void sayHowTheRunEnded(RunOutput& output, const RunOutcome& outcome, const CrawlSummary& crawled,
                       const LineSink& lines) {
    for (const std::string& line : outcomeLines(outcome, output.names())) lines(line);
    output.splitPairsNamed();
    if (!crawled.complete()) lines(incompleteLine(crawled, outcome));
    if (const std::optional<std::string> changed = changesLine(outcome.table.changes, crawled.complete())) {
        lines(*changed);
    }
}

}  // namespace

void exportAfterWindow(const RunInputs& inputs, PageWorker& pageWorker, SignalWatch& signalWatch,
                       RunEnvironment environment) {
    if (!inputs.submitted) return;
    beginRun(signalWatch);
    environment.signalWatch = &signalWatch;
    runExport(inputs, pageWorker, environment);
}

void beginRun(SignalWatch& signalWatch) {
    SignalWatch::HeldBack(&signalWatch).endRunWith({}, [] { return stoppedLine(); });
}

void runExport(const RunInputs& inputs, PageWorker& pageWorker, const RunEnvironment& environment) {
    if (!inputs.submitted) return;
    for (const std::string& line : summaryLines(inputs.username, inputs.listType, inputs.untilYear)) {
        environment.lines(line);
    }
    if (!inputs.username.empty() && !inputs.password.empty()) {
        getdata(inputs.username, inputs.password, inputs.untilYear, inputs.listType, pageWorker, environment);
    }
}

void getdata(const std::string& username, const std::string& password, int64_t untilYear, std::string_view listType,
             PageWorker& pageWorker, const RunEnvironment& environment) {
    const LineSink& lines = environment.lines;
    Session client(environment.shop);

    // The files and what a signal is to undo come in one step: no signal can come between them.
    // Only their making is held back; their first bytes are written after.
    SignalWatch::HeldBack creating(environment.signalWatch);
    // The table's positions are named for the mode, as the window names it; in the mode "alle" its
    // open positions are marked, and in the mode "offen" a position gone since the earlier export
    // is no longer open.
    RunOutput output(csvFileName(environment.clock(), listType), listTypeLabel(listType),
                     {.sheet = {},
                      .summary = {},
                      .markOpenPositions = listType == kListTypeAll,
                      .changes = {.earlier = nullptr, .openOnly = listType == kListTypeOpen, .limits = {}}});
    // The line names the day's files as they stand when the signal comes.
    creating.endRunWith(output.hiddenFiles(), [&output] { return stoppedLine(output); });
    creating.release();
    if (!output) lines(creationFailureLine(output.creationError()));

    lines(loginLine(loginAddress(client)));
    const Error refused = login(client, username, password);
    if (refused) lines(loginFailureLine(refused));
    RunReport report(output, lines);
    const CrawlSummary crawled =
        refused ? CrawlSummary{} : crawl(client, pageWorker, report, lines, untilYear, listType);
    // How far the list reached: where a list page was left out, or the list ended early, the
    // table does not take an order missing from it for one that is gone.
    output.close({.loggedIn = !refused,
                  .listGaps = crawled.skippedListPages > 0,
                  .listTailCut = crawled.listCutOff || crawled.sessionLost});

    // Another run in the folder places its pair first; a signal may end the wait.
    output.waitForTurn([&lines] { lines(waitingForTurnLine()); });
    // Both files are put in place in one step, which no signal splits.
    SignalWatch::HeldBack placing(environment.signalWatch);
    const RunEnd end = refused ? RunEnd::Refused : crawled.complete() ? RunEnd::Complete : RunEnd::Incomplete;
    const RunOutcome outcome = output.place(end);
    placing.runDone();
    placing.release();
    sayHowTheRunEnded(output, outcome, crawled, lines);
    if (end == RunEnd::Complete && !outcome.placing.tablePlacedAs.empty() && environment.tablePlaced) {
        environment.tablePlaced(outcome.placing.tablePlacedAs);
    }
}

}  // namespace kavri
