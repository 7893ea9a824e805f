// SPDX-License-Identifier: MIT
#include "shop/page_reading.h"

#include <algorithm>

#include "common/unicode.h"
#include "shop/cell_text.h"
#include "shop/page.h"
#include "shop/page_protocol.h"

namespace kavri {

namespace {

constexpr std::string_view kOrderListId = "order_tracking_info";
constexpr std::string_view kPositionTablePrefix = "order_tracking_pos_";

// Collects cells until they pass the page's limit.
class Cells {
public:
    explicit Cells(std::size_t limit) : limit_(limit) {}

    bool add(std::string text) {
        size_ += encodedCellSize(text);
        texts_.push_back(std::move(text));
        return size_ <= limit_;
    }
    [[nodiscard]] bool withinLimit() const { return size_ <= limit_; }
    std::vector<std::string> take() { return std::move(texts_); }

private:
    std::size_t limit_;
    std::size_t size_ = 0;
    std::vector<std::string> texts_;
};

void readListRows(const Page& page, Cells& out) {
    for (const PageNode* row : Page::descendantsWithinId(page.document(), Tag::Tr, kOrderListId)) {
        const auto cells = Page::descendants(row, Tag::Td);
        if (cells.empty()) continue;
        std::string nr(trimUnicodeSpace(Page::text(cells[0])));
        std::string date = cells.size() > 1 ? std::string(trimUnicodeSpace(Page::text(cells[1]))) : std::string();
        if (!out.add(std::move(nr)) || !out.add(std::move(date))) return;
    }
}

void readArticleRows(const Page& page, Cells& out) {
    for (const PageNode* table : Page::descendants(page.document(), Tag::Table)) {
        if (!Page::id(table).starts_with(kPositionTablePrefix)) continue;
        for (const PageNode* row : Page::descendantsWithin(table, Tag::Tr, Tag::Tbody)) {
            const auto cells = Page::descendants(row, Tag::Td);
            if (cells.size() < kArticleCells) continue;
            for (std::size_t i = 0; i < kArticleCells; ++i) {
                if (!out.add(stripText(Page::text(cells[i])))) return;
            }
        }
    }
}

}  // namespace

std::size_t cellsPerRow(PageKind kind) { return kind == PageKind::OrderList ? kListRowCells : kArticleCells; }

std::size_t pageOutputLimit(std::size_t pageBytes) {
    constexpr std::size_t kFloor = 64 << 10;
    constexpr std::size_t kCeiling = 64 << 20;
    return std::min(kCeiling, kFloor + 8 * std::min(pageBytes, kCeiling));
}

std::string pageOutputRefusal(std::size_t pageBytes) {
    return "Seite ergibt zu viele Daten (mehr als " + std::to_string(pageOutputLimit(pageBytes)) + " Bytes)";
}

std::optional<std::vector<std::string>> readPageCells(PageKind kind, std::string page) {
    Cells cells(pageOutputLimit(page.size()));
    const Page parsed = Page::parse(std::move(page));
    if (kind == PageKind::OrderList) {
        readListRows(parsed, cells);
    } else {
        readArticleRows(parsed, cells);
    }
    if (!cells.withinLimit()) return std::nullopt;
    return cells.take();
}

}  // namespace kavri
