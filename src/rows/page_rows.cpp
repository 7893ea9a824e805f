// SPDX-License-Identifier: MIT
#include "rows/page_rows.h"

#include <algorithm>

namespace kavri {

// Gives each row type's fields in a fixed order, bounds a page's encoded size and writes each
// field behind its length. The order must stay that of the struct's members, since EncodedRows
// rebuilds a row from it by position.
std::array<std::string_view, ListRow::kFields> fieldsOf(const ListRow& row) { return {row.nr, row.date}; }

std::array<std::string_view, ArticleRow::kFields> fieldsOf(const ArticleRow& row) {
    return {row.articleNr, row.description, row.colour,   row.size,      row.ordered,
            row.open,      row.delivered,   row.invoiced, row.cancelled, row.price};
}

std::size_t pageOutputLimit(PageKind kind, std::size_t pageBytes) {
    constexpr std::size_t kFloor = 64 << 10;
    const std::size_t ceiling = kind == PageKind::OrderList ? std::size_t{1} << 20 : std::size_t{16} << 20;
    // The inner minimum keeps the product from overflowing for a huge page. A detail page of
    // 100,000 bytes may give 65,536 + 800,000 = 865,536.
    return std::min(ceiling, kFloor + 8 * std::min(pageBytes, ceiling));
}

// Checks no limit itself: add() counts the whole row before the first append, so no row is kept in
// part.
void RowEncoder::append(std::string_view field) {
    const auto length = static_cast<std::uint32_t>(field.size());
    char bytes[sizeof length];
    std::memcpy(bytes, &length, sizeof length);
    encoded_.append(bytes, sizeof bytes);
    encoded_ += field;
}

}  // namespace kavri
