// SPDX-License-Identifier: MIT
#include "table/changes.h"

#include <algorithm>
#include <array>
#include <optional>

#include "table/sheet_cells.h"
#include "table/sheet_xml.h"
#include "table/table_words.h"
#include "table/workbook_parts.h"

namespace kavri {

namespace {

// The fields of a record, by its header.
constexpr std::size_t kNr = 0;
constexpr std::size_t kDate = 1;
constexpr std::size_t kArticle = 2;
constexpr std::size_t kDescription = 3;
constexpr std::size_t kColour = 4;
constexpr std::size_t kSize = 5;
constexpr std::size_t kDelivered = 8;
constexpr std::size_t kCancelled = 10;
constexpr std::size_t kPrice = 11;
// The fields compared, in the order of their rows: the description, the five quantities, the price.
constexpr std::array<std::size_t, 7> kComparedFields = {3, 6, 7, 8, 9, 10, 11};

constexpr std::uint32_t kFirstRow = 3;  // below the title and the header
constexpr char kLastColumn = 'J';

// A day as a number that orders days: the sheet's serial of an order date; 0 where it is none.
std::int64_t dayOf(std::string_view date) { return sheetDateSerial(date).value_or(0); }

// Whether a quantity rose: both are numbers, and now is the larger.
bool rose(std::string_view before, std::string_view now) {
    const std::optional<SheetUnits> was = sheetUnits(CellKind::Quantity, before, 0);
    const std::optional<SheetUnits> is = sheetUnits(CellKind::Quantity, now, 0);
    return was && is && *is > *was;
}

}  // namespace

Changes::Changes(const EarlierExport& earlier, bool openOnly, ChangesLimits limits)
    : before_(earlier.positions()), goneKind_(openOnly ? kNoLongerOpen : kGone), limits_(limits) {
    outcome_.earlierDay = earlier.day();
    const RecordStore& positions = earlier.positions();
    for (std::uint32_t position = 0; position < positions.size(); ++position) {
        const std::string_view nr = positions.field(position, kNr);
        const auto [order, added] = earlierOrders_.try_emplace(nr);
        if (added) earlierOrderNumbers_.push_back(nr);
        order->second.positions.push_back(position);
        const std::int64_t day = dayOf(positions.field(position, kDate));
        if (order->second.day == 0) order->second.day = day;
        if (day != 0 && (earliestDay_ == 0 || day < earliestDay_)) earliestDay_ = day;
    }
    // The rows take the room of their bound at once, as the orders' do: no copy while they grow.
    rows_.reserve(limits_.rowBytes);
}

void Changes::orderListed(std::string_view nr, std::string_view date) {
    const std::int64_t day = dayOf(date);
    if (day != 0 && (reachedDay_ == 0 || day < reachedDay_)) reachedDay_ = day;
    if (const auto order = earlierOrders_.find(nr); order != earlierOrders_.end()) order->second.listed = true;
}

void Changes::add(const Record& record) { current_.add(record); }

void Changes::endOrder(std::string_view nr, std::string_view date) {
    const auto earlier = earlierOrders_.find(nr);
    if (earlier != earlierOrders_.end()) {
        compareOrder(earlier->second);
    } else if (const std::int64_t day = dayOf(date); day != 0 && earliestDay_ != 0 && day >= earliestDay_) {
        // An order within the earlier export's days that it did not have: new, each position.
        if (current_.size() > 0) ++outcome_.newOrders;
        for (std::size_t position = 0; position < current_.size(); ++position) {
            appendRow(current_.record(position), kNewOrder);
        }
    }
    current_.clear();
}

void Changes::compareOrder(EarlierOrder& earlier) {
    earlier.listed = true;
    // Each position of this run takes the first earlier one of the same four that none took yet:
    // so the same four more than once in an order are known by their order there. Where every
    // earlier one before this place is taken, the one at this place is that first one if it is of
    // the same four: the common case of positions that stand as they stood, without a search.
    std::vector<bool> matched(earlier.positions.size(), false);
    std::size_t takenBefore = 0;  // the earlier ones from the first that are all taken
    for (std::size_t position = 0; position < current_.size(); ++position) {
        const Record now = current_.record(position);
        const auto sameFour = [&](std::size_t i) {
            const std::uint32_t before = earlier.positions[i];
            return before_.field(before, kArticle) == now[kArticle] && before_.field(before, kColour) == now[kColour] &&
                   before_.field(before, kSize) == now[kSize];
        };
        std::optional<std::size_t> found;
        if (takenBefore == position && position < matched.size() && sameFour(position)) found = position;
        for (std::size_t i = takenBefore; i < matched.size() && !found; ++i) {
            if (!matched[i] && sameFour(i)) found = i;
        }
        if (found) {
            matched[*found] = true;
            while (takenBefore < matched.size() && matched[takenBefore]) ++takenBefore;
            comparePosition(now, before_.record(earlier.positions[*found]));
        } else {
            ++outcome_.others;
            appendRow(now, kNewPosition);
        }
    }
    goneRows(earlier, matched);
}

void Changes::comparePosition(const Record& now, const Record& before) {
    bool counted = false;
    bool changed = false;
    for (const std::size_t column : kComparedFields) {
        if (before[column] == now[column]) continue;
        changed = true;
        appendRow(now, kChanged, kRecordHeader[column], before[column], now[column], column);
        if (column == kDelivered && rose(before[column], now[column])) {
            ++outcome_.delivered;
            counted = true;
        } else if (column == kCancelled && rose(before[column], now[column])) {
            ++outcome_.cancelled;
            counted = true;
        } else if (column == kPrice) {
            ++outcome_.priceChanged;
            counted = true;
        }
    }
    if (changed && !counted) ++outcome_.others;
}

void Changes::goneRows(const EarlierOrder& order, const std::vector<bool>& matched) {
    for (std::size_t i = 0; i < order.positions.size(); ++i) {
        if (matched[i]) continue;
        ++outcome_.others;
        appendRow(before_.record(order.positions[i]), goneKind_);
    }
}

void Changes::finish(const RunReach& reach) {
    outcome_.compared = reach.loggedIn;
    // Without a day that the list reached, or with a list page left out, no order missing from the
    // list is known to be gone. Where the list ended early, its oldest day may go on past it.
    if (!reach.loggedIn || reachedDay_ == 0 || reach.listGaps) return;
    const std::int64_t from = std::max(earliestDay_, reachedDay_) + (reach.listTailCut ? 1 : 0);
    for (const std::string_view nr : earlierOrderNumbers_) {
        const EarlierOrder& order = earlierOrders_.at(nr);
        if (order.listed || order.day < from) continue;
        goneRows(order, std::vector<bool>(order.positions.size(), false));
    }
}

void Changes::appendRow(const Record& position, std::string_view kind, std::string_view field, std::string_view before,
                        std::string_view now, std::size_t column) {
    ++outcome_.rows;
    if (outcome_.rowsLeftOut > 0) {
        ++outcome_.rowsLeftOut;
        return;
    }
    const std::size_t start = rows_.size();
    rowNumber_ = std::to_string(kFirstRow + outcome_.rows - 1);
    beginRow(rows_, rowNumber_);
    char letter = 'A';
    for (const std::size_t shown : {kNr, kDate, kArticle, kDescription, kColour, kSize}) {
        const std::string_view value = position[shown];
        if (!value.empty()) appendFieldCell(rows_, letter, rowNumber_, columnKind(shown), value, FieldStyles{});
        ++letter;
    }
    appendTextCell(rows_, 'G', rowNumber_, kind, Style::Plain);
    if (!field.empty()) appendTextCell(rows_, 'H', rowNumber_, field, Style::Plain);
    // The values as the positions sheet shows them: a number where it shows one.
    if (!before.empty()) appendFieldCell(rows_, 'I', rowNumber_, columnKind(column), before, FieldStyles{});
    if (!now.empty()) appendFieldCell(rows_, 'J', rowNumber_, columnKind(column), now, FieldStyles{});
    endRow(rows_);
    if (rows_.size() > limits_.rowBytes) {
        rows_.resize(start);
        ++outcome_.rowsLeftOut;
    }
}

std::uint32_t Changes::filterLastRow() const {
    // Below the header, the rows held, or the row that says there are none.
    const std::size_t held = outcome_.rows - outcome_.rowsLeftOut;
    return kFirstRow - 1 + static_cast<std::uint32_t>(std::max<std::size_t>(held, 1));
}

void Changes::passSheet(const std::function<void(std::string_view)>& pass) {
    std::string start(kXmlDeclaration);
    start += changesSheetStart();
    beginRow(start, "1");
    appendTextCell(start, 'A', "1", changesTitle(dayLabel(outcome_.earlierDay)), Style::Bold);
    endRow(start);
    beginRow(start, "2");
    char column = 'A';
    for (const std::string_view name : kChangesHeader) appendTextCell(start, column++, "2", name, Style::Bold);
    endRow(start);
    pass(start);
    std::string end;
    const std::size_t held = outcome_.rows - outcome_.rowsLeftOut;
    if (held == 0) {
        const std::string row = std::to_string(kFirstRow);
        beginRow(end, row);
        appendTextCell(end, 'A', row, outcome_.compared ? kNoChanges : kNotCompared, Style::Plain);
        endRow(end);
    } else {
        pass(rows_);
    }
    rows_ = {};
    if (outcome_.rowsLeftOut > 0) {
        const std::string row = std::to_string(filterLastRow() + 1);
        beginRow(end, row);
        appendTextCell(end, 'A', row, changesLeftOutNote(outcome_.rowsLeftOut), Style::Plain);
        endRow(end);
    }
    pass(end + sheetEnd(cellRange('A', 2, kLastColumn, filterLastRow())));
}

}  // namespace kavri
