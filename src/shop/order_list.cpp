// SPDX-License-Identifier: MIT
#include "shop/order_list.h"

#include "common/console.h"
#include "common/unicode.h"
#include "shop/order_details.h"
#include "shop/page.h"

namespace kavri {

namespace {

std::optional<int> twoDigits(std::string_view text) {
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return std::nullopt;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<OrderDate> parseOrderDate(std::string_view text) {
    if (text.size() != 8 || text[2] != '.' || text[5] != '.') return std::nullopt;
    const auto day = twoDigits(text.substr(0, 2));
    const auto month = twoDigits(text.substr(3, 2));
    const auto yy = twoDigits(text.substr(6, 2));
    if (!day || !month || !yy || *month < 1 || *month > 12) return std::nullopt;
    const int64_t year = *yy >= 69 ? 1900 + *yy : 2000 + *yy;
    if (*day < 1 || *day > daysInMonth(year, *month)) return std::nullopt;
    return OrderDate{year, *month, *day};
}

OrderListPage parseOrderList(Response response, int64_t untilYear) {
    OrderListPage result;
    if (!response.bodyError.empty()) return result;
    Page::Parsed parsed = Page::parse(std::move(response.body));
    if (!parsed.page) {
        result.refusal = std::move(parsed.refusal);
        return result;
    }
    for (const PageNode* row : Page::descendantsWithinId(parsed.page->document(), Tag::Tr, "order_tracking_info")) {
        const auto cells = Page::descendants(row, Tag::Td);
        if (cells.empty()) continue;
        std::string nr(trimUnicodeSpace(Page::text(cells[0])));
        std::string dateStr = cells.size() > 1 ? std::string(trimUnicodeSpace(Page::text(cells[1]))) : std::string();
        const auto date = parseOrderDate(dateStr);
        if (!date) continue;
        // The cut-off is 00:00 on 1 January of the start year, so the year alone decides.
        if (date->year < untilYear) {
            result.stop = true;
            continue;
        }
        result.inRange.push_back({std::move(nr), std::move(dateStr)});
    }
    return result;
}

void fetchOrders(Session& client, CsvWriter& csvFile, int64_t untilYear, std::string_view listType) {
    for (int page = 0; page < kOrderListPages; ++page) {
        const std::string targetUrl = client.baseUrl() + kOrderListPath + std::to_string(page);
        say("fetching " + targetUrl + "\n");
        Response response = client.get(targetUrl);
        if (!response) continue;
        const OrderListPage list = parseOrderList(std::move(response), untilYear);
        if (!list.refusal.empty()) say("Bestellliste Seite " + std::to_string(page) + " übersprungen: " + list.refusal + "\n");
        for (const ListedOrder& order : list.inRange) {
            say("Order Nummer: " + order.nr + "\n");
            fetchOrderDetails(client, csvFile, listType, order.nr, order.date);
        }
        if (list.stop) {
            say("01.01." + std::to_string(untilYear) + " erreicht. Stoppe.\n");
            return;
        }
    }
}

}  // namespace kavri
