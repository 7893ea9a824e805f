// SPDX-License-Identifier: MIT
// Records that hold their own fields, for tests that keep what a record sink was given beyond the
// call, or make records to write.
#pragma once

#include <algorithm>
#include <array>
#include <string>

#include "export/csv_writer.h"

namespace kavri::test {

using CsvRecord = std::array<std::string, kCsvFieldCount>;

inline CsvFields fieldsOf(const CsvRecord& record) {
    CsvFields fields;
    std::copy(record.begin(), record.end(), fields.begin());
    return fields;
}

inline CsvRecord ownedRecord(const CsvFields& fields) {
    CsvRecord record;
    std::copy(fields.begin(), fields.end(), record.begin());
    return record;
}

inline void write(CsvWriter& writer, const CsvRecord& record) { writer.write(fieldsOf(record)); }

}  // namespace kavri::test
