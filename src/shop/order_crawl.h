// SPDX-License-Identifier: MIT
// The crawl of a run: the shop's order list, newest orders first, back to the start year, and the
// detail page of every order in range, turned into records.
#pragma once

#include <cstdint>
#include <optional>

#include "common/console.h"
#include "page_worker/page_worker.h"
#include "shop/order_details.h"
#include "shop/order_list.h"
#include "shop/session.h"

namespace kavri {

// What the crawl could not read: list pages and orders that failed in transit or were refused, and
// whether the shop ended the session, after which nothing more was asked.
struct CrawlSummary {
    int skippedListPages = 0;
    int skippedOrders = 0;
    bool sessionLost = false;

    [[nodiscard]] bool complete() const { return skippedListPages == 0 && skippedOrders == 0 && !sessionLost; }
};

class OrderCrawl {
public:
    // The most rows that a detail page may give for the worker to read it while the next one is
    // fetched: a page of up to about 120 KB, where real ones have 60 to 85 KB. A larger one is read
    // and written first, so that the export never holds a large page's rows and the next page's
    // body at once.
    static constexpr std::size_t kOverlappedRows = std::size_t{1} << 20;

    // `openOnly`: the mode "offen", which leaves out the fully delivered articles.
    OrderCrawl(Session& client, PageWorker& worker, RecordSink records, LineSink lines, int64_t untilYear,
               bool openOnly);

    // Walks list pages 0 to 19 and exports every order in range, until a page shows an older order.
    // The worker reads one order's detail page while the next one's is being fetched; lines,
    // requests and records keep the order of the orders. A page that cannot be fetched is skipped
    // in silence; one larger than the session takes, one that the worker refuses, and one that the
    // shop answers with an error status and that gives no rows are named in one line; all are
    // counted. An error status on a page that does give rows is read as any other. When the last
    // page still lists orders in range and none older, a line says that the list was cut off.
    // A page that comes back as the shop's login form means the shop has ended the session: one
    // line says so, that page and the orders of its list page not yet asked for count as skipped,
    // and the crawl ends without another request.
    CrawlSummary fetchOrders();

private:
    // Fetches list page `page` and has the worker read it. Gives its rows, which are views of
    // `reply`; nothing when the page was skipped (and counted) or showed that the session ended.
    std::optional<EncodedRows<ListRow>> readListPage(int page, std::string& reply);
    // Announces the order and asks for its detail page, once the order before it is written.
    void fetchOrderDetails(const ListedOrder& order);
    // Writes the records of the order whose page the worker reads, or names why it was refused.
    void writeRecordsFromWorker();
    void skipOrder(const ListedOrder& order, const std::string& reason);
    [[nodiscard]] std::string tooLargeText() const;
    // Whether `response` shows that the shop has ended the session; says so once. `where` names the page.
    bool lostSession(const Response& response, const std::string& where);

    Session& client_;
    PageWorker& worker_;
    RecordSink records_;
    LineSink lines_;
    int64_t untilYear_;
    bool openOnly_;

    // The order whose detail page the worker reads. Its texts are views of the list page's reply,
    // which lives until fetchOrders() has written that page's last order.
    struct Reading {
        ListedOrder order;
        std::size_t limit;  // the page's output limit
        long status;        // the shop's answer
    };
    std::optional<Reading> reading_;
    CrawlSummary summary_;
};

}  // namespace kavri
