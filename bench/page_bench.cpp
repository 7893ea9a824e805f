// SPDX-License-Identifier: MIT
// How fast the readers take a realistic detail page (about 100 KB) and a list page of 50 orders,
// against gumbo's parse of the same bytes alone.
#include <gumbo.h>

#include <benchmark/benchmark.h>

#include "shop/order_details.h"
#include "shop/order_list.h"
#include "testshop/order_history.h"

namespace {

using namespace kavri;

const test::ShopOrder& bigOrder() {
    static const test::ShopOrder order = [] {
        test::HistoryOptions options;
        options.newest = {2026, 3, 2};
        options.orders = 1;
        options.minArticles = options.maxArticles = 150;
        return test::makeOrderHistory(options).front();
    }();
    return order;
}

const std::string& detailPage() {
    static const std::string page = test::orderDetailPage(bigOrder());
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

void gumboOnly(benchmark::State& state, const std::string& html) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    for (auto _ : state) {
        GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&options, output);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(html.size()));
}

void BM_DetailPage_GumboParseOnly(benchmark::State& state) { gumboOnly(state, detailPage()); }

void BM_DetailPage_Records(benchmark::State& state) {
    const std::string& html = detailPage();
    std::size_t records = 0;
    for (auto _ : state) {
        Page::Parsed parsed = Page::parse(html);
        records = readOrderDetails(*parsed.page, "4711", "02.03.26", "alle").size();
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(html.size()));
    state.counters["page_kB"] = static_cast<double>(html.size()) / 1000.0;
    state.counters["records"] = static_cast<double>(records);
}

void BM_ListPage_GumboParseOnly(benchmark::State& state) { gumboOnly(state, listPage()); }

void BM_ListPage_Orders(benchmark::State& state) {
    const std::string& html = listPage();
    for (auto _ : state) {
        Response response;
        response.body = html;
        benchmark::DoNotOptimize(parseOrderList(std::move(response), 2000));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(html.size()));
    state.counters["page_kB"] = static_cast<double>(html.size()) / 1000.0;
}

// The pages that an HTML5 tree builder finds hardest, each read or refused.
void BM_Pathological(benchmark::State& state) {
    std::string html;
    switch (state.range(0)) {
        case 0:
            for (int i = 0; i < 100'000; ++i) html += "<div>";
            state.SetLabel("100000 nested div");
            break;
        case 1:
            for (int i = 0; i < 100'000; ++i) html += "<b>";
            state.SetLabel("100000 unclosed b");
            break;
        case 2:
            html = "<table>";
            while (html.size() < 50'000'000) html += "<tr><td>1</td><td>2,50</td></tr>";
            state.SetLabel("50 MB of table cells");
            break;
        default:
            for (int i = 0; i < 9'000; ++i) html += "<div>";
            state.SetLabel("9000 nested div (read)");
    }
    for (auto _ : state) benchmark::DoNotOptimize(Page::parse(html).page.has_value());
}

BENCHMARK(BM_DetailPage_GumboParseOnly);
BENCHMARK(BM_DetailPage_Records);
BENCHMARK(BM_ListPage_GumboParseOnly);
BENCHMARK(BM_ListPage_Orders);
BENCHMARK(BM_Pathological)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
