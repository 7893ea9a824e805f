// SPDX-License-Identifier: MIT
// An order history and the pages a dealer shop shows for it: the order list in pages of orders,
// newest first, and one detail page per order, laid out like a real shop's pages.
#pragma once

#include <string>
#include <vector>

namespace kavri::test {

struct ShopArticle {
    std::string number;
    std::string description;
    std::string colour;
    std::string size;
    int ordered = 0;
    int open = 0;
    int delivered = 0;
    int invoiced = 0;
    int cancelled = 0;
    std::string price;  // as the cell shows it, for example "12,50 EUR"
};

struct ShopOrder {
    std::string number;
    std::string date;                                 // DD.MM.YY
    std::vector<std::vector<ShopArticle>> positions;  // one position table each
};

[[nodiscard]] std::string escapeHtml(const std::string& text);

// The list page `pageIndex` with `orders` (that page's share) in its order table.
[[nodiscard]] std::string orderListPage(const std::vector<ShopOrder>& orders, int pageIndex);
[[nodiscard]] std::string orderDetailPage(const ShopOrder& order);
// What the shop shows for an order number it does not know.
[[nodiscard]] std::string unknownOrderPage(const std::string& number);

// `page` with what a real shop's pages carry besides the order: a heavy head of scripts and styles,
// a tracking pixel and a mega menu. A detail page of 45 positions comes to about 76 KB.
[[nodiscard]] std::string withShopChrome(std::string page);

// A detail page of position tables nested `depth` deep, each with `rows` rows of ten empty cells:
// every table's rows are read once for itself and once for each table around it.
[[nodiscard]] std::string nestedPositionTablesPage(int depth, int rows);

}  // namespace kavri::test
