// SPDX-License-Identifier: MIT
// The crawl of a run: the shop's order list, newest orders first, back to the start year, and the
// detail page of every order in range, turned into records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "page_worker/page_worker.h"
#include "shop/crawl_report.h"
#include "shop/order_list.h"
#include "shop/order_records.h"
#include "shop/page_skip.h"
#include "shop/session.h"

namespace kavri {

// What the crawl could not read: list pages and orders that failed in transit or were refused, and
// whether the shop ended the session, after which nothing more was asked.
struct CrawlSummary {
    int skippedListPages = 0;
    int skippedOrders = 0;
    bool sessionLost = false;
    bool listCutOff = false;  // the last list page still listed orders in range

    [[nodiscard]] bool complete() const { return skippedListPages == 0 && skippedOrders == 0 && !sessionLost; }
};

// What a crawl is asked to export: orders from 1 January of `untilYear` on; with `openOnly` (the
// mode "offen"), only the articles that are not fully delivered.
struct CrawlOptions {
    int64_t untilYear = 0;
    bool openOnly = false;
};

class OrderCrawl {
public:
    // The most rows that a detail page may give for the worker to read it while the next one is
    // fetched: a page of up to about 120 KB, where real ones have 60 to 85 KB. A larger one is read
    // and written first, so that the export never holds a large page's rows and the next page's
    // body at once.
    static constexpr std::size_t kOverlappedRows = std::size_t{1} << 20;

    // The crawl asks the shop through `client`, has its pages read by `worker` and tells `report`
    // what happens, the records among it.
    OrderCrawl(Session& client, PageWorker& worker, CrawlReport& report, CrawlOptions options);

    // Walks list pages 0 to 19 and exports every order in range, until a page shows an older order.
    // The worker reads one order's detail page while the next one's is being fetched; what the
    // report is told, the requests and the records keep the order of the orders. A page that
    // cannot be fetched is left out without a reason; one larger than the session takes, one that
    // the worker refuses, and one that the shop answers with an error status and that gives no
    // rows are left out with theirs; all are counted. An error status on a page that does give
    // rows is read as any other. When the last page still lists orders in range and none older,
    // the list was cut off. A page that comes back as the shop's login form means the shop has
    // ended the session: that page and the orders of its list page not yet asked for count as
    // skipped, and the crawl ends without another request.
    CrawlSummary fetchOrders();

private:
    // A list page as the worker read it: the reply, which this owns, and the orders it names, which
    // are views of the reply.
    struct ListPage {
        explicit ListPage(std::string rows) : reply(std::move(rows)) {}
        const std::string reply;
        OrderListPage orders;
    };
    // An order whose detail page the worker reads: its page's output limit, and the shop's status.
    struct Reading {
        ListedOrder order;
        std::size_t limit;
        long status;
    };

    // Fetches list page `page` and has the worker read it; nothing when the page was skipped.
    std::unique_ptr<ListPage> readListPage(int page);
    // One step of the pipeline: the order's detail page is fetched while the worker reads the one
    // before, whose records are written once the page has come; then the worker takes this one.
    void readOrder(const ListedOrder& order, std::optional<Reading>& reading);
    [[nodiscard]] Response fetchOrderDetails(const ListedOrder& order);
    // Hands the order's detail page to the worker; nothing when the page was skipped.
    std::optional<Reading> startReading(const ListedOrder& order, Response response);
    // Writes the records of the order whose page the worker reads, or names why it was refused.
    void writeRecords(std::optional<Reading>& reading);
    // Sorts the shop's answer for `page`: true for a page to read; otherwise the page is skipped,
    // with its reason where it was too large, and the end of the session reported where the shop
    // showed its login form.
    bool takesPage(const Response& response, const CrawlPage& page);
    // Counts the page as skipped and reports it, with its reason where there is one; gives false.
    bool skip(const CrawlPage& page, const std::optional<PageSkip>& reason);

    Session& client_;
    PageWorker& worker_;
    CrawlReport& report_;
    CrawlOptions options_;
    CrawlSummary summary_;
};

}  // namespace kavri
