// SPDX-License-Identifier: MIT
// Records that hold their own fields, for tests that keep what a record sink was given beyond the
// call, or make records to write.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "record/csv_fields.h"

namespace kavri::test {

using CsvRecord = std::array<std::string, kRecordFieldCount>;

inline Record fieldsOf(const CsvRecord& record) {
    Record fields;
    std::copy(record.begin(), record.end(), fields.begin());
    return fields;
}

inline CsvRecord ownedRecord(const Record& fields) {
    CsvRecord record;
    std::copy(fields.begin(), fields.end(), record.begin());
    return record;
}

// The CSV file of the header and `records`, as the writer writes it.
inline std::string csvText(const std::vector<CsvRecord>& records) {
    std::string csv;
    for (std::size_t i = 0; i <= records.size(); ++i) {
        const Record fields = i == 0 ? kRecordHeader : fieldsOf(records[i - 1]);
        for (std::size_t column = 0; column < fields.size(); ++column) {
            if (column > 0) csv += ';';
            csv += encodeCsvField(fields[column]);
        }
        csv += '\n';
    }
    return csv;
}

}  // namespace kavri::test
