// SPDX-License-Identifier: MIT
#include "record/record_store.h"

#include <algorithm>

namespace kavri {

// Packs the fields of the records into one string and marks where each ends, so that a read is a
// slice and not a search. add() stores absolute end offsets: first fields "ab", "" and "cde" in an
// empty store give 2, 2 and 5. record() and field() take a field's start from the end before it,
// if need be that of the previous record. A view from field() points into the string, so it holds
// only until the store changes.
void RecordStore::add(const Record& record) {
    Ends ends{};
    for (std::size_t i = 0; i < record.size(); ++i) {
        fields_ += record[i];
        ends[i] = static_cast<std::uint32_t>(fields_.size());
    }
    ends_.push_back(ends);
}

Record RecordStore::record(std::size_t index) const {
    Record record;
    std::uint32_t start = index > 0 ? ends_[index - 1].back() : 0;
    for (std::size_t column = 0; column < record.size(); ++column) {
        const std::uint32_t end = ends_[index][column];
        record[column] = std::string_view(fields_).substr(start, end - start);
        start = end;
    }
    return record;
}

std::string_view RecordStore::field(std::size_t index, std::size_t column) const {
    const std::uint32_t end = ends_[index][column];
    std::uint32_t start = 0;
    if (column > 0) {
        start = ends_[index][column - 1];
    } else if (index > 0) {
        start = ends_[index - 1].back();
    }
    return std::string_view(fields_).substr(start, end - start);
}

void RecordStore::clear() {
    fields_.clear();
    ends_.clear();
}

void RecordStore::release() {
    // Swapping with an empty temporary gives the room back at once, where shrink_to_fit() would
    // only ask for it.
    std::string().swap(fields_);
    std::vector<Ends>().swap(ends_);
}

std::size_t RecordStore::heldBytes() const { return fields_.capacity() + ends_.capacity() * sizeof(Ends); }

std::size_t RecordStore::heldBytesWith(std::size_t fieldBytes) const {
    const std::size_t fields = std::max(fields_.capacity(), fields_.size() + fieldBytes);
    // A full index of 4 entries counts as 8, and one without room as 1.
    const std::size_t index =
        ends_.size() < ends_.capacity() ? ends_.capacity() : std::max<std::size_t>(1, 2 * ends_.size());
    return fields + index * sizeof(Ends);
}

}  // namespace kavri
