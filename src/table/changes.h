// SPDX-License-Identifier: MIT
// What changed since an earlier export of the mode, as the sheet "Änderungen" shows it: a row for
// each change of a position, in the order of the positions, the positions gone after the order
// they belonged to, or at the end where their whole order is gone.
//
// Only what both exports could have seen is compared: orders dated on or after the earlier
// export's oldest order and the oldest order that this run's list reached (every order it listed
// counts, also one with nothing open). A position is known by its order, article number, colour
// and size, and where an order holds the same four more than once, by their order there. Its
// changes: a new order, a new position in an order that was there, each of the five quantities, the
// price and the description, each in a row of its own with the value before and now, and a position
// or an order that is gone ("Entfallen"; in the mode "offen" "Nicht mehr offen": delivered in full or
// cancelled). A position whose page this run did not read is never gone.
//
// The rows are held until the table ends, within a bound; past it the last changes are counted and
// named in a note below them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/date.h"
#include "record/record.h"
#include "table/earlier_export.h"

namespace kavri {

struct ChangesLimits {
    // What the rows may hold until the table ends: about 20 000 changes.
    std::size_t rowBytes = std::size_t{4} << 20;
};

// How far this run's list reached, as the comparison needs it.
struct RunReach {
    bool loggedIn = false;     // without a login, nothing is compared
    bool listGaps = false;     // a list page was left out: an order missing from the list may stand on it
    bool listTailCut = false;  // the list ended early (cut off, the session ended): its oldest day may go on
};

// What the comparison found, for the run's line.
struct ChangesOutcome {
    bool compared = false;
    bool earlierTooLarge = false;
    Date earlierDay;
    std::size_t newOrders = 0;
    std::size_t delivered = 0;     // positions whose Geliefert rose
    std::size_t cancelled = 0;     // positions whose Storniert rose
    std::size_t priceChanged = 0;  // positions whose EK-Preis changed
    std::size_t others = 0;        // positions that changed otherwise: new, gone, another field
    std::size_t rows = 0;          // the changes' rows
    std::size_t rowsLeftOut = 0;   // of those, the last ones past the bound
    bool operator==(const ChangesOutcome&) const = default;
};

class Changes {
public:
    Changes(const EarlierExport& earlier, bool openOnly, ChangesLimits limits = {});

    // The run's list gave the order `nr` of `date`, and its page is asked for.
    void orderListed(std::string_view nr, std::string_view date);
    // A position of the order being read.
    void add(const Record& record);
    // The order being read has ended, with the positions given since the last: its changes.
    void endOrder(std::string_view nr, std::string_view date);
    // The run has ended, having reached what `reach` says: the earlier orders in range that it did
    // not list are gone, as far as it can tell.
    void finish(const RunReach& reach);

    // The sheet's XML, handed to `pass` in pieces; then the rows' room is given back.
    void passSheet(const std::function<void(std::string_view)>& pass);
    // The last row of the sheet's filter, which starts at its header, row 2.
    [[nodiscard]] std::uint32_t filterLastRow() const;
    [[nodiscard]] const ChangesOutcome& outcome() const { return outcome_; }

private:
    struct EarlierOrder {
        std::vector<std::uint32_t> positions;  // in the file's order
        std::int64_t day = 0;                  // 0 where its date is none
        bool listed = false;
    };
    void compareOrder(EarlierOrder& earlier);
    // Compares a position found in both, and adds a row for each field that changed.
    void comparePosition(const Record& now, const Record& before);
    void appendRow(const Record& position, std::string_view kind, std::string_view field = {},
                   std::string_view before = {}, std::string_view now = {}, std::size_t column = 0);
    void goneRows(const EarlierOrder& order, const std::vector<bool>& matched);

    const RecordStore& before_;  // the earlier export's positions
    std::string_view goneKind_;
    ChangesLimits limits_;
    std::unordered_map<std::string_view, EarlierOrder> earlierOrders_;
    std::vector<std::string_view> earlierOrderNumbers_;  // in the file's order
    std::int64_t earliestDay_ = 0;                       // the earlier export's oldest order, 0 where none
    std::int64_t reachedDay_ = 0;                        // the oldest order this run listed, 0 where none
    RecordStore current_;                                // the positions of the order being read
    std::string rows_;
    std::string rowNumber_;
    ChangesOutcome outcome_;
};

}  // namespace kavri
