// SPDX-License-Identifier: MIT
// How fast pages are read: a realistic detail page of about 75 KB (a heavy head with scripts and
// styles, a navigation, several tables besides the positions) and a list page of 50 orders. Each
// against lexbor's parse of the same bytes alone, in process and through the page worker.
#include <lexbor/html/interfaces/document.h>

#include <benchmark/benchmark.h>

#include "page_worker/page_worker.h"
#include "pages/page.h"
#include "pages/page_reading.h"
#include "shop/order_list.h"
#include "shop/order_records.h"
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

// In process, the heap set up as the page reader sets up its own.
const bool heapKept = [] {
    keepHeapBetweenPages();
    return true;
}();

void perPage(benchmark::State& state, const std::string& html) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(html.size()));
    state.counters["page_kB"] = static_cast<double>(html.size()) / 1000.0;
}

// The parser alone: a document made, the page parsed into it, the document dropped.
void lexborAlone(benchmark::State& state, const std::string& html) {
    for (auto _ : state) {
        lxb_html_document_t* document = lxb_html_document_create();
        benchmark::DoNotOptimize(
            lxb_html_document_parse(document, reinterpret_cast<const lxb_char_t*>(html.data()), html.size()));
        lxb_html_document_destroy(document);
    }
    perPage(state, html);
}

void BM_DetailPage_LexborAlone(benchmark::State& state) { lexborAlone(state, detailPage()); }

// Our parse: a fresh document with scripting on, the page as one buffer.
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
        const std::size_t limit = pageOutputLimit(PageKind::OrderDetails, detailPage().size());
        benchmark::DoNotOptimize(orderRecords(EncodedRows<ArticleRow>::check(rows).value(), {"4711", "02.03.26"}, false,
                                              limit, [&](const Record&) { ++records; }));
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
                                     .payload()
                                     .size());
    }
    perPage(state, detailPage());
}

void BM_ListPage_LexborAlone(benchmark::State& state) { lexborAlone(state, listPage()); }

void BM_ListPage_ReadRows(benchmark::State& state) {
    for (auto _ : state) {
        const std::string rows =
            readPage(PageKind::OrderList, listPage(), pageOutputLimit(PageKind::OrderList, listPage().size())).value();
        benchmark::DoNotOptimize(parseOrderList(EncodedRows<ListRow>::check(rows).value(), 2000));
    }
    perPage(state, listPage());
}

BENCHMARK(BM_DetailPage_LexborAlone);
BENCHMARK(BM_DetailPage_PageParse);
BENCHMARK(BM_DetailPage_ReadRows);
BENCHMARK(BM_DetailPage_Worker)->UseRealTime();
BENCHMARK(BM_ListPage_LexborAlone);
BENCHMARK(BM_ListPage_ReadRows);

}  // namespace
