// SPDX-License-Identifier: MIT
// A zip archive written front to back into a new file: entries one after the other, each deflated
// as its bytes come (ISA-L's igzip, which deflates the sheets' text several times faster than
// zlib, and smaller), then the central directory. Every write is checked; after the first that
// fails nothing more is written, and error() keeps why. The archive is whole only when finish()
// leaves no error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

struct isal_zstream;

namespace kavri {

class ZipWriter {
public:
    // Sizes and offsets of an archive without the 64-bit extension; a caller that may write more
    // keeps its entries below this.
    static constexpr std::uint64_t kMaxBytes = 0xFFFFFFFF;

    // Writes to `fd`, an empty file at its start, which the writer does not own; an archive that
    // would pass `maxBytes` (in an entry, or in all) fails with TableError::ArchiveTooLarge.
    explicit ZipWriter(int fd, std::uint64_t maxBytes = kMaxBytes);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts the entry `name`, ending the one before.
    void beginEntry(std::string_view name);
    void write(std::string_view bytes);
    // Ends the last entry and writes the central directory.
    void finish();

    [[nodiscard]] const Error& error() const { return error_; }

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressedBytes = 0;
        std::uint64_t bytes = 0;
        std::uint64_t headerOffset = 0;
    };
    struct StreamDelete {
        void operator()(isal_zstream* stream) const noexcept;
    };

    void endEntry();
    // Deflates what the stream was given; with `last`, to the end of the entry's stream.
    void deflateInput(bool last);
    void put(std::string_view bytes);
    void putHeaderFields(const Entry& entry);
    void flushOutput();
    // Keeps `error`, where it is one and the first.
    void fail(Error error);

    int fd_;
    std::uint64_t maxBytes_;
    std::unique_ptr<isal_zstream, StreamDelete> stream_;
    std::vector<std::uint8_t> levelBuffer_;  // the matcher's room at the level the writer takes
    std::vector<Entry> entries_;
    bool inEntry_ = false;
    std::uint64_t entryBytes_ = 0;  // given to the entry being written
    std::uint64_t written_ = 0;     // bytes handed to the file, the buffer's included
    std::vector<char> output_;
    std::size_t used_ = 0;
    Error error_;
};

}  // namespace kavri
