// SPDX-License-Identifier: MIT
// A record's form in the CSV file.
#include "record/csv_fields.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(CsvField, QuotesExactlyWhereNeeded) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a;b", "\"a;b\""},
        {"12\" Rad", "\"12\"\" Rad\""},
        {"\"", "\"\"\"\""},
        {"a\rb", "\"a\rb\""},
        {"a\nb", "\"a\nb\""},
        {" lead", "\" lead\""},
        {"\tlead", "\"\tlead\""},
        {"\xC2\xA0lead", "\"\xC2\xA0lead\""},    // no-break space first
        {"\xE3\x80\x80x", "\"\xE3\x80\x80x\""},  // ideographic space first
        {"trail ", "trail "},                    // only the first character counts
        {"a,b", "a,b"},
        {"'x", "'x"},
        {"\\.", "\"\\.\""},
        {"\\.x", "\\.x"},
        {".", "."},
        {"M\xFC"
         "ller",
         "M\xFC"
         "ller"},                            // Latin-1 passes through
        {"\xA0x", "\xA0x"},                  // a broken first byte is not white space
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not white space
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
    };
    for (const auto& [field, expected] : cases) EXPECT_EQ(encodeCsvField(field), expected) << field;
    Record record{};
    record[1] = "a;\"b\"";
    // The separators and the line feed, the field, its quotes and its inner quotes doubled.
    EXPECT_EQ(csvRecordSize(record), 13u + 5u + 2u + 2u);
}

}  // namespace
}  // namespace kavri
