// SPDX-License-Identifier: MIT
#include "record/csv_fields.h"

#include <algorithm>

#include "common/unicode.h"

namespace kavri {

namespace {

// Whether a field without ';', '"', CR or LF needs quotes all the same. Most start with a printable
// ASCII character other than the backslash, which settles it without decoding.
bool plainFieldNeedsQuotes(std::string_view field) {
    const auto first = static_cast<unsigned char>(field.front());
    if (first > ' ' && first < 0x80 && first != '\\') return false;
    return field == "\\." || startsWithUnicodeSpace(field);
}

}  // namespace

bool csvFieldNeedsQuotes(std::string_view field) {
    if (field.empty()) return false;
    if (field.find_first_of(";\"\r\n") != std::string_view::npos) return true;
    return plainFieldNeedsQuotes(field);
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

bool CsvRecordReader::parse(std::string_view line, Record& record) {
    // Room for every quoted field at once, so that no view of it moves.
    unquoted_.clear();
    unquoted_.reserve(line.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (i > 0) {
            if (at == line.size() || line[at] != kCsvSeparator) return false;
            ++at;
        }
        if (at < line.size() && line[at] == '"') {
            const std::size_t start = unquoted_.size();
            for (++at;;) {
                const std::size_t quote = line.find('"', at);
                if (quote == std::string_view::npos) return false;
                unquoted_.append(line.substr(at, quote - at));
                at = quote + 1;
                if (at == line.size() || line[at] != '"') break;
                unquoted_ += '"';
                ++at;
            }
            record[i] = std::string_view(unquoted_).substr(start);
            if (!csvFieldNeedsQuotes(record[i])) return false;
            continue;
        }
        // One pass over the bytes of a field without quotes, which holds none of these.
        const std::size_t start = at;
        for (; at < line.size() && line[at] != kCsvSeparator; ++at) {
            if (line[at] == '"' || line[at] == '\r' || line[at] == '\n') return false;
        }
        record[i] = line.substr(start, at - start);
        if (!record[i].empty() && plainFieldNeedsQuotes(record[i])) return false;
    }
    return at == line.size();
}

}  // namespace kavri
