// SPDX-License-Identifier: MIT
// What the table's summary sheets say of an order, a month or a whole run: its positions, the sums of
// their five quantities, its value (the sum of its line totals), its open value (open quantity
// times price, each product computed as the line total is), and how many positions left a value
// out of those sums. Every sum is exact, in whole pieces and whole cents; a field counts where the
// positions sheet shows it as a number, as its header's column types it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "record/record.h"
#include "table/sheet_cells.h"

namespace kavri {

struct OrderSums {
    static constexpr std::size_t kQuantities = 5;  // AU Menge, Offen, Geliefert, Fakturiert, Storniert

    std::size_t positions = 0;
    std::array<SheetUnits, kQuantities> quantities{};  // pieces
    SheetUnits value = 0;                              // cents
    SheetUnits openValue = 0;                          // cents
    // Positions whose line total, or whose open value, is not a number the sheet shows (empty,
    // because the price or a quantity is not one; or past 15 digits): what the two sums leave out.
    std::size_t withoutValue = 0;

    // Counts one position of the order.
    void add(const Record& record);
    // Adds what `other` counted: an order to its month, or to the run.
    void add(const OrderSums& other);

    bool operator==(const OrderSums&) const = default;
};

// The calendar month of an order date dd.mm.yy, as months since January of year 0; nothing where
// the text is no order date.
[[nodiscard]] std::optional<int> orderMonth(std::string_view date);

// The sheet's serial day number of the first day of `month`.
[[nodiscard]] std::int64_t monthSerial(int month);

}  // namespace kavri
