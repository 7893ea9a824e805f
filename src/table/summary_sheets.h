// SPDX-License-Identifier: MIT
// The sheets that sum the positions up, beside them: "Aufträge", a row for each order of the run
// with its sums (order_sums.h) and a last row "Summe", and "Monate", a row for each calendar month
// of the orders, oldest first, with its value, its open value, and how many positions left a value
// out of those sums, beside a column chart of the two values (month_chart.h). An order's row is written when the
// order ends and held until the table ends: the rows take about 370 bytes an order, and are held
// only up to a bound, past which the last orders are left out of that sheet, counted, and named in
// a note below its total; the months are few.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "record/record.h"
#include "table/month_chart.h"
#include "table/order_sums.h"
#include "table/table_words.h"

namespace kavri {

struct SummaryLimits {
    // What the orders' rows may hold until the table ends: eleven times the rows of the thousand
    // orders that the shop's twenty list pages show at most.
    std::size_t orderBytes = std::size_t{4} << 20;
    // The rows of orders that a sheet holds besides its header and its total.
    std::uint32_t orderRows = 1'048'574;
};

class SummarySheets {
public:
    // The orders' rows take the room of their bound at once, so that growing never holds two
    // copies; the pages of it are the process's only as rows are written.
    explicit SummarySheets(SummaryLimits limits = {}) : limits_(limits) { rows_.reserve(limits_.orderBytes); }

    // A position of the order being read.
    void add(const Record& record);
    // The order being read has ended, with the positions given since the last: its row, and its
    // month's sums.
    void endOrder(std::string_view nr, std::string_view date);

    // The orders that are not in the orders sheet: the last ones, past its bound.
    [[nodiscard]] std::size_t ordersLeftOut() const { return leftOut_; }
    // The orders that the orders sheet holds.
    [[nodiscard]] std::size_t ordersHeld() const { return orderRows_; }
    // The rows of the orders sheet's filter: the header and the orders.
    [[nodiscard]] std::uint32_t orderFilterRows() const { return orderRows_ + 1; }
    // What the orders' rows hold until the table ends, as their bound counts it.
    [[nodiscard]] std::size_t heldBytes() const { return rows_.size(); }

    // The orders sheet's XML, handed to `pass` in pieces: its start, the held rows as they are held
    // (no copy of them), and its end; then the rows' room is given back.
    void passOrdersSheet(const std::function<void(std::string_view)>& pass);
    // The months sheet's XML, and its months as the chart takes them.
    [[nodiscard]] std::string monthsSheet() const;
    [[nodiscard]] std::vector<MonthRow> monthRows() const;

private:
    struct Month {
        std::size_t orders = 0;
        OrderSums sums;
    };

    SummaryLimits limits_;
    OrderSums order_;  // the order being read
    OrderSums total_;  // the orders in the sheet
    std::string rows_;
    std::uint32_t orderRows_ = 0;
    std::array<std::size_t, kOrdersHeader.size()> orderWidest_{};  // characters, by column
    std::size_t leftOut_ = 0;
    std::map<int, Month> months_;
};

}  // namespace kavri
