// SPDX-License-Identifier: MIT
#include "table/zip_writer.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <unistd.h>

#include <cstring>

#include "common/fd_io.h"
#include "table/table_error.h"

namespace kavri {

namespace {

// igzip's level 1: on the sheets' text as fast as its level 0 and a fifth smaller, and smaller than
// zlib's fastest level at a quarter of its time.
constexpr std::uint32_t kLevel = 1;
constexpr std::size_t kLevelBufferBytes = ISAL_DEF_LVL1_DEFAULT;
constexpr std::size_t kOutputBytes = std::size_t{64} << 10;

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 20;  // deflate
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kDosDate = (1 << 5) | 1;  // 1 January 1980, the format's first day: no clock in the file
constexpr std::size_t kHeaderFieldsOffset = 14;   // crc and sizes in the local header
constexpr std::size_t kLocalHeaderBytes = 30;     // before the name

void appendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The fields that the local header and the central directory share, from the version needed on.
void appendCommonFields(std::string& out, std::uint32_t crc, std::uint64_t compressed, std::uint64_t bytes,
                        std::size_t nameLength) {
    appendLittleEndian(out, kVersion, 2);
    appendLittleEndian(out, 0, 2);  // flags
    appendLittleEndian(out, kDeflated, 2);
    appendLittleEndian(out, 0, 2);  // time
    appendLittleEndian(out, kDosDate, 2);
    appendLittleEndian(out, crc, 4);
    appendLittleEndian(out, compressed, 4);
    appendLittleEndian(out, bytes, 4);
    appendLittleEndian(out, nameLength, 2);
    appendLittleEndian(out, 0, 2);  // extra field
}

}  // namespace

void ZipWriter::StreamDelete::operator()(isal_zstream* stream) const noexcept { delete stream; }

ZipWriter::ZipWriter(int fd, std::uint64_t maxBytes)
    : fd_(fd), maxBytes_(maxBytes), stream_(new isal_zstream), levelBuffer_(kLevelBufferBytes), output_(kOutputBytes) {}

ZipWriter::~ZipWriter() = default;

void ZipWriter::beginEntry(std::string_view name) {
    if (inEntry_) endEntry();
    if (error_) return;
    entries_.push_back({std::string(name), 0, 0, 0, written_});
    std::string header;
    appendLittleEndian(header, kLocalHeader, 4);
    appendCommonFields(header, 0, 0, 0, name.size());  // the crc and the sizes follow the entry
    header += name;
    put(header);
    // Raw deflate, a stream an entry: the archive carries the checksum and the sizes itself.
    isal_deflate_init(stream_.get());
    stream_->level = kLevel;
    stream_->level_buf = levelBuffer_.data();
    stream_->level_buf_size = static_cast<std::uint32_t>(levelBuffer_.size());
    stream_->gzip_flag = IGZIP_DEFLATE;
    entries_.back().crc = 0;
    entryBytes_ = 0;
    inEntry_ = true;
}

void ZipWriter::write(std::string_view bytes) {
    if (error_ || bytes.empty()) return;
    Entry& entry = entries_.back();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    entry.crc = crc32_gzip_refl(entry.crc, data, bytes.size());
    entryBytes_ += bytes.size();
    // igzip reads its input only: it takes no const.
    stream_->next_in = const_cast<std::uint8_t*>(data);
    stream_->avail_in = static_cast<std::uint32_t>(bytes.size());
    deflateInput(false);
}

void ZipWriter::endEntry() {
    inEntry_ = false;
    if (error_) return;
    stream_->avail_in = 0;
    deflateInput(true);
    Entry& entry = entries_.back();
    const std::uint64_t dataStart = entry.headerOffset + kLocalHeaderBytes + entry.name.size();
    entry.bytes = entryBytes_;
    entry.compressedBytes = written_ - dataStart;
    if (entry.bytes > maxBytes_ || entry.compressedBytes > maxBytes_ || written_ > maxBytes_) {
        fail(Error(TableError::ArchiveTooLarge));
        return;
    }
    putHeaderFields(entry);
}

void ZipWriter::finish() {
    if (inEntry_) endEntry();
    if (error_) return;
    const std::uint64_t directoryStart = written_;
    std::string directory;
    for (const Entry& entry : entries_) {
        appendLittleEndian(directory, kCentralHeader, 4);
        appendLittleEndian(directory, kVersion, 2);  // made by
        appendCommonFields(directory, entry.crc, entry.compressedBytes, entry.bytes, entry.name.size());
        appendLittleEndian(directory, 0, 2);  // comment
        appendLittleEndian(directory, 0, 2);  // disk
        appendLittleEndian(directory, 0, 2);  // internal attributes
        appendLittleEndian(directory, 0, 4);  // external attributes
        appendLittleEndian(directory, entry.headerOffset, 4);
        directory += entry.name;
    }
    const std::size_t directoryBytes = directory.size();
    appendLittleEndian(directory, kEndOfCentralDirectory, 4);
    appendLittleEndian(directory, 0, 2);  // this disk
    appendLittleEndian(directory, 0, 2);  // the directory's disk
    appendLittleEndian(directory, entries_.size(), 2);
    appendLittleEndian(directory, entries_.size(), 2);
    appendLittleEndian(directory, directoryBytes, 4);
    appendLittleEndian(directory, directoryStart, 4);
    appendLittleEndian(directory, 0, 2);  // comment
    put(directory);
    flushOutput();
}

void ZipWriter::deflateInput(bool last) {
    stream_->end_of_stream = last ? 1 : 0;
    for (;;) {
        if (used_ == output_.size()) flushOutput();
        if (error_) return;
        stream_->next_out = reinterpret_cast<std::uint8_t*>(output_.data() + used_);
        stream_->avail_out = static_cast<std::uint32_t>(output_.size() - used_);
        const int status = isal_deflate(stream_.get());
        const std::size_t produced = output_.size() - used_ - stream_->avail_out;
        used_ += produced;
        written_ += produced;
        if (status != COMP_OK) return fail(Error(TableError::CompressionFailed));
        // Not done while the output is full: it may hold back more.
        if (stream_->avail_out > 0 && (last ? stream_->internal_state.state == ZSTATE_END : stream_->avail_in == 0)) {
            return;
        }
    }
}

void ZipWriter::put(std::string_view bytes) {
    written_ += bytes.size();
    while (!bytes.empty() && !error_) {
        if (used_ == output_.size()) flushOutput();
        const std::size_t taken = std::min(bytes.size(), output_.size() - used_);
        std::memcpy(output_.data() + used_, bytes.data(), taken);
        used_ += taken;
        bytes.remove_prefix(taken);
    }
}

void ZipWriter::putHeaderFields(const Entry& entry) {
    flushOutput();
    if (error_) return;
    std::string fields;
    appendLittleEndian(fields, entry.crc, 4);
    appendLittleEndian(fields, entry.compressedBytes, 4);
    appendLittleEndian(fields, entry.bytes, 4);
    fail(writeAllAt(fd_, fields, static_cast<off_t>(entry.headerOffset + kHeaderFieldsOffset)));
}

void ZipWriter::flushOutput() {
    if (error_ || used_ == 0) return;
    fail(writeAll(fd_, std::string_view(output_.data(), used_)));
    used_ = 0;
}

void ZipWriter::fail(Error error) {
    if (!error_ && error) error_ = std::move(error);
}

}  // namespace kavri
