// SPDX-License-Identifier: MIT
#include "pages/page_reading.h"

#include <malloc.h>

#include "common/unicode.h"
#include "pages/cell_text.h"
#include "pages/page.h"

namespace kavri {

namespace {

constexpr std::string_view kOrderListId = "order_tracking_info";
constexpr std::string_view kPositionTablePrefix = "order_tracking_pos_";

void readListRows(const Page& page, RowEncoder& out) {
    for (const PageNode* row : Page::descendantsWithinId(page.document(), Tag::Tr, kOrderListId)) {
        const auto cells = Page::descendants(row, Tag::Td);
        if (cells.empty()) continue;
        const std::string nr = Page::text(cells[0]);
        const std::string date = cells.size() > 1 ? Page::text(cells[1]) : std::string();
        if (!out.add(ListRow{trimUnicodeSpace(nr), trimUnicodeSpace(date)})) return;
    }
}

void readArticleRows(const Page& page, RowEncoder& out) {
    for (const PageNode* table : Page::descendants(page.document(), Tag::Table)) {
        if (!Page::id(table).starts_with(kPositionTablePrefix)) continue;
        for (const PageNode* row : Page::descendantsWithin(table, Tag::Tr, Tag::Tbody)) {
            const auto cells = Page::descendants(row, Tag::Td);
            if (cells.size() < ArticleRow::kFields) continue;
            std::array<std::string, ArticleRow::kFields> texts;
            for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = stripText(Page::text(cells[i]));
            const ArticleRow article{texts[0], texts[1], texts[2], texts[3], texts[4],
                                     texts[5], texts[6], texts[7], texts[8], texts[9]};
            if (!out.add(article)) return;
        }
    }
}

std::optional<std::string> readRows(PageKind kind, std::string page, std::size_t limit) {
    RowEncoder rows(limit);
    const Page parsed = Page::parse(page);
    page = std::string();  // the tree holds all that the rows need: the page's bytes go now
    if (kind == PageKind::OrderList) {
        readListRows(parsed, rows);
    } else {
        readArticleRows(parsed, rows);
    }
    if (!rows.withinLimit()) return std::nullopt;
    return rows.take();
}

// A large page can leave hundreds of MiB free in the heap, which the worker would hold for the
// rest of the run: past this much, it goes back to the kernel. Real pages stay far below.
constexpr std::size_t kKeptFreeHeapBytes = std::size_t{32} << 20;

}  // namespace

std::optional<std::string> readPage(PageKind kind, std::string page, std::size_t limit) {
    std::optional<std::string> rows = readRows(kind, std::move(page), limit);
    if (mallinfo2().fordblks > kKeptFreeHeapBytes) malloc_trim(0);
    return rows;
}

void keepHeapBetweenPages() {
    // Blocks up to 32 MiB (glibc's most) from the heap rather than mappings of their own, and no
    // trimming of its top below 128 MiB.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // Where a sanitizer's allocator stands in for glibc's, glibc's own is set up at its first use,
    // which takes a random key: now, before the reader locks itself down, and not after a page.
    (void)mallinfo2();
}

}  // namespace kavri
