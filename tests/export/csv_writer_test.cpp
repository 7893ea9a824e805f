// SPDX-License-Identifier: MIT
#include "export/csv_writer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include "common/unique_fd.h"
#include "support/csv_record.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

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
}

UniqueFd openForWriting(const std::filesystem::path& path) {
    return UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

test::CsvRecord record(const std::string& first, const std::string& last = "") {
    test::CsvRecord r;
    r.front() = first;
    r.back() = last;
    return r;
}

TEST(CsvWriter, WritesRecordsWithSemicolonsAndLineFeeds) {
    test::TempDir dir;
    const auto path = dir.path() / "out.csv";
    {
        const UniqueFd file = openForWriting(path);
        CsvWriter writer(file.get());
        writer.write(kRecordHeader);
        test::write(writer, record("a;b", ""));
        writer.flush();
    }
    EXPECT_EQ(test::readFile(path),
              "Auftrags-Nr;Datum;Art-Nr;Bezeichnung;Farbe;Groesse;AU Menge;Offen;Geliefert;Fakturiert;"
              "Storniert;EK-Preis;Gesamtwert\n"
              "\"a;b\";;;;;;;;;;;;\n");
}

TEST(CsvWriter, PassesBytesOnOnlyInFullBlocksAndAtTheFlush) {
    test::TempDir dir;
    const auto path = dir.path() / "out.csv";
    const UniqueFd file = openForWriting(path);
    CsvWriter writer(file.get());

    const std::string field(999, 'x');  // 999 + 12 separators + line feed = 1012 bytes a record
    test::write(writer, record(field));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    for (int i = 0; i < 4; ++i) test::write(writer, record(field));
    EXPECT_EQ(std::filesystem::file_size(path), CsvWriter::kBufferSize);
    writer.flush();
    EXPECT_EQ(std::filesystem::file_size(path), 5u * 1012u);
}

TEST(CsvWriter, WithoutAFileTakesEverythingAndNeverFails) {
    // The run goes on when its file could not be made: the writer takes the records, and its
    // flushes, as if there were a file, and reports no error that would end the run.
    CsvWriter writer(-1);
    for (int i = 0; i < 100; ++i) test::write(writer, record(std::string(100, 'x')));
    writer.flush();
    EXPECT_FALSE(writer.error());
}

TEST(CsvWriter, AfterAWriteErrorNothingMoreReachesTheFile) {
    test::TempDir dir;
    const auto path = dir.path() / "out.csv";
    const UniqueFd file = openForWriting(path);
    CsvWriter writer(file.get());

    std::string expected;
    {
        test::FileSizeLimit limit(10000);
        for (int i = 0; i < 30; ++i) {
            const test::CsvRecord r = record("row " + std::to_string(i), std::string(500, 'y'));
            test::write(writer, r);
            for (std::size_t f = 0; f < r.size(); ++f) expected += (f ? ";" : "") + r[f];
            expected += '\n';
        }
        EXPECT_EQ(writer.error(), Error::fromNumber(EFBIG));
        // Space again: the writer must still not resume where it broke off.
        limit.lift();
        test::write(writer, record("after"));
        writer.flush();
    }
    const std::string written = test::readFile(path);
    EXPECT_EQ(written.size(), 10000u);
    EXPECT_EQ(written, expected.substr(0, 10000));
}

}  // namespace
}  // namespace kavri
