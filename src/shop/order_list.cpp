// SPDX-License-Identifier: MIT
#include "shop/order_list.h"

#include "common/ascii.h"
#include "shop/shop_addresses.h"

namespace kavri {

namespace {

std::optional<int> twoDigits(std::string_view text) {
    if (text.size() != 2 || !isAsciiDigit(text[0]) || !isAsciiDigit(text[1])) return std::nullopt;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Date> parseOrderDate(std::string_view text) {
    if (text.size() != 8 || text[2] != '.' || text[5] != '.') return std::nullopt;
    const auto day = twoDigits(text.substr(0, 2));
    const auto month = twoDigits(text.substr(3, 2));
    const auto yy = twoDigits(text.substr(6, 2));
    if (!day || !month || !yy || *month < 1 || *month > 12) return std::nullopt;
    const int64_t year = *yy >= 69 ? 1900 + *yy : 2000 + *yy;
    if (*day < 1 || *day > daysInMonth(year, *month)) return std::nullopt;
    return Date{year, *month, *day};
}

OrderListPage parseOrderList(const std::vector<std::string>& rowCells, int64_t untilYear) {
    OrderListPage result;
    for (std::size_t row = 0; row + kListRowCells <= rowCells.size(); row += kListRowCells) {
        const std::string& nr = rowCells[row];
        const std::string& dateStr = rowCells[row + 1];
        const auto date = parseOrderDate(dateStr);
        if (!date) continue;
        // The cut-off is 00:00 on 1 January of the start year, so the year alone decides.
        if (date->year < untilYear) {
            result.stop = true;
            continue;
        }
        result.inRange.push_back({nr, dateStr});
    }
    return result;
}

void fetchOrders(Session& client, PageWorker& worker, CsvWriter& csvFile, const LineSink& lines, int64_t untilYear,
                 std::string_view listType) {
    for (int page = 0; page < kOrderListPages; ++page) {
        const std::string targetUrl = client.baseUrl() + kOrderListPath + std::to_string(page);
        lines("fetching " + targetUrl);
        const Response response = client.get(targetUrl);
        // A page that broke off counts as one that could not be fetched: no orders, no stop.
        if (!response || !response.bodyError.empty()) continue;
        const PageReading rows = worker.read(PageKind::OrderList, response.body);
        if (!rows.refusal.empty()) {
            lines("Bestellliste Seite " + std::to_string(page) + " übersprungen: " + rows.refusal);
        }
        const OrderListPage list = parseOrderList(rows.cells, untilYear);
        fetchOrderDetails(client, worker, csvFile, lines, listType, list.inRange);
        if (list.stop) {
            lines(startDateLabel(untilYear) + " erreicht. Stoppe.");
            return;
        }
        if (page == kOrderListPages - 1 && !list.inRange.empty()) {
            lines("Bestellliste nach " + std::to_string(kOrderListPages) +
                  " Seiten abgeschnitten: ältere Bestellungen im Zeitraum fehlen möglicherweise.");
        }
    }
}

}  // namespace kavri
