// SPDX-License-Identifier: MIT
#include "shop/order_crawl.h"

#include "shop/login.h"
#include "shop/page_refusal.h"
#include "shop/shop_addresses.h"

namespace kavri {

namespace {

// A page the shop answers with an error status and that gives no rows is its error page (a shop
// in maintenance answers every page so), not an empty list or an order without positions.
bool isErrorStatus(long status) { return status < 200 || status > 299; }

std::string errorPageText(long status) {
    return "Der Shop antwortet mit einer Fehlerseite (Status " + std::to_string(status) + ")";
}

}  // namespace

OrderCrawl::OrderCrawl(Session& client, PageWorker& worker, RecordSink records, LineSink lines, int64_t untilYear,
                       bool openOnly)
    : client_(client),
      worker_(worker),
      records_(std::move(records)),
      lines_(std::move(lines)),
      untilYear_(untilYear),
      openOnly_(openOnly) {}

CrawlSummary OrderCrawl::fetchOrders() {
    for (int page = 0; page < kOrderListPages; ++page) {
        std::string listReply;  // holds the page's rows: the orders below are views of it
        const std::optional<EncodedRows<ListRow>> rows = readListPage(page, listReply);
        if (summary_.sessionLost) return summary_;
        if (!rows) continue;
        const OrderListPage listed = parseOrderList(*rows, untilYear_);
        for (const ListedOrder& order : listed.inRange) fetchOrderDetails(order);
        writeRecordsFromWorker();  // the last order's, while the list reply that it is a view of lives
        if (summary_.sessionLost) return summary_;
        if (listed.olderSeen) {
            lines_(startDateLabel(untilYear_) + " erreicht. Stoppe.");
            return summary_;
        }
        if (page == kOrderListPages - 1 && !listed.inRange.empty()) {
            lines_("Bestellliste nach " + std::to_string(kOrderListPages) +
                   " Seiten abgeschnitten: ältere Bestellungen im Zeitraum fehlen möglicherweise.");
        }
    }
    return summary_;
}

std::optional<EncodedRows<ListRow>> OrderCrawl::readListPage(int page, std::string& reply) {
    const std::string targetUrl = client_.baseUrl() + kOrderListPath + std::to_string(page);
    lines_("fetching " + targetUrl);
    Response response = client_.get(targetUrl);
    const auto skipPage = [&](const std::string& reason) {
        lines_("Bestellliste Seite " + std::to_string(page) + " übersprungen: " + reason);
        ++summary_.skippedListPages;
        return std::nullopt;
    };
    if (response.bodyTooLarge) return skipPage(tooLargeText());
    // A page that broke off counts as one that could not be fetched: no orders, no stop.
    if (!response || !response.bodyError.empty() ||
        lostSession(response, "Seite " + std::to_string(page) + " der Bestellliste")) {
        ++summary_.skippedListPages;
        return std::nullopt;
    }
    const std::size_t limit = pageOutputLimit(PageKind::OrderList, response.body.size());
    WorkerReply read = worker_.read(static_cast<std::uint8_t>(PageKind::OrderList), std::move(response.body), limit);
    if (read.refusal) return skipPage(refusalText(*read.refusal));
    reply = std::move(read.payload);
    const std::optional<EncodedRows<ListRow>> rows = EncodedRows<ListRow>::check(reply);
    if (!rows) return skipPage(refusalText(Refusal::badReply()));
    if (rows->size() == 0 && isErrorStatus(response.status)) return skipPage(errorPageText(response.status));
    return rows;
}

void OrderCrawl::fetchOrderDetails(const ListedOrder& order) {
    if (summary_.sessionLost) {
        ++summary_.skippedOrders;
        return;
    }
    // A page whose rows may be large is written before the next page is fetched: the export would
    // otherwise hold both at once.
    if (reading_ && reading_->limit > kOverlappedRows) writeRecordsFromWorker();
    Response response =
        client_.postForm(client_.baseUrl() + kOrderDetailPath,
                         encodeForm({{"auftrag_nr", std::string(order.nr)}, {"order.button.select", "Anzeigen"}}));
    writeRecordsFromWorker();
    const std::string number = shopText(order.nr);
    lines_("Order Nummer: " + number);
    if (response.bodyTooLarge) {
        skipOrder(order, tooLargeText());
        return;
    }
    if (!response || !response.bodyError.empty() || lostSession(response, "Auftrag " + number)) {
        ++summary_.skippedOrders;
        return;
    }
    const std::size_t limit = pageOutputLimit(PageKind::OrderDetails, response.body.size());
    worker_.send(static_cast<std::uint8_t>(PageKind::OrderDetails), std::move(response.body), limit);
    reading_ = Reading{order, limit, response.status};
}

void OrderCrawl::writeRecordsFromWorker() {
    if (!reading_) return;
    const Reading reading = *std::exchange(reading_, std::nullopt);
    const WorkerReply reply = worker_.receive();
    if (reply.refusal) return skipOrder(reading.order, refusalText(*reply.refusal));
    const std::optional<EncodedRows<ArticleRow>> rows = EncodedRows<ArticleRow>::check(reply.payload);
    if (!rows) return skipOrder(reading.order, refusalText(Refusal::badReply()));
    if (rows->size() == 0 && isErrorStatus(reading.status)) {
        return skipOrder(reading.order, errorPageText(reading.status));
    }
    if (!orderRecords(*rows, reading.order, openOnly_, reading.limit, records_)) {
        skipOrder(reading.order, refusalText(Refusal::tooMuchOutput(reading.limit)));
    }
}

void OrderCrawl::skipOrder(const ListedOrder& order, const std::string& reason) {
    lines_("Auftrag " + shopText(order.nr) + " übersprungen: " + reason);
    ++summary_.skippedOrders;
}

std::string OrderCrawl::tooLargeText() const {
    return "Seite zu groß (mehr als " + std::to_string(client_.maxBodyBytes()) + " Bytes)";
}

bool OrderCrawl::lostSession(const Response& response, const std::string& where) {
    if (!showsLoginForm(response.body)) return false;
    summary_.sessionLost = true;
    lines_("Sitzung beendet: Der Shop zeigt für " + where +
           " wieder das Login-Formular; der Export fragt nichts mehr ab.");
    return true;
}

}  // namespace kavri
