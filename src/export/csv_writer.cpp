// SPDX-License-Identifier: MIT
#include "export/csv_writer.h"

#include <algorithm>
#include <cerrno>

#include "common/fd_io.h"
#include "common/unicode.h"

namespace kavri {

const CsvRecord kCsvHeader = {"Auftrags-Nr", "Datum",    "Art-Nr",    "Bezeichnung", "Farbe",
                              "Groesse",     "AU Menge", "Offen",     "Geliefert",   "Fakturiert",
                              "Storniert",   "EK-Preis", "Gesamtwert"};

namespace {

bool fieldNeedsQuotes(std::string_view field) {
    if (field.empty()) return false;
    if (field == "\\.") return true;
    if (field.find_first_of(";\"\r\n") != std::string_view::npos) return true;
    return startsWithUnicodeSpace(field);
}

void appendField(std::string& out, std::string_view field) {
    if (!fieldNeedsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string encodeCsvField(std::string_view field) {
    std::string out;
    appendField(out, field);
    return out;
}

std::size_t csvRecordSize(const CsvRecord& record) {
    std::size_t size = record.size();  // the separators and the line feed
    for (const std::string& field : record) {
        size += field.size();
        if (fieldNeedsQuotes(field)) size += 2 + static_cast<std::size_t>(std::count(field.begin(), field.end(), '"'));
    }
    return size;
}

void CsvWriter::write(const CsvRecord& record) {
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (i > 0) buffer_ += ';';
        appendField(buffer_, record[i]);
    }
    buffer_ += '\n';
    std::size_t full = buffer_.size() - buffer_.size() % kBufferSize;
    if (full > 0) writeOut(full);
}

void CsvWriter::flush() {
    if (!buffer_.empty()) writeOut(buffer_.size());
}

void CsvWriter::writeOut(std::size_t length) {
    // Without a file, or after a failure, the bytes go nowhere.
    if (error_ == 0 && fd_ >= 0 && !writeAll(fd_, std::string_view(buffer_).substr(0, length))) error_ = errno;
    buffer_.erase(0, length);
}

}  // namespace kavri
