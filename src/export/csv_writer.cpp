// SPDX-License-Identifier: MIT
#include "export/csv_writer.h"

#include <algorithm>
#include <cstring>

#include "common/fd_io.h"
#include "common/unicode.h"

namespace kavri {

namespace {

bool fieldNeedsQuotes(std::string_view field) {
    if (field.empty()) return false;
    if (field == "\\.") return true;
    if (field.find_first_of(";\"\r\n") != std::string_view::npos) return true;
    return startsWithUnicodeSpace(field);
}

// Calls `piece` with the bytes of `field` as they stand in the file, in order.
template <typename Piece>
void encodeField(std::string_view field, Piece&& piece) {
    if (!fieldNeedsQuotes(field)) {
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

}  // namespace

std::string encodeCsvField(std::string_view field) {
    std::string out;
    encodeField(field, [&](std::string_view piece) { out += piece; });
    return out;
}

std::size_t csvRecordSize(const Record& record) {
    std::size_t size = record.size();  // the separators and the line feed
    for (const std::string_view field : record) {
        size += field.size();
        if (fieldNeedsQuotes(field)) size += 2 + static_cast<std::size_t>(std::count(field.begin(), field.end(), '"'));
    }
    return size;
}

void CsvWriter::write(const Record& record) {
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (i > 0) put(";");
        encodeField(record[i], [this](std::string_view piece) { put(piece); });
    }
    put("\n");
}

void CsvWriter::put(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t taken = std::min(bytes.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), taken);
        used_ += taken;
        bytes.remove_prefix(taken);
        if (used_ == buffer_.size()) writeOut();
    }
}

void CsvWriter::flush() {
    if (used_ > 0) writeOut();
}

void CsvWriter::writeOut() {
    // Without a file, or after a failure, the bytes go nowhere.
    if (!error_ && fd_ >= 0) error_ = writeAll(fd_, std::string_view(buffer_.data(), used_));
    used_ = 0;
}

}  // namespace kavri
