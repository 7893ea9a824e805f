// SPDX-License-Identifier: MIT
#include "testshop/shop_pages.h"

namespace kavri::test {

namespace {

// Builds the HTML pages of a dealer shop as strings. Each page is kHead, a body of its own and
// kFoot, and the texts of an order pass through escapeHtml on their way in. Head and foot also
// hold things a reader of the tables must not fall for: row tags inside a script string, a
// position table inside an HTML comment and a footer table. withShopChrome works on a finished
// page and finds its places by searching for marks that kHead contains, so these must stay as they
// are.
const char* kHead =
    "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>Kavri H&auml;ndlershop - Auftragsverfolgung</title>\n"
    "<link rel=\"stylesheet\" href=\"/static/shop.css\">\n"
    "<style>\n  table.grid td { padding: 2px 6px; }\n  .nav li { display: inline; }\n</style>\n"
    "<script>\n  window.dataLayer = window.dataLayer || [];\n"
    "  function track(e) { if (e && e.length < 3) { dataLayer.push({event: '<tr><td>' + e}); } }\n"
    "</script>\n</head>\n<body class=\"orders\">\n"
    "<div id=\"header\"><a href=\"/ItemListStart.action\"><img src=\"/static/logo.png\" alt=\"Kavri\"></a>\n"
    "<ul class=\"nav\"><li><a href=\"/ItemListStart.action\">Artikel</a></li>"
    "<li><a href=\"/CustomerInfoOrdersTracking.action?paramTimeFrame=all&amp;pageIndex=0\">Auftr&auml;ge</a></li>"
    "<li><a href=\"/logout\">Abmelden</a></li></ul></div>\n"
    "<div id=\"content\">\n";

// The commented-out table has an id that starts like those of the real position tables, so a
// search for the id text alone would hit it.
const char* kFoot =
    "</div>\n<div id=\"footer\"><table class=\"footer\"><tr><td>Kavri GmbH</td><td>Impressum</td>"
    "<td>AGB</td></tr></table>\n<!-- <table id=\"order_tracking_pos_hidden\"><tr><td>x</td></tr></table> -->\n"
    "</div>\n<script src=\"/static/shop.js\"></script>\n</body>\n</html>\n";

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

void appendCell(std::string& out, const std::string& text) {
    out += "<td>";
    out += escapeHtml(text);
    out += "</td>";
}

}  // namespace

// Goes through the text once, so an ampersand it has written is not escaped again: R&B "X" becomes
// R&amp;B &quot;X&quot;. Single quotes stay as they are, so attributes filled with the result need
// double quotes. UTF-8 bytes pass through unchanged.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The caller has already cut orders down to one page; pageIndex counts from zero and serves only
// for the pager line, where 0 shows as "Seite 1".
std::string orderListPage(const std::vector<ShopOrder>& orders, int pageIndex) {
    std::string page = kHead;
    page +=
        "<h1>Auftragsverfolgung</h1>\n<form method=\"get\" action=\"/CustomerInfoOrdersTracking.action\">"
        "<select name=\"paramTimeFrame\"><option value=\"all\" selected>Alle</option></select></form>\n";
    page +=
        "<table id=\"order_tracking_info\" class=\"grid\">\n<thead><tr><th>Auftrags-Nr.</th><th>Datum</th>"
        "<th>Status</th><th></th></tr></thead>\n<tbody>\n";
    // Without orders the table keeps its header and an empty body, which is what the shop answers
    // for an index past the last page.
    for (const ShopOrder& order : orders) {
        page += "<tr class=\"order\">\n  ";
        appendCell(page, order.number);
        page += "\n  <td>";
        page += escapeHtml(order.date);
        page +=
            "</td>\n  <td>in Bearbeitung</td>\n  <td><form method=\"post\" "
            "action=\"/CustomerInfoOrdersDetailTracking.action\"><input type=\"hidden\" name=\"auftrag_nr\" "
            "value=\"";
        // The hidden field auftrag_nr is what the detail request posts back, and the shop looks
        // the order up by it.
        page += escapeHtml(order.number);
        page += "\"><button name=\"order.button.select\" value=\"Anzeigen\">Anzeigen</button></form></td>\n</tr>\n";
    }
    page += "</tbody>\n</table>\n<p class=\"pager\">Seite " + std::to_string(pageIndex + 1) + "</p>\n";
    page += kFoot;
    return page;
}

std::string orderDetailPage(const ShopOrder& order) {
    std::string page = kHead;
    page += "<h1>Auftrag " + escapeHtml(order.number) + "</h1>\n";
    page += "<table class=\"info\"><tr><td>Auftragsdatum:</td><td>" + escapeHtml(order.date) +
            "</td></tr><tr><td>Lieferadresse:</td><td>Fahrradhaus Beispiel<br>Hauptstra&szlig;e 1<br>"
            "12345 Musterstadt</td></tr></table>\n";
    // Tables and headings count from 1, so two deliveries get the ids order_tracking_pos_1 and
    // order_tracking_pos_2. An order without positions gives a page with no such table.
    for (std::size_t t = 0; t < order.positions.size(); ++t) {
        page += "<h2>Lieferung " + std::to_string(t + 1) + "</h2>\n";
        page += "<table id=\"order_tracking_pos_" + std::to_string(t + 1) +
                "\" class=\"grid\">\n<thead><tr>"
                "<th>Art.-Nr.</th><th>Bezeichnung</th><th>Farbe</th><th>Gr&ouml;&szlig;e</th><th>Bestellt</th>"
                "<th>Offen</th><th>Geliefert</th><th>Fakturiert</th><th>Storniert</th><th>EK-Preis</th>"
                "<th>Info</th></tr></thead>\n<tbody>\n";
        for (const ShopArticle& article : order.positions[t]) {
            // Escaped once here, because the number goes into an attribute, two links, an image
            // path and a hidden field below.
            const std::string number = escapeHtml(article.number);
            page += "<tr class=\"position\" data-artnr=\"" + number +
                    "\">\n  <td class=\"artnr\">"
                    "<a href=\"/ItemDetail.action?artNr=" +
                    number + "\" title=\"Artikel anzeigen\">" + number +
                    "</a></td>\n  <td class=\"description\">\n    <img src=\"/static/thumbs/" + number +
                    ".jpg\" alt=\"\" width=\"32\" height=\"32\">\n    ";
            page += escapeHtml(article.description);
            page += "\n  </td>\n  <td class=\"colour\">" + escapeHtml(article.colour) + "</td><td class=\"size\">" +
                    escapeHtml(article.size) + "</td>";
            // The order must match the headings Bestellt, Offen, Geliefert, Fakturiert, Storniert;
            // the cells carry nothing else that tells them apart.
            for (const int quantity :
                 {article.ordered, article.open, article.delivered, article.invoiced, article.cancelled}) {
                page += "<td class=\"quantity\">" + std::to_string(quantity) + "</td>";
            }
            page += "\n  <td class=\"price\">";
            page += escapeHtml(article.price);
            page +=
                "</td>\n  <td class=\"actions\"><a href=\"#\" onclick=\"track('pos');return false;\">Details</a>"
                "<form method=\"post\" action=\"/Complaint.action\"><input type=\"hidden\" name=\"artNr\" "
                "value=\"" +
                number + "\"><button type=\"submit\">Reklamieren</button></form></td>\n</tr>\n";
        }
        // The colspan equals the eleven columns: number, description, colour, size, five
        // quantities, price and actions. A new column has to change the header, the row and this
        // value together. The line sits in the table's foot, so it is no position row.
        page += "</tbody>\n<tfoot><tr><td colspan=\"11\">Alle Preise zzgl. MwSt.</td></tr></tfoot>\n</table>\n";
    }
    page += kFoot;
    return page;
}

// Has the same head and foot as a real detail page but no position table; the number is escaped
// because it comes straight from the request.
std::string unknownOrderPage(const std::string& number) {
    return std::string(kHead) + "<h1>Auftrag " + escapeHtml(number) +
           "</h1>\n<p class=\"error\">Zu dieser Auftragsnummer liegen keine Daten vor.</p>\n" + kFoot;
}

std::string withShopChrome(std::string page) {
    const std::string head =
        "<script>\n" +
        repeat(
            "  window.shop = window.shop || {}; shop.track = function (e, d) { if (e && d.length < 3) "
            "{ (window.dataLayer = window.dataLayer || []).push({event: e, data: d}); } };\n",
            120) +
        "</script>\n<style>\n" +
        repeat("  .nav ul li a:hover, .grid td.price { color: #c00; padding: 2px 6px; }\n", 80) +
        "</style>\n<noscript><img src=\"/pixel.gif?js=0\" alt=\"\"></noscript>\n";
    std::string menu = "<ul class=\"mega\">";
    // Twelve groups of twenty links make 240 entries in nested lists.
    for (int group = 0; group < 12; ++group) {
        menu += "<li><a href=\"/Group.action?id=" + std::to_string(group) + "\">Gruppe " + std::to_string(group) +
                "</a><ul>" + repeat("<li><a href=\"/Item.action\" title=\"Artikel\">Artikel</a></li>", 20) +
                "</ul></li>";
    }
    menu += "</ul>\n";
    // Both marks must be in the page, as insert throws std::out_of_range when find comes back
    // empty. The second search runs after the first insert because that one shifts everything
    // behind it.
    page.insert(page.find("</head>"), head);
    page.insert(page.find("<div id=\"content\">"), menu);
    return page;
}

// Opens the tables from the outside in, each with its empty rows first and then a row whose single
// cell holds the next table, and closes them in reverse. Depth 3 with 2 rows gives 6 empty rows
// and 2 rows that wrap a table; the innermost table has no wrapping row, hence the tests on level
// in both loops.
std::string nestedPositionTablesPage(int depth, int rows) {
    const std::string emptyRow = "<tr>" + repeat("<td></td>", 10) + "</tr>";
    std::string page = kHead;
    for (int level = 1; level <= depth; ++level) {
        page += "<table id=\"order_tracking_pos_" + std::to_string(level) + "\"><tbody>" + repeat(emptyRow, rows);
        if (level < depth) page += "<tr><td>";
    }
    for (int level = depth; level >= 1; --level) {
        page += "</tbody></table>";
        if (level > 1) page += "</td></tr>";
    }
    return page + kFoot;
}

}  // namespace kavri::test
