// SPDX-License-Identifier: MIT
// A record's form in the CSV file: its fields separated by ';' and ended by a line feed; a field
// between double quotes where it holds ';', '"', CR or LF, starts with Unicode white space, or is
// exactly "\.", its inner quotes doubled; the empty field never quoted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "record/record.h"

namespace kavri {

inline constexpr char kCsvSeparator = ';';

[[nodiscard]] bool csvFieldNeedsQuotes(std::string_view field);

// Calls `piece` with the bytes of `field` as they stand in the file, in order.
template <typename Piece>
void encodeCsvField(std::string_view field, Piece&& piece) {
    if (!csvFieldNeedsQuotes(field)) {
        piece(field);
        return;
    }
    piece("\"");
    for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        piece(field.substr(0, quote + 1));
        piece("\"");
        field.remove_prefix(quote + 1);
    }
    piece(field);
    piece("\"");
}

// One field as it stands in the file.
[[nodiscard]] std::string encodeCsvField(std::string_view field);

// The bytes that `record` takes in the file, its line feed included.
[[nodiscard]] std::size_t csvRecordSize(const Record& record);

}  // namespace kavri
