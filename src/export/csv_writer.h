// SPDX-License-Identifier: MIT
// The semicolon-separated writer of the order file (record/csv_fields.h gives a record's form).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/error.h"
#include "record/record.h"

namespace kavri {

// Passes the header and then the records to a file descriptor through a buffer of kBufferSize
// bytes: a full buffer goes to the file at once, the rest on flush(). However large a field, the
// writer holds no more than the buffer. The first write error is final: nothing more reaches the
// file after it, and error() keeps it for the caller. A writer without a file (fd -1) discards
// everything. The writer does not own the descriptor.
class CsvWriter {
public:
    static constexpr std::size_t kBufferSize = 4096;

    // Writes the header, kRecordHeader, first.
    explicit CsvWriter(int fd);
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void write(const Record& record);
    void flush();

    // The first write that failed; no error while none has.
    [[nodiscard]] const Error& error() const { return error_; }

private:
    void put(std::string_view bytes);
    void writeOut();

    int fd_;
    Error error_;
    std::array<char, kBufferSize> buffer_{};
    std::size_t used_ = 0;
};

}  // namespace kavri
