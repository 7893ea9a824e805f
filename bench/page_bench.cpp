// SPDX-License-Identifier: MIT
// How fast pages are read: a realistic detail page of about 75 KB (a heavy head with scripts and
// styles, a navigation, several tables besides the positions) and a list page of 50 orders. Each
// against gumbo's parse of the same bytes with its own allocator, in process and through the page
// worker.
#include <gumbo.h>

#include <benchmark/benchmark.h>

#include "shop/order_details.h"
#include "shop/order_list.h"
#include "shop/page.h"
#include "shop/page_worker.h"
#include "testshop/order_history.h"

namespace {

using namespace kavri;

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// What a shop's page carries besides the order: scripts, styles, a mega menu, a tracking pixel.
std::string heavyHead() {
    return "<script>\n" +
           repeat(
               "  window.shop = window.shop || {}; shop.track = function (e, d) { if (e && d.length < 3) "
               "{ (window.dataLayer = window.dataLayer || []).push({event: e, data: d}); } };\n",
               120) +
           "</script>\n<style>\n" +
           repeat("  .nav ul li a:hover, .grid td.price { color: #c00; padding: 2px 6px; }\n", 80) +
           "</style>\n<noscript><img src=\"/pixel.gif?js=0\" alt=\"\"></noscript>\n";
}

std::string navigation() {
    std::string menu = "<ul class=\"mega\">";
    for (int group = 0; group < 12; ++group) {
        menu += "<li><a href=\"/Group.action?id=" + std::to_string(group) + "\">Gruppe " + std::to_string(group) +
                "</a><ul>" + repeat("<li><a href=\"/Item.action\" title=\"Artikel\">Artikel</a></li>", 20) +
                "</ul></li>";
    }
    return menu + "</ul>\n";
}

const std::string& detailPage() {
    static const std::string page = [] {
        test::HistoryOptions options;
        options.newest = {2026, 3, 2};
        options.orders = 1;
        options.minArticles = options.maxArticles = 45;
        std::string html = test::orderDetailPage(test::makeOrderHistory(options).front());
        html.insert(html.find("</head>"), heavyHead());
        html.insert(html.find("<div id=\"content\">"), navigation());
        return html;
    }();
    return page;
}

const std::string& listPage() {
    static const std::string page = [] {
        test::HistoryOptions options;
        options.newest = {2026, 3, 2};
        options.orders = 50;
        return test::orderListPage(test::makeOrderHistory(options), 0);
    }();
    return page;
}

void perPage(benchmark::State& state, const std::string& html) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(html.size()));
    state.counters["page_kB"] = static_cast<double>(html.size()) / 1000.0;
}

void gumboWithMalloc(benchmark::State& state, const std::string& html) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    for (auto _ : state) {
        GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&options, output);
    }
    perPage(state, html);
}

void BM_DetailPage_GumboWithMalloc(benchmark::State& state) { gumboWithMalloc(state, detailPage()); }

// Our parse: carried bytes, noscript as raw text, gumbo on an arena dropped in one go.
void BM_DetailPage_PageParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Page::parse(detailPage()).document());
    perPage(state, detailPage());
}

// What the worker does with a page: parse and read the cells.
void BM_DetailPage_ReadCells(benchmark::State& state) {
    std::size_t records = 0;
    for (auto _ : state) {
        records =
            orderRecords(readPageCells(PageKind::OrderDetails, detailPage()).value(), {"4711", "02.03.26"}, "alle")
                .value()
                .size();
        benchmark::DoNotOptimize(records);
    }
    perPage(state, detailPage());
    state.counters["records"] = static_cast<double>(records);
}

// The same through the page worker: over the pipes and back, checked.
void BM_DetailPage_Worker(benchmark::State& state) {
    static PageWorker worker;
    for (auto _ : state) benchmark::DoNotOptimize(worker.read(PageKind::OrderDetails, detailPage()).cells.size());
    perPage(state, detailPage());
}

void BM_ListPage_GumboWithMalloc(benchmark::State& state) { gumboWithMalloc(state, listPage()); }

void BM_ListPage_ReadCells(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseOrderList(readPageCells(PageKind::OrderList, listPage()).value(), 2000));
    }
    perPage(state, listPage());
}

BENCHMARK(BM_DetailPage_GumboWithMalloc);
BENCHMARK(BM_DetailPage_PageParse);
BENCHMARK(BM_DetailPage_ReadCells);
BENCHMARK(BM_DetailPage_Worker)->UseRealTime();
BENCHMARK(BM_ListPage_GumboWithMalloc);
BENCHMARK(BM_ListPage_ReadCells);

}  // namespace
