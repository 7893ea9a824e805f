// SPDX-License-Identifier: MIT
// A record's form in the CSV file: its fields separated by ';' and ended by a line feed; a field
// between double quotes where it holds ';', '"', CR or LF, starts with Unicode white space, or is
// exactly "\.", its inner quotes doubled; the empty field never quoted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// Reads records in this form back, as the file's bytes come in pieces: the exact form, each
// field quoted where it needs quotes and nowhere else, thirteen fields a record, each record
// ended by its line feed; so that a file that another program wrote, even one that a spreadsheet
// reads the same, is told apart. A record may take at most `maxRecordBytes` in the file; the
// reader then holds at most twice that (the record, and its quoted fields without their quotes).
class CsvRecordReader {
public:
    explicit CsvRecordReader(std::size_t maxRecordBytes) : maxRecordBytes_(maxRecordBytes) {}

    // Takes the next piece of the file, and calls `each` with each record it ends (its fields
    // live for the call); false, and nothing more is taken, where the bytes are not in the form
    // or a record takes more than its bound.
    template <typename Each>
    bool take(std::string_view piece, Each&& each);
    // Whether the file ended where a record did (after take() took all of it).
    [[nodiscard]] bool endedWhole() const { return !failed_ && pending_.empty(); }
    // Whether take() refused a record for its size, not for its form.
    [[nodiscard]] bool tooLarge() const { return tooLarge_; }

private:
    // Splits the record `line` (without its line feed) into `record`; false where it is not in the
    // form.
    bool parse(std::string_view line, Record& record);
    // Parses the record `line` and hands it to `each`; false where it is not in the form.
    template <typename Each>
    bool takeRecord(std::string_view line, Each& each);

    std::size_t maxRecordBytes_;
    std::string pending_;   // the bytes of the record being read
    std::string unquoted_;  // the quoted fields of the record just read, without their quotes
    // Where the bytes so far end: at a field's start, in one without quotes, within quotes, or
    // just after a quote within them (which ends the field, or is doubled).
    enum class Place : std::uint8_t { FieldStart, Unquoted, Quoted, QuoteInQuotes };
    Place place_ = Place::FieldStart;
    bool failed_ = false;
    bool tooLarge_ = false;
};

template <typename Each>
bool CsvRecordReader::takeRecord(std::string_view line, Each& each) {
    if (line.size() > maxRecordBytes_) {
        failed_ = tooLarge_ = true;
        return false;
    }
    Record record;
    failed_ = !parse(line, record);
    if (!failed_) each(record);
    return !failed_;
}

template <typename Each>
bool CsvRecordReader::take(std::string_view piece, Each&& each) {
    while (!failed_ && !piece.empty()) {
        // Most records lie whole within the piece and hold no quote: read where they lie.
        if (pending_.empty() && place_ == Place::FieldStart) {
            const std::size_t end = piece.find('\n');
            if (end != std::string_view::npos && piece.substr(0, end).find('"') == std::string_view::npos) {
                if (!takeRecord(piece.substr(0, end), each)) break;
                piece.remove_prefix(end + 1);
                continue;
            }
        }
        // The record ends at the first line feed outside quotes; a quote stands only where a field
        // begins, or doubled or closing within quotes.
        std::size_t end = 0;
        for (; end < piece.size() && !failed_; ++end) {
            const char c = piece[end];
            if (place_ == Place::Quoted) {
                if (c == '"') place_ = Place::QuoteInQuotes;
                continue;
            }
            if (c == '"') {
                // Opens quotes at a field's start, is a doubled one within them, or stands where none may.
                failed_ = place_ == Place::Unquoted;
                place_ = Place::Quoted;
                continue;
            }
            if (c == kCsvSeparator) {
                place_ = Place::FieldStart;
            } else if (c == '\n') {
                place_ = Place::FieldStart;
                break;
            } else {
                failed_ = place_ == Place::QuoteInQuotes;  // a closing quote ends its field
                place_ = Place::Unquoted;
            }
        }
        if (failed_) break;
        const std::size_t needed = pending_.size() + end;
        if (needed > maxRecordBytes_) {
            failed_ = tooLarge_ = true;
            break;
        }
        // It grows as a string grows, but never past the bound.
        if (needed > pending_.capacity())
            pending_.reserve(std::min(std::max(needed, 2 * pending_.capacity()), maxRecordBytes_));
        pending_.append(piece.substr(0, end));
        if (end == piece.size()) break;
        if (!takeRecord(pending_, each)) break;
        pending_.clear();
        piece.remove_prefix(end + 1);
    }
    return !failed_;
}

}  // namespace kavri
