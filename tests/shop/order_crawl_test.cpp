// SPDX-License-Identifier: MIT
// The crawl against the test shop: list pages, detail pages, what ends it and what it skips.
#include "shop/order_crawl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "shop/login.h"
#include "support/crawl_transcript.h"
#include "testshop/test_shop.h"

namespace kavri {
namespace {

using test::ShopAnswer;
using test::ShopOrder;
using test::ShopRequest;
using test::TestShop;
using ::testing::ElementsAre;

// An order with a single article, so reading its detail page gives one record. Tests that build
// only a detail page pass an empty date.
ShopOrder order(const std::string& number, const std::string& date) {
    return {number, date, {{{"A-" + number, "Rad", "rot", "M", 1, 1, 0, 0, 0, "10,00 EUR"}}}};
}

// Logs in once per test and compares the crawl's transcript line by line, so the expected strings
// fix the order of the requests as well as their number. The order of the members matters, as they
// are built from top to bottom.
class CrawlTest : public ::testing::Test {
protected:
    void SetUp() override {
        shop.addAccount("anna", "richtig");
        // A fatal failure in SetUp keeps the test body from running, so no crawl starts without a
        // login.
        ASSERT_FALSE(login(client, "anna", "richtig"));
        // Drops the login's requests, so that a test sees only what the crawl asked for.
        shop.clearRequests();
    }

    // Crawls back to `untilYear`; returns what it reported, and keeps its records and summary.
    std::string crawl(int64_t untilYear, Session* through = nullptr) {
        // A test may crawl twice; without this the second transcript would still hold the first
        // run's lines, records and addresses.
        report = {};
        // A session given in `through` must already be logged in, since SetUp does that only for
        // `client`.
        summary = OrderCrawl(through ? *through : client, worker, report, {untilYear, false}).fetchOrders();
        return report.take();
    }
    static std::string asked(int page) { return "asked list page " + std::to_string(page) + "\n"; }
    // Orders asked for and read, each before the next is asked for.
    static std::string read(std::initializer_list<std::string> orders) {
        std::string lines;
        // For order 4 this gives "asked order 4" and then "read order 4". An order that is skipped
        // has no "read" line, so tests spell those out.
        for (const std::string& nr : orders) lines += "asked order " + nr + "\nread order " + nr + "\n";
        return lines;
    }
    // Gives the order numbers in the sequence in which their detail pages were asked for,
    // including requests that the shop answered with an error or a redirect.
    std::vector<std::string> detailRequests() const {
        std::vector<std::string> numbers;
        for (const auto& request : shop.requestsTo("/CustomerInfoOrdersDetailTracking.action")) {
            EXPECT_THAT(request.body, ::testing::EndsWith("&order.button.select=Anzeigen"));
            numbers.push_back(test::decodeForm(request.body)["auftrag_nr"]);
        }
        return numbers;
    }

    PageWorker worker{KAVRI_PAGE_READER};  // forked before the shop starts its thread
    TestShop shop;
    // Reads the options of `shop` while being built, so it has to stay declared below it.
    Session client{shop.sessionOptions()};
    test::CrawlTranscript report;
    CrawlSummary summary;
};

TEST_F(CrawlTest, AFirstPageOfOlderOrdersStopsAtOnce) {
    // Both orders are from 2024, before the year asked for, so neither is worth a detail request.
    shop.setOrders({order("1", "20.12.24"), order("2", "02.11.24")});
    EXPECT_EQ(crawl(2025), asked(0) + "start 2025 reached\n");
    EXPECT_THAT(report.addresses,
                ElementsAre(shop.baseUrl() + "/CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=0"));
    EXPECT_TRUE(detailRequests().empty());
}

TEST_F(CrawlTest, ReadsEveryRowOfTheStoppingPageAndNoPageAfterIt) {
    // With four orders to a page, order 13 of 2024 stands last on page 0 and ends the crawl there.
    // Orders 14 to 16 are on page 1 and are not found, although they are from 2025.
    shop.setOrders({order("10", "07.01.25"), order("11", "06.01.25"), order("12", "05.01.25"), order("13", "20.12.24"),
                    order("14", "03.01.25"), order("15", "01.01.25"), order("16", "01.01.25")},
                   4);
    EXPECT_EQ(crawl(2025), asked(0) + read({"10", "11", "12"}) + "start 2025 reached\n");
    EXPECT_THAT(detailRequests(), ElementsAre("10", "11", "12"));

    shop.clearRequests();
    // Now all four stand on one page. Order 13 still ends the crawl, but only after its page: 14
    // and 15 below it are read as well.
    shop.setOrders(
        {order("12", "05.01.25"), order("13", "20.12.24"), order("14", "03.01.25"), order("15", "01.01.25")});
    EXPECT_EQ(crawl(2025), asked(0) + read({"12", "14", "15"}) + "start 2025 reached\n");
    EXPECT_THAT(detailRequests(), ElementsAre("12", "14", "15"));
}

TEST_F(CrawlTest, WithoutAnOlderOrderAllTwentyPagesAreRequested) {
    // Orders 1 to 3 carry dates that do not count: one without leading zeros, one with a
    // four-digit year and one that is no calendar day. They are neither read nor taken as older,
    // so nothing ends the crawl early.
    shop.setOrders({order("1", "5.1.25"), order("2", "05.01.2025"), order("3", "31.02.25"), order("4", "02.02.25"),
                    order("5", "01.02.25")},
                   2);
    std::string expected;
    for (int page = 0; page < 20; ++page) {
        expected += asked(page);
        // Page 1 holds orders 3 and 4, of which only 4 has a usable date; page 2 holds order 5
        // alone. The pages after that are empty and are still asked for.
        if (page == 1) expected += read({"4"});
        if (page == 2) expected += read({"5"});
    }
    EXPECT_EQ(crawl(2025), expected);
    EXPECT_EQ(shop.requestsTo("/CustomerInfoOrdersTracking.action").size(), 20u);
    EXPECT_THAT(detailRequests(), ElementsAre("4", "5"));
}

TEST_F(CrawlTest, ALastPageStillInRangeSaysThatTheListWasCutOff) {
    std::vector<ShopOrder> orders;
    // Numbered 100 down to 80, one to a page: page 19 shows order 81, and order 80 would be on
    // page 20, which is past the last one asked for.
    for (int i = 0; i < 21; ++i) orders.push_back(order(std::to_string(100 - i), "02.02.25"));
    shop.setOrders(orders, 1);
    const std::string out = crawl(2025);
    EXPECT_THAT(out, ::testing::EndsWith(asked(19) + read({"81"}) + "list cut off after 20 pages\n"));
    EXPECT_EQ(detailRequests().size(), 20u);
}

TEST_F(CrawlTest, PagesThatFailOrBreakOffAreSkippedSilently) {
    shop.setOrders({order("1", "02.02.25"), order("2", "01.02.25"), order("3", "31.12.24")}, 1);
    int listCalls = 0;
    shop.on("GET", "/CustomerInfoOrdersTracking.action", [&](const ShopRequest& request) {
        ++listCalls;
        // The redirect cannot be followed, so page 0 gives no answer at all.
        if (request.target.ends_with("=0")) return ShopAnswer::redirect(302, "gopher://nowhere/");
        if (request.target.ends_with("=1")) {
            ShopAnswer cut = ShopAnswer::page(test::orderListPage({order("2", "01.02.25"), order("9", "31.12.24")}, 1));
            // Only the last 20 bytes are missing. Had the page been used all the same, its older
            // order 9 would have ended the crawl here and page 2 would not be asked for.
            cut.breakOffAfter = cut.body.size() - 20;
            return cut;
        }
        // An error status alone does not rule a page out: this one has a list row, so it is read,
        // and its order of 2024 ends the crawl.
        ShopAnswer error = ShopAnswer::page(test::orderListPage({order("3", "31.12.24")}, 2));
        error.status = 500;
        return error;
    });
    EXPECT_EQ(crawl(2025), asked(0) + "skipped list page 0\n" + asked(1) + "skipped list page 1\n" + asked(2) +
                               "start 2025 reached\n");
    // One call for each page, so a failed page is not asked for again.
    EXPECT_EQ(listCalls, 3);
    EXPECT_TRUE(detailRequests().empty());
    EXPECT_EQ(summary.skippedListPages, 2);
    EXPECT_EQ(summary.skippedOrders, 0);
}

ShopAnswer maintenancePage() {
    ShopAnswer answer = ShopAnswer::page("<html><body><h1>Wartungsarbeiten</h1><p>Bitte später.</p></body></html>");
    // With this status and no table in it, the page is reported as "error page 503" instead of
    // being read as an empty one.
    answer.status = 503;
    return answer;
}

TEST_F(CrawlTest, AShopInMaintenanceHasEveryListPageNamedAndCounted) {
    shop.on("GET", "/CustomerInfoOrdersTracking.action", [](const ShopRequest&) { return maintenancePage(); });
    std::string expected;
    // A skipped page cannot show an older order, so the crawl goes on to the last of its 20 pages.
    for (int page = 0; page < 20; ++page) {
        expected += asked(page) + "skipped list page " + std::to_string(page) + ": error page 503\n";
    }
    EXPECT_EQ(crawl(2025), expected);
    EXPECT_EQ(summary.skippedListPages, 20);
    EXPECT_FALSE(summary.complete());
}

TEST_F(CrawlTest, ErrorPagesWithoutRowsAreNotReadThoseWithRowsAre) {
    const std::vector<ShopOrder> orders = {order("1", "06.02.25"), order("2", "05.02.25"), order("3", "04.02.25"),
                                           order("4", "03.02.25"), order("5", "31.12.24")};
    shop.setOrders(orders);
    // The first order's page comes with status 500 and its tables, the second is an order without
    // positions, and from the third on the shop has gone into maintenance.
    int details = 0;
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [&](const ShopRequest& request) {
        const std::string number = test::decodeForm(request.body)["auftrag_nr"];
        // Counting requests works because the crawl asks for the details one by one in list order:
        // orders 3 and 4 get the maintenance page.
        if (++details >= 3) return maintenancePage();
        ShopAnswer answer = ShopAnswer::page(test::orderDetailPage(details == 1 ? order(number, "") : ShopOrder{}));
        answer.status = details == 1 ? 500 : 200;
        return answer;
    });
    // The order without positions is read, with no record.
    EXPECT_EQ(crawl(2025), asked(0) + read({"1", "2"}) +
                               "asked order 3\nskipped order 3: error page 503\n"
                               "asked order 4\nskipped order 4: error page 503\n"
                               "start 2025 reached\n");
    // Only order 1 gives a record. Order 2 has none but counts as read, so the two skipped orders
    // are 3 and 4.
    EXPECT_EQ(report.records.size(), 1u);
    EXPECT_EQ(summary.skippedOrders, 2);
    EXPECT_EQ(summary.skippedListPages, 0);
}

TEST_F(CrawlTest, APageLargerThanTheSessionTakesIsNamed) {
    SessionOptions small = shop.sessionOptions();
    // 64 times 1024 is the 65536 that the skip lines name. The limit has to be set before the
    // session is built from these options.
    small.maxBodyBytes = 64u << 10;
    Session smallClient(small);
    ASSERT_FALSE(login(smallClient, "anna", "richtig"));
    // As long as the limit itself, so a page with this behind it is too large whatever its own
    // size.
    const std::string padding(small.maxBodyBytes, ' ');
    shop.on("GET", "/CustomerInfoOrdersTracking.action", [&](const ShopRequest& request) {
        const std::vector<ShopOrder> page = {order("big", "03.02.25"), order("fits", "02.02.25"),
                                             order("old", "31.12.24")};
        // Both pages list the same orders. The older one on page 0 goes unseen with the rest of
        // that page, so the crawl reaches page 1.
        if (request.target.ends_with("=0")) return ShopAnswer::page(test::orderListPage(page, 0) + padding);
        return ShopAnswer::page(test::orderListPage(page, 1));
    });
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [&](const ShopRequest& request) {
        const std::string number = test::decodeForm(request.body)["auftrag_nr"];
        // Only the first order's page is padded; the next one is read as usual, so a page that is
        // too large costs just its own order.
        return ShopAnswer::page(test::orderDetailPage(order(number, "")) + (number == "big" ? padding : ""));
    });
    EXPECT_EQ(crawl(2025, &smallClient), asked(0) + "skipped list page 0: larger than 65536\n" + asked(1) +
                                             "asked order big\nskipped order big: larger than 65536\n" +
                                             read({"fits"}) + "start 2025 reached\n");
    EXPECT_EQ(report.records.size(), 1u);
    EXPECT_EQ(summary.skippedListPages, 1);
    EXPECT_EQ(summary.skippedOrders, 1);
}

TEST_F(CrawlTest, APageWhoseRowsMultiplyIsNamedAndSkipped) {
    // Each row's first cell holds every row below it: cheap to parse, quadratic to read.
    std::string nested = "<div id=\"order_tracking_info\">";
    // No tag is closed, so each table lies inside the cell before it. The page has about 110,000
    // bytes, but the 40 letters of a row count again in every row above: 40 times 2,001,000, or
    // some 80 million characters.
    for (int i = 0; i < 2000; ++i) nested += "<table><tr><td>" + std::string(40, 'x');
    shop.on("GET", "/CustomerInfoOrdersTracking.action", [&](const ShopRequest& request) {
        if (!request.target.ends_with("=0")) return ShopAnswer::page(test::orderListPage({order("1", "31.12.24")}, 1));
        return ShopAnswer::page(nested);
    });
    // The limit depends on the size of the page, so it is worked out from the bytes that were
    // sent.
    EXPECT_EQ(crawl(2025), asked(0) + "skipped list page 0: refused: too much output over " +
                               std::to_string(pageOutputLimit(PageKind::OrderList, nested.size())) + "\n" + asked(1) +
                               "start 2025 reached\n");
    EXPECT_EQ(summary.skippedListPages, 1);
}

TEST_F(CrawlTest, AListPageFarLargerThanUsualIsReadWhole) {
    // 3000 orders on one page, sixty times a real one: its rows stay far below their limit.
    std::vector<ShopOrder> orders{order("new", "02.02.25")};
    // These older orders fill the space between the two in range, so finding "last" shows that the
    // rows were read to the end.
    for (int i = 0; i < 3000; ++i) orders.push_back(order(std::to_string(100000 + i), "31.12.24"));
    orders.push_back(order("last", "01.02.25"));
    shop.setOrders(orders, orders.size());
    EXPECT_EQ(crawl(2025), asked(0) + read({"new", "last"}) + "start 2025 reached\n");
    EXPECT_TRUE(summary.complete());
}

TEST_F(CrawlTest, OrdersThatFailOrWhoseRecordsWouldPassTheLimitAreSkippedAndCounted) {
    // The number from the list goes into every record of the order: with a long one, the records
    // of a page take far more than its rows.
    const std::string longer(7000, '8');
    std::vector<test::ShopArticle> articles(200, {"A", "Rad", "rot", "M", 1, 1, 0, 0, 0, "10,00 EUR"});
    shop.setOrders({{std::string(1000, '7'), "03.02.25", {articles}},
                    {longer, "02.02.25", {articles}},
                    {"broken", "01.02.25", {articles}},
                    {"old", "31.12.24", {}}});
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", [&](const ShopRequest& request) {
        const std::string number = test::decodeForm(request.body)["auftrag_nr"];
        ShopAnswer answer = ShopAnswer::page(test::orderDetailPage({number, "", {articles}}));
        // Breaks off after 100 bytes, so this order fails in transit and its skip line gives no
        // reason.
        if (number == "broken") answer.breakOffAfter = 100;
        return answer;
    });
    const std::string lines = crawl(2025);
    // Has to be built from the same number and articles as the handler's answer, since the limit
    // follows the size of that page.
    const std::size_t limit =
        pageOutputLimit(PageKind::OrderDetails, test::orderDetailPage({longer, "", {articles}}).size());
    EXPECT_THAT(lines, ::testing::EndsWith("skipped order " + longer + ": records over " + std::to_string(limit) +
                                           "\nasked order broken\nskipped order broken\nstart 2025 reached\n"));
    // All from the first order: the one over the limit leaves none of its records behind, not even
    // those that would still have fitted.
    EXPECT_EQ(report.records.size(), 200u);
    EXPECT_EQ(summary.skippedOrders, 2);
    EXPECT_EQ(summary.skippedListPages, 0);
}

// A shop that ends the session: from the `from`-th request to `path` on, it sends every request
// of the run to its login page.
void endSessionAt(TestShop& shop, const std::string& method, const std::string& path, int from,
                  std::function<ShopAnswer(const ShopRequest&)> before) {
    // Handlers are const when called and may be copied, so the count lives behind a shared
    // pointer, which also keeps it alive after this function returns.
    auto calls = std::make_shared<int>(0);
    shop.on(method, path, [=](const ShopRequest& request) {
        // With `from` at 4, three requests get the answer of `before`, and the fourth and later
        // ones are redirected.
        if (++*calls >= from) return ShopAnswer::redirect(302, "/login.jsp");
        return before(request);
    });
}

TEST_F(CrawlTest, ASessionThatTheShopEndsIsNamedAndEndsTheCrawl) {
    const std::vector<ShopOrder> orders = {order("1", "06.02.25"), order("2", "05.02.25"), order("3", "04.02.25"),
                                           order("4", "03.02.25"), order("5", "02.02.25"), order("6", "01.02.25")};
    // Three to a page, so order 4 is the first of page 1 and the session ends with two more orders
    // known but not yet asked for.
    shop.setOrders(orders, 3);
    const auto details = [&](const ShopRequest& request) {
        const std::string number = test::decodeForm(request.body)["auftrag_nr"];
        return ShopAnswer::page(test::orderDetailPage(order(number, "")));
    };
    endSessionAt(shop, "POST", "/CustomerInfoOrdersDetailTracking.action", 4, details);
    EXPECT_EQ(crawl(2025), asked(0) + read({"1", "2", "3"}) + asked(1) +
                               "asked order 4\nsession ended at order 4\nskipped order 4\n");
    // Orders 5 and 6 are not tried once the login page has come back.
    EXPECT_THAT(detailRequests(), ElementsAre("1", "2", "3", "4"));
    EXPECT_EQ(shop.requestsTo("/CustomerInfoOrdersTracking.action").size(), 2u);
    EXPECT_EQ(report.records.size(), 3u);
    EXPECT_TRUE(summary.sessionLost);
    EXPECT_EQ(summary.skippedOrders, 3);  // the one that met the login page, and the two after it
    EXPECT_EQ(summary.skippedListPages, 0);

    // A list page that comes back as the login form.
    shop.clearRequests();
    // Replaces the handler from above, whose count has already reached 4 and which would redirect
    // the very first detail request.
    shop.on("POST", "/CustomerInfoOrdersDetailTracking.action", details);
    // The first list request is answered and the second redirected, so this time the session ends
    // between the pages.
    endSessionAt(shop, "GET", "/CustomerInfoOrdersTracking.action", 2, [&](const ShopRequest&) {
        return ShopAnswer::page(test::orderListPage({orders[0], orders[1], orders[2]}, 0));
    });
    EXPECT_EQ(crawl(2025),
              asked(0) + read({"1", "2", "3"}) + asked(1) + "session ended at list page 1\nskipped list page 1\n");
    EXPECT_EQ(shop.requestsTo("/CustomerInfoOrdersTracking.action").size(), 2u);
    EXPECT_TRUE(summary.sessionLost);
    EXPECT_EQ(summary.skippedListPages, 1);
    // Page 1 was not read, so the crawl knows of no orders on it that it could count.
    EXPECT_EQ(summary.skippedOrders, 0);
}

}  // namespace
}  // namespace kavri
