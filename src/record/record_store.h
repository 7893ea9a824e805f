// SPDX-License-Identifier: MIT
// Records kept whole, in the order they came: their fields one after another in one string, and
// for each record where each of its fields ends. A record costs its bytes and one index entry,
// with no allocation of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/record.h"

namespace kavri {

class RecordStore {
public:
    using Ends = std::array<std::uint32_t, kRecordFieldCount>;

    // Keeps `record`; its fields must not take the store past 4 GiB.
    void add(const Record& record);
    [[nodiscard]] std::size_t size() const { return ends_.size(); }
    [[nodiscard]] Record record(std::size_t index) const;
    [[nodiscard]] std::string_view field(std::size_t index, std::size_t column) const;

    // Takes room for `fieldBytes` of fields at once, so that the store does not move as it grows.
    void reserve(std::size_t fieldBytes, std::size_t records) {
        fields_.reserve(fieldBytes);
        ends_.reserve(records);
    }
    // Forgets the records and keeps the room; or gives the room back too.
    void clear();
    void release();
    // What the store takes: its room, as allocated.
    [[nodiscard]] std::size_t heldBytes() const;
    // What it would take with one more record of `fieldBytes`, as its room grows (a full index
    // doubles).
    [[nodiscard]] std::size_t heldBytesWith(std::size_t fieldBytes) const;

private:
    std::string fields_;
    std::vector<Ends> ends_;
};

}  // namespace kavri
