// SPDX-License-Identifier: MIT
#include "shop/order_details.h"

#include "common/console.h"
#include "shop/cell_text.h"

namespace kavri {

namespace {

constexpr std::size_t kArticleCells = 10;

bool isPositionTable(const PageNode* table) { return Page::id(table).starts_with(kPositionTablePrefix); }

}  // namespace

std::vector<CsvRecord> readOrderDetails(const Page& page, const std::string& orderNr, const std::string& date,
                                        std::string_view listType) {
    std::vector<CsvRecord> records;
    for (const PageNode* table : Page::descendants(page.document(), Tag::Table)) {
        if (!isPositionTable(table)) continue;
        for (const PageNode* row : Page::descendantsWithin(table, Tag::Tr, Tag::Tbody)) {
            const auto cells = Page::descendants(row, Tag::Td);
            if (cells.size() < kArticleCells) continue;
            std::string normalised[kArticleCells];
            for (std::size_t i = 0; i < kArticleCells; ++i) normalised[i] = stripText(Page::text(cells[i]));
            const std::string& menge = normalised[4];
            const std::string preis = extractNumber(normalised[9]);
            if (listType == "offen" && quantityValue(normalised[6]) >= quantityValue(menge)) continue;
            records.push_back({orderNr, date, normalised[0], normalised[1], normalised[2], normalised[3], menge,
                               normalised[5], normalised[6], normalised[7], normalised[8], preis,
                               calculateTotal(menge, preis)});
        }
    }
    return records;
}

void fetchOrderDetails(Session& client, CsvWriter& csvFile, std::string_view listType, const std::string& orderNr,
                       const std::string& date) {
    const std::string form = encodeForm({{"auftrag_nr", orderNr}, {"order.button.select", "Anzeigen"}});
    Response response = client.postForm(client.baseUrl() + kOrderDetailPath, form);
    if (!response || !response.bodyError.empty()) return;

    Page::Parsed parsed = Page::parse(std::move(response.body));
    if (!parsed.page) {
        say("Auftrag " + orderNr + " übersprungen: " + parsed.refusal + "\n");
        return;
    }
    for (const CsvRecord& record : readOrderDetails(*parsed.page, orderNr, date, listType)) csvFile.write(record);
}

}  // namespace kavri
