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

// What a reader gives of `bytes`, fed in pieces of `piece` bytes: a line a record, its fields
// joined by '|', and "refused" or "too large" where it stops, "cut" where the bytes end within a
// record.
std::string readBack(std::string_view bytes, std::size_t piece, std::size_t maxRecordBytes = 1000) {
    CsvRecordReader reader(maxRecordBytes);
    std::string read;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const bool inForm = reader.take(bytes.substr(at, piece), [&](const Record& record) {
            for (std::size_t i = 0; i < record.size(); ++i) read += (i > 0 ? "|" : "") + std::string(record[i]);
            read += '\n';
        });
        if (!inForm) return read + (reader.tooLarge() ? "too large" : "refused");
    }
    return read + (reader.endedWhole() ? "" : "cut");
}

TEST(CsvRecordReader, ReadsBackExactlyTheFormTheWriterWrites) {
    const std::string twelve(12, ';');  // twelve separators: thirteen fields
    struct Case {
        const char* what;
        std::string bytes;
        std::string read;
    };
    const Case cases[] = {
        {"plain and quoted fields, a line feed in quotes", "a;\"b;c\";\"\"\"x\"\"\";\"l\nf\";;;;;;;;;\n",
         "a|b;c|\"x\"|l\nf|||||||||\n"},
        {"two records", "1" + twelve + "\n2" + twelve + "\n", "1||||||||||||\n2||||||||||||\n"},
        {"bytes that are not UTF-8 pass", "M\xFCller" + twelve + "\n", "M\xFCller||||||||||||\n"},
        {"a field quoted that needs no quotes", "\"a\"" + twelve + "\n", "refused"},
        {"a quote in an unquoted field", "a\"b" + twelve + "\n", "refused"},
        {"a first space unquoted", " a" + twelve + "\n", "refused"},
        {"twelve fields", ";;;;;;;;;;;\n", "refused"},
        {"fourteen fields", ";;;;;;;;;;;;;\n", "refused"},
        {"a quote left open", "\"a" + twelve + "\n", "cut"},
        {"no line feed after the last record", "a" + twelve, "cut"},
        {"a carriage return before the line feed", "a" + twelve + "\r\n", "refused"},
        {"a record at its bound", std::string(988, 'x') + twelve + "\n", std::string(988, 'x') + "||||||||||||\n"},
        {"a quoted record at its bound", "\"" + std::string(986, ';') + "\"" + twelve + "\n",
         std::string(986, ';') + "||||||||||||\n"},
        {"a record a byte past its bound", std::string(989, 'x') + twelve + "\n", "too large"},
        {"a record longer than its bound", std::string(2000, 'x') + twelve + "\n", "too large"},
        {"a line without an end", std::string(5000, 'x'), "too large"},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            EXPECT_EQ(readBack(c.bytes, piece), c.read) << c.what << ", pieces of " << piece;
        }
    }
    // Whatever the writer's rules quote, the reader takes back as it was.
    Record record{};
    const std::string fields[] = {"\\.", " lead", "\xC2\xA0x", "a;b", "12\" Rad", "line\r\nfeed", "=SUM(A1)", ""};
    for (std::size_t i = 0; i < std::size(fields); ++i) record[i] = fields[i];
    std::string line;
    for (std::size_t i = 0; i < record.size(); ++i) line += (i > 0 ? ";" : "") + encodeCsvField(record[i]);
    std::string expected;
    for (std::size_t i = 0; i < record.size(); ++i) expected += (i > 0 ? "|" : "") + std::string(record[i]);
    EXPECT_EQ(readBack(line + "\n", 3), expected + "\n");
}

}  // namespace
}  // namespace kavri
