// SPDX-License-Identifier: MIT
// How fast pages are read: a realistic detail page of about 75 KB (a heavy head with scripts and
// styles, a navigation, several tables besides the positions) and a list page of 50 orders. Each
// against gumbo's parse of the same bytes with its own allocator, in process and through the page
// worker.
#include <gumbo.h>

#include <benchmark/benchmark.h>

#include "page_worker/page_worker.h"
#include "pages/page.h"
#include "pages/page_reading.h"
#include "shop/order_details.h"
#include "shop/order_list.h"
#include "testshop/order_history.h"

namespace {

using namespace kavri;

const std::string& detailPage() {
    static const std::string page = [] {
        test::HistoryOptions options;
        options.newest = {2026, 3, 2};
        options.orders = 1;
        options.minArticles = options.maxArticles = 45;
        return test::withShopChrome(test::orderDetailPage(test::makeOrderHistory(options).front()));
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

// What the reader does with a page (parse it and encode its rows), and the export with the rows.
void BM_DetailPage_ReadRows(benchmark::State& state) {
    std::size_t records = 0;
    for (auto _ : state) {
        const std::string rows =
            readPage(PageKind::OrderDetails, detailPage(), pageOutputLimit(PageKind::OrderDetails, detailPage().size()))
                .value();
        records = 0;
        orderRecords(EncodedRows<ArticleRow>::check(rows).value(), {"4711", "02.03.26"}, false,
                     [&](const CsvFields&) { ++records; });
        benchmark::DoNotOptimize(records);
    }
    perPage(state, detailPage());
    state.counters["records"] = static_cast<double>(records);
}

// The same through the page worker: over the pipes and back, checked.
void BM_DetailPage_Worker(benchmark::State& state) {
    static PageWorker worker(KAVRI_PAGE_READER);
    for (auto _ : state) {
        benchmark::DoNotOptimize(worker
                                     .read(static_cast<std::uint8_t>(PageKind::OrderDetails), detailPage(),
                                           pageOutputLimit(PageKind::OrderDetails, detailPage().size()))
                                     .payload.size());
    }
    perPage(state, detailPage());
}

void BM_ListPage_GumboWithMalloc(benchmark::State& state) { gumboWithMalloc(state, listPage()); }

void BM_ListPage_ReadRows(benchmark::State& state) {
    for (auto _ : state) {
        const std::string rows =
            readPage(PageKind::OrderList, listPage(), pageOutputLimit(PageKind::OrderList, listPage().size())).value();
        int orders = 0;
        benchmark::DoNotOptimize(
            parseOrderList(EncodedRows<ListRow>::check(rows).value(), 2000, [&](const ListedOrder&) { ++orders; }));
        benchmark::DoNotOptimize(orders);
    }
    perPage(state, listPage());
}

BENCHMARK(BM_DetailPage_GumboWithMalloc);
BENCHMARK(BM_DetailPage_PageParse);
BENCHMARK(BM_DetailPage_ReadRows);
BENCHMARK(BM_DetailPage_Worker)->UseRealTime();
BENCHMARK(BM_ListPage_GumboWithMalloc);
BENCHMARK(BM_ListPage_ReadRows);

}  // namespace
