// SPDX-License-Identifier: MIT
#include "export/csv_writer.h"

#include <algorithm>
#include <cstring>

#include "common/fd_io.h"
#include "record/csv_fields.h"

namespace kavri {

CsvWriter::CsvWriter(int fd) : fd_(fd) { write(kRecordHeader); }

void CsvWriter::write(const Record& record) {
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (i > 0) put(std::string_view(&kCsvSeparator, 1));
        encodeCsvField(record[i], [this](std::string_view piece) { put(piece); });
    }
    put("\n");
}

void CsvWriter::put(std::string_view bytes) {
    while (!bytes.empty()) {
        // With 4090 bytes used, a piece of 10 is split: 6 fill the buffer, which is written out,
        // and 4 start the next.
        const std::size_t taken = std::min(bytes.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), taken);
        used_ += taken;
        bytes.remove_prefix(taken);
        // Emptying a full buffer at once leaves room at the start of each round, so `taken` is
        // never 0 and the loop ends.
        if (used_ == buffer_.size()) writeOut();
    }
}

void CsvWriter::flush() {
    if (used_ > 0) writeOut();
}

void CsvWriter::writeOut() {
    // Without a file, or after a failure, the bytes go nowhere.
    if (!error_ && fd_ >= 0) error_ = writeAll(fd_, std::string_view(buffer_.data(), used_));
    // This happens after a failed write too; a buffer left full would keep put() looping forever.
    used_ = 0;
}

}  // namespace kavri
