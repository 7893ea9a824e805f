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

// Opens, empty, the files that the CsvWriter tests write to and then measure or read back. The
// writer only gets the descriptor, so each UniqueFd must outlive its writer. Records go into a
// buffer first, and the tests check when bytes reach the file and what happens after a failed
// write.
UniqueFd openForWriting(const std::filesystem::path& path) {
    return UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

// Fills the first and last field only; the others stay empty and show up as bare separators.
test::CsvRecord record(const std::string& first, const std::string& last = "") {
    test::CsvRecord r;
    r.front() = first;
    r.back() = last;
    return r;
}

void write(CsvWriter& writer, const test::CsvRecord& record) { writer.write(test::fieldsOf(record)); }

const std::string kHeaderLine =
    "Auftrags-Nr;Datum;Art-Nr;Bezeichnung;Farbe;Groesse;AU Menge;Offen;Geliefert;Fakturiert;Storniert;EK-Preis;"
    "Gesamtwert\n";

TEST(CsvWriter, WritesItsHeaderAndTheRecordsWithSemicolonsAndLineFeeds) {
    test::TempDir dir;
    const auto path = dir.path() / "out.csv";
    {
        const UniqueFd file = openForWriting(path);
        CsvWriter writer(file.get());
        write(writer, record("a;b", ""));
        // The rest of the buffer must be written before the block ends and closes the file.
        writer.flush();
    }
    EXPECT_EQ(test::readFile(path), kHeaderLine + "\"a;b\";;;;;;;;;;;;\n");
}

TEST(CsvWriter, PassesBytesOnOnlyInFullBlocksAndAtTheFlush) {
    test::TempDir dir;
    const auto path = dir.path() / "out.csv";
    const UniqueFd file = openForWriting(path);
    CsvWriter writer(file.get());

    const std::string field(999, 'x');  // 999 + 12 separators + line feed = 1012 bytes a record
    write(writer, record(field));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    for (int i = 0; i < 4; ++i) write(writer, record(field));
    // By now the header's 117 bytes and five records of 1012 make 5177, but only one full block
    // has gone out.
    EXPECT_EQ(std::filesystem::file_size(path), CsvWriter::kBufferSize);
    writer.flush();
    EXPECT_EQ(std::filesystem::file_size(path), kHeaderLine.size() + 5u * 1012u);
}

TEST(CsvWriter, WithoutAFileTakesEverythingAndNeverFails) {
    // The run goes on when its file could not be made: the writer takes the records, and its
    // flushes, as if there were a file, and reports no error that would end the run.
    CsvWriter writer(-1);
    // These 11300 bytes are more than one block, so the writer also passes the point where it
    // would write.
    for (int i = 0; i < 100; ++i) write(writer, record(std::string(100, 'x')));
    writer.flush();
    EXPECT_FALSE(writer.error());
}

TEST(CsvWriter, AfterAWriteErrorNothingMoreReachesTheFile) {
    test::TempDir dir;
    const auto path = dir.path() / "out.csv";
    const UniqueFd file = openForWriting(path);
    CsvWriter writer(file.get());

    std::string expected = kHeaderLine;
    {
        test::FileSizeLimit limit(10000);
        // Thirty records come to over 15000 bytes, well past the limit of 10000.
        for (int i = 0; i < 30; ++i) {
            const test::CsvRecord r = record("row " + std::to_string(i), std::string(500, 'y'));
            write(writer, r);
            // Joining the fields unquoted is right only because none of them holds a character
            // that needs quotes.
            for (std::size_t f = 0; f < r.size(); ++f) expected += (f ? ";" : "") + r[f];
            expected += '\n';
        }
        EXPECT_EQ(writer.error(), Error::fromNumber(EFBIG));
        // Space again: the writer must still not resume where it broke off.
        limit.lift();
        write(writer, record("after"));
        writer.flush();
    }
    const std::string written = test::readFile(path);
    EXPECT_EQ(written.size(), 10000u);
    // Comparing with the expected start shows that the file has no gap and no repeated part before
    // the break.
    EXPECT_EQ(written, expected.substr(0, 10000));
}

}  // namespace
}  // namespace kavri
