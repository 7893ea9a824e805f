// SPDX-License-Identifier: MIT
// What the export needs from a shop page, as the page worker reads it: the texts of the cells that
// matter, row after row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavri {

enum class PageKind : std::uint8_t { OrderList = 1, OrderDetails = 2 };

// The cells of each row: the order number and date of a list row, the ten cells of an article row.
inline constexpr std::size_t kListRowCells = 2;
inline constexpr std::size_t kArticleCells = 10;
[[nodiscard]] std::size_t cellsPerRow(PageKind kind);

// The most that a page of `pageBytes` may give, in bytes of cells as the worker sends them and in
// bytes of CSV: far above any real page, and a bound on pages whose rows multiply under the rules.
[[nodiscard]] std::size_t pageOutputLimit(std::size_t pageBytes);
// Why such a page is refused, for its line.
[[nodiscard]] std::string pageOutputRefusal(std::size_t pageBytes);

// For a list page, the trimmed texts of the first two cells of each row of "#order_tracking_info"
// that has a cell (the second empty when there is none); for a detail page, the first ten cells,
// normalised, of each article row of its position tables. Nothing when they pass the limit.
[[nodiscard]] std::optional<std::vector<std::string>> readPageCells(PageKind kind, std::string page);

}  // namespace kavri
