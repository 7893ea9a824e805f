// SPDX-License-Identifier: MIT
#include "record/csv_fields.h"

#include <algorithm>

#include "common/unicode.h"

namespace kavri {

bool csvFieldNeedsQuotes(std::string_view field) {
    if (field.empty()) return false;
    if (field == "\\.") return true;
    if (field.find_first_of(";\"\r\n") != std::string_view::npos) return true;
    return startsWithUnicodeSpace(field);
}

std::string encodeCsvField(std::string_view field) {
    std::string out;
    encodeCsvField(field, [&](std::string_view piece) { out += piece; });
    return out;
}

std::size_t csvRecordSize(const Record& record) {
    std::size_t size = record.size();  // the separators and the line feed
    for (const std::string_view field : record) {
        size += field.size();
        if (csvFieldNeedsQuotes(field)) {
            size += 2 + static_cast<std::size_t>(std::count(field.begin(), field.end(), '"'));
        }
    }
    return size;
}

}  // namespace kavri
