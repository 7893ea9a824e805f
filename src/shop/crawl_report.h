// SPDX-License-Identifier: MIT
// What the crawl tells the run as it goes, in values: the pages and orders it asks for, each
// record, the pages it leaves out and why, and how it ends. The run puts the records into its
// files and the rest into its words; the crawl has no words of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "record/record.h"
#include "shop/order_list.h"
#include "shop/page_skip.h"

namespace kavri {

class CrawlReport {
public:
    virtual ~CrawlReport() = default;

    // List page `page` is asked for, at `address`.
    virtual void listPageAsked(int page, std::string_view address) = 0;
    // The detail page of `order` is asked for. Its records, and orderRead(), come before the next
    // order is asked for or the crawl ends; where its page is left out, pageSkipped() comes instead.
    virtual void orderAsked(const ListedOrder& order) = 0;
    // A record of the order whose page was read; its fields live for the call.
    virtual void record(const Record& record) = 0;
    // Every record of `order` has come: none where the mode left all its positions out.
    virtual void orderRead(const ListedOrder& order) = 0;
    // `page` is left out; with the reason where there is one to name (a page that got no answer,
    // or broke off, has none).
    virtual void pageSkipped(const CrawlPage& page, const std::optional<PageSkip>& reason) = 0;
    // The shop showed its login form for `page`: it has ended the session, and nothing more is
    // asked. The page, and the orders of its list page not asked for yet, count as left out.
    virtual void sessionEnded(const CrawlPage& page) = 0;
    // A list page showed an order from before 1 January of `untilYear`: the crawl ends there.
    virtual void startReached(int64_t untilYear) = 0;
    // The last of the `pages` list pages still listed orders in range, and none older.
    virtual void listCutOff(int pages) = 0;
};

}  // namespace kavri
