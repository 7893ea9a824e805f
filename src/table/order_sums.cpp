// SPDX-License-Identifier: MIT
#include "table/order_sums.h"

#include "common/date.h"
#include "common/line_total.h"

namespace kavri {

namespace {

// The fields of a record, by its header.
constexpr std::size_t kFirstQuantity = 6;  // AU Menge
constexpr std::size_t kOpen = 7;
constexpr std::size_t kPrice = 11;
constexpr std::size_t kTotal = 12;

}  // namespace

void OrderSums::add(const Record& record) {
    ++positions;
    for (std::size_t i = 0; i < kQuantities; ++i) {
        // A field that is no whole number adds nothing here, and this alone does not count the
        // position in withoutValue.
        if (const auto pieces = sheetUnits(CellKind::Quantity, record[kFirstQuantity + i], 0)) quantities[i] += *pieces;
    }
    const std::optional<SheetUnits> total = sheetUnits(CellKind::Amount, record[kTotal], 2);
    // The record has no field for the open value, so it is computed from the open quantity and the
    // price, then read back in cents as the total is.
    const std::optional<SheetUnits> open =
        sheetUnits(CellKind::Amount, calculateTotal(record[kOpen], record[kPrice]), 2);
    if (total) value += *total;
    if (open) openValue += *open;
    // Counted once even where both are missing; where only one is, the other has still gone into
    // its sum.
    if (!total || !open) ++withoutValue;
}

void OrderSums::add(const OrderSums& other) {
    positions += other.positions;
    for (std::size_t i = 0; i < kQuantities; ++i) quantities[i] += other.quantities[i];
    value += other.value;
    openValue += other.openValue;
    withoutValue += other.withoutValue;
}

std::optional<int> orderMonth(std::string_view date) {
    const std::optional<Date> day = parseOrderDate(date);
    if (!day) return std::nullopt;
    // January counts as 0, so that months follow on across years: March 2024 gives 2024 * 12 + 2 =
    // 24290.
    return static_cast<int>(day->year) * 12 + (day->month - 1);
}

// Undoes orderMonth: 24290 / 12 is 2024, and 24290 % 12 + 1 is 3. A negative month would break
// this, as both operators round toward zero.
std::int64_t monthSerial(int month) { return sheetDaySerial(month / 12, month % 12 + 1, 1); }

}  // namespace kavri
