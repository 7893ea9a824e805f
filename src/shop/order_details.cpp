// SPDX-License-Identifier: MIT
#include "shop/order_details.h"

#include <optional>

#include "common/list_type.h"
#include "shop/cell_text.h"
#include "shop/shop_addresses.h"

namespace kavri {

namespace {

// The order whose page the worker is reading.
struct Reading {
    const ListedOrder* order;
    std::size_t pageBytes;
};

void writeOrder(PageWorker& worker, CsvWriter& csvFile, const LineSink& lines, std::string_view listType,
                const Reading& reading) {
    const PageReading page = worker.receive();
    std::string refusal = page.refusal;
    std::optional<std::vector<CsvRecord>> records;
    if (refusal.empty()) {
        // The number and date from the list go into every record: the page's limit holds for the CSV too.
        records = orderRecords(page.cells, *reading.order, listType, pageOutputLimit(reading.pageBytes));
        if (!records) refusal = pageOutputRefusal(reading.pageBytes);
    }
    if (!refusal.empty()) {
        lines("Auftrag " + reading.order->nr + " übersprungen: " + refusal);
        return;
    }
    for (const CsvRecord& record : *records) csvFile.write(record);
}

}  // namespace

std::optional<std::vector<CsvRecord>> orderRecords(const std::vector<std::string>& articleCells,
                                                   const ListedOrder& order, std::string_view listType,
                                                   std::size_t limit) {
    std::vector<CsvRecord> records;
    std::size_t size = 0;
    for (std::size_t row = 0; row + kArticleCells <= articleCells.size(); row += kArticleCells) {
        const std::string* cell = &articleCells[row];
        const std::string& menge = cell[4];
        if (listType == kListTypeOpen && quantityValue(cell[6]) >= quantityValue(menge)) continue;
        const std::string preis = extractNumber(cell[9]);
        records.push_back({order.nr, order.date, cell[0], cell[1], cell[2], cell[3], menge, cell[5], cell[6], cell[7],
                           cell[8], preis, calculateTotal(menge, preis)});
        size += csvRecordSize(records.back());
        if (size > limit) return std::nullopt;
    }
    return records;
}

void fetchOrderDetails(Session& client, PageWorker& worker, CsvWriter& csvFile, const LineSink& lines,
                       std::string_view listType, const std::vector<ListedOrder>& orders) {
    const std::string url = client.baseUrl() + kOrderDetailPath;
    std::optional<Reading> reading;
    for (const ListedOrder& order : orders) {
        // The lines and records stay in the order of the orders: this order is announced only once the
        // one before it is written.
        const Response response =
            client.postForm(url, encodeForm({{"auftrag_nr", order.nr}, {"order.button.select", "Anzeigen"}}));
        if (reading) {
            writeOrder(worker, csvFile, lines, listType, *reading);
            reading.reset();
        }
        lines("Order Nummer: " + order.nr);
        if (!response || !response.bodyError.empty()) continue;
        worker.send(PageKind::OrderDetails, response.body);
        reading = Reading{&order, response.body.size()};
    }
    if (reading) writeOrder(worker, csvFile, lines, listType, *reading);
}

}  // namespace kavri
