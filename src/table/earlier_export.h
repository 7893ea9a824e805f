// SPDX-License-Identifier: MIT
// An earlier export of the run's mode, as its CSV file holds it: its day, and its positions, each
// field kept in a store of the export's own. It holds no more than its bound, counted in what it
// keeps (the fields' bytes and their index): a file past it is too large to compare with.
#pragma once

#include <cstddef>

#include "common/date.h"
#include "record/record.h"
#include "record/record_store.h"

namespace kavri {

class EarlierExport {
public:
    // The bound: an earlier file of 40 000 positions, a big dealer's two years, keeps about 5.5 MiB
    // (its fields, 80 bytes a position as a real shop writes them, and their index).
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

    explicit EarlierExport(Date day, std::size_t maxBytes = kMaxBytes) : day_(day), maxBytes_(maxBytes) {}

    // Takes room for a file of `fileBytes` at once, where it is well within the bound, so that
    // neither the fields nor their index move as they grow (and their memory is touched once).
    void reserve(std::size_t fileBytes);
    // Keeps the position `record`; false, and nothing kept from then on, past the bound.
    bool add(const Record& record);
    // The export is too large to compare with: nothing of it is kept.
    void markTooLarge();

    [[nodiscard]] const Date& day() const { return day_; }
    [[nodiscard]] bool tooLarge() const { return tooLarge_; }
    [[nodiscard]] const RecordStore& positions() const { return positions_; }
    // What it keeps, as its bound counts it.
    [[nodiscard]] std::size_t heldBytes() const { return positions_.heldBytes(); }

private:
    Date day_;
    std::size_t maxBytes_;
    RecordStore positions_;
    bool tooLarge_ = false;
};

}  // namespace kavri
