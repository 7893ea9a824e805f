// SPDX-License-Identifier: MIT
// The semicolon-separated writer of the order file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/error.h"
#include "export/record.h"

namespace kavri {

// One field as it stands in the file: quoted when it holds ';', '"', CR or LF, starts with Unicode
// white space, or is exactly "\."; inner quotes doubled. The empty field is never quoted.
[[nodiscard]] std::string encodeCsvField(std::string_view field);

// The bytes that `record` takes in the file, its line feed included.
[[nodiscard]] std::size_t csvRecordSize(const Record& record);

// Passes records to a file descriptor through a buffer of kBufferSize bytes: a full buffer goes to
// the file at once, the rest on flush(). However large a field, the writer holds no more than the
// buffer. The first write error is final: nothing more reaches the file after it, and error()
// keeps it for the caller. A writer without a file (fd -1) discards everything. The writer does
// not own the descriptor.
class CsvWriter {
public:
    static constexpr std::size_t kBufferSize = 4096;

    explicit CsvWriter(int fd) : fd_(fd) {}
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
