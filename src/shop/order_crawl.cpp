// SPDX-License-Identifier: MIT
#include "shop/order_crawl.h"

#include "shop/login.h"
#include "shop/shop_addresses.h"

namespace kavri {

namespace {

// A page the shop answers with an error status and that gives no rows is its error page (a shop
// in maintenance answers every page so), not an empty list or an order without positions.
bool isErrorStatus(long status) { return status < 200 || status > 299; }

// Why a page that the worker did not read is left out: the worker's refusal; nothing to name
// where the worker stopped before it answered.
std::optional<PageSkip> skipOf(const WorkerReply& reply) {
    if (const std::optional<Refusal>& refusal = reply.refusal()) return PageSkip::refused(*refusal);
    return std::nullopt;
}

}  // namespace

OrderCrawl::OrderCrawl(Session& client, PageWorker& worker, CrawlReport& report, CrawlOptions options)
    : client_(client), worker_(worker), report_(report), options_(options) {}

CrawlSummary OrderCrawl::fetchOrders() {
    for (int page = 0; page < kOrderListPages; ++page) {
        const std::unique_ptr<ListPage> listPage = readListPage(page);
        if (summary_.sessionLost) return summary_;
        if (!listPage) continue;
        std::optional<Reading> reading;  // the order whose detail page the worker reads
        for (const ListedOrder& order : listPage->orders.inRange) readOrder(order, reading);
        writeRecords(reading);
        if (summary_.sessionLost) return summary_;
        if (listPage->orders.olderSeen) {
            report_.startReached(options_.untilYear);
            return summary_;
        }
        if (page == kOrderListPages - 1 && !listPage->orders.inRange.empty()) {
            summary_.listCutOff = true;
            report_.listCutOff(kOrderListPages);
        }
    }
    return summary_;
}

std::unique_ptr<OrderCrawl::ListPage> OrderCrawl::readListPage(int page) {
    const std::string targetUrl = client_.baseUrl() + kOrderListPath + std::to_string(page);
    report_.listPageAsked(page, targetUrl);
    Response response = client_.get(targetUrl);
    const CrawlPage listed{page, {}};
    if (!takesPage(response, listed)) return nullptr;
    const std::size_t limit = pageOutputLimit(PageKind::OrderList, response.body.size());
    WorkerReply read = worker_.read(static_cast<std::uint8_t>(PageKind::OrderList), std::move(response.body), limit);
    if (read.outcome() != WorkerReply::Outcome::Read) {
        skip(listed, skipOf(read));
        return nullptr;
    }
    auto listPage = std::make_unique<ListPage>(read.takePayload());
    const std::optional<EncodedRows<ListRow>> rows = EncodedRows<ListRow>::check(listPage->reply);
    if (!rows) {
        skip(listed, PageSkip::badRows());
        return nullptr;
    }
    if (rows->size() == 0 && isErrorStatus(response.status)) {
        skip(listed, PageSkip::errorPage(response.status));
        return nullptr;
    }
    listPage->orders = parseOrderList(*rows, options_.untilYear);
    return listPage;
}

void OrderCrawl::readOrder(const ListedOrder& order, std::optional<Reading>& reading) {
    if (summary_.sessionLost) {
        ++summary_.skippedOrders;
        return;
    }
    // A page whose rows may be large is written before the next page is fetched: the export would
    // otherwise hold both at once.
    if (reading && reading->limit > kOverlappedRows) writeRecords(reading);
    Response response = fetchOrderDetails(order);
    writeRecords(reading);
    report_.orderAsked(order);
    reading = startReading(order, std::move(response));
}

Response OrderCrawl::fetchOrderDetails(const ListedOrder& order) {
    return client_.postForm(client_.baseUrl() + kOrderDetailPath,
                            encodeForm({{"auftrag_nr", std::string(order.nr)}, {"order.button.select", "Anzeigen"}}));
}

std::optional<OrderCrawl::Reading> OrderCrawl::startReading(const ListedOrder& order, Response response) {
    if (!takesPage(response, {std::nullopt, order.nr})) return std::nullopt;
    const std::size_t limit = pageOutputLimit(PageKind::OrderDetails, response.body.size());
    worker_.send(static_cast<std::uint8_t>(PageKind::OrderDetails), std::move(response.body), limit);
    return Reading{order, limit, response.status};
}

void OrderCrawl::writeRecords(std::optional<Reading>& reading) {
    if (!reading) return;
    const Reading current = *std::exchange(reading, std::nullopt);
    const CrawlPage page{std::nullopt, current.order.nr};
    const WorkerReply reply = worker_.receive();  // the rows below are views of it
    if (reply.outcome() != WorkerReply::Outcome::Read) {
        skip(page, skipOf(reply));
        return;
    }
    const std::optional<EncodedRows<ArticleRow>> rows = EncodedRows<ArticleRow>::check(reply.payload());
    if (!rows) {
        skip(page, PageSkip::badRows());
    } else if (rows->size() == 0 && isErrorStatus(current.status)) {
        skip(page, PageSkip::errorPage(current.status));
    } else if (!orderRecords(*rows, current.order, options_.openOnly, current.limit,
                             [this](const Record& record) { report_.record(record); })) {
        skip(page, PageSkip::tooManyRecords(current.limit));
    } else {
        report_.orderRead(current.order);
    }
}

bool OrderCrawl::takesPage(const Response& response, const CrawlPage& page) {
    if (response.error.code() == ShopError::BodyTooLarge) return skip(page, PageSkip::tooLarge(client_.maxBodyBytes()));
    // A page that got no answer or broke off counts as one that could not be fetched: no orders,
    // no stop, no word.
    if (response.error) return skip(page, std::nullopt);
    if (showsLoginForm(response.body)) {
        summary_.sessionLost = true;
        report_.sessionEnded(page);
        return skip(page, std::nullopt);
    }
    return true;
}

bool OrderCrawl::skip(const CrawlPage& page, const std::optional<PageSkip>& reason) {
    ++(page.listPage ? summary_.skippedListPages : summary_.skippedOrders);
    report_.pageSkipped(page, reason);
    return false;
}

}  // namespace kavri
