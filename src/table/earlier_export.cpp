// SPDX-License-Identifier: MIT
#include "table/earlier_export.h"

namespace kavri {

void EarlierExport::reserve(std::size_t fileBytes) {
    // The fields take less than their file, and a real shop's line about 80 bytes: an index entry
    // for every 64 bytes holds its positions. Both together stay within the bound; a file near it
    // or past it grows as it is read.
    if (fileBytes <= maxBytes_ / 2) positions_.reserve(fileBytes, fileBytes / 64);
}

bool EarlierExport::add(const Record& record) {
    if (tooLarge_) return false;
    std::size_t bytes = 0;
    for (const std::string_view field : record) bytes += field.size();
    if (positions_.heldBytesWith(bytes) > maxBytes_) {
        markTooLarge();
        return false;
    }
    positions_.add(record);
    return true;
}

void EarlierExport::markTooLarge() {
    tooLarge_ = true;
    // Their room given back, not only emptied.
    positions_.release();
}

}  // namespace kavri
