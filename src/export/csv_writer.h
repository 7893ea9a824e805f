// SPDX-License-Identifier: MIT
// The semicolon-separated writer of the order file.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kavri {

constexpr std::size_t kCsvFieldCount = 13;
using CsvRecord = std::array<std::string, kCsvFieldCount>;

extern const CsvRecord kCsvHeader;

// One field as it stands in the file: quoted when it holds ';', '"', CR or LF, starts with Unicode
// white space, or is exactly "\."; inner quotes doubled. The empty field is never quoted.
[[nodiscard]] std::string encodeCsvField(std::string_view field);

// The bytes that `record` takes in the file, its line feed included.
[[nodiscard]] std::size_t csvRecordSize(const CsvRecord& record);

// Buffers records and passes them to a file descriptor in blocks of kBufferSize bytes, and the
// rest on flush(). The first write error is final: nothing more reaches the file after it, and
// error() keeps it for the caller. A writer without a file (fd -1) discards everything.
// The writer does not own the descriptor.
class CsvWriter {
public:
    static constexpr std::size_t kBufferSize = 4096;

    explicit CsvWriter(int fd) : fd_(fd) { buffer_.reserve(2 * kBufferSize); }
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void write(const CsvRecord& record);
    void flush();

    [[nodiscard]] bool failed() const { return error_ != 0; }
    // The error number of the first write that failed; 0 while none has.
    [[nodiscard]] int error() const { return error_; }

private:
    void writeOut(std::size_t length);

    int fd_;
    int error_ = 0;
    std::string buffer_;
};

}  // namespace kavri
