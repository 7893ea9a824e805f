// SPDX-License-Identifier: MIT
// The zip container on its own: what another reader reads of it, and where it fails: at its size
// bound, halfway through an entry, and in the fill-in of an entry's sizes.
#include "table/zip_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "common/fd_io.h"
#include "common/unicode.h"
#include "common/unique_fd.h"
#include "support/disk_faults.h"
#include "support/error_printing.h"
#include "support/file_size_limit.h"
#include "support/read_workbook.h"
#include "support/temp_dir.h"
#include "table/table_error.h"

namespace kavri {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string randomBytes(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

class ZipWriterTest : public ::testing::Test {
protected:
    // Writes `entries` into a new file with a writer of `maxBytes`; gives the writer's error.
    Error write(const Entries& entries, std::uint64_t maxBytes = ZipWriter::kMaxBytes) {
        const UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ZipWriter zip(file.get(), maxBytes);
        for (const auto& [name, content] : entries) {
            zip.beginEntry(name);
            // In pieces, as the sheet comes.
            for (std::size_t at = 0; at < content.size(); at += 40000)
                zip.write(std::string_view(content).substr(at, 40000));
        }
        zip.finish();
        return zip.error();
    }
    // The entries as readZip() gives them: each byte as the character of its value.
    static nlohmann::json entries(const Entries& entries) {
        const auto characters = [](const std::string& bytes) {
            std::string text;
            for (const char c : bytes) appendUtf8(text, static_cast<unsigned char>(c));
            return text;
        };
        nlohmann::json json = nlohmann::json::array();
        for (const auto& [name, content] : entries) json.push_back({name, characters(content)});
        return json;
    }

    test::TempDir dir;
    const std::string path = (dir.path() / "archive.zip").string();
};

TEST_F(ZipWriterTest, WritesEntriesThatAnotherReaderReadsWhole) {
    const Entries written = {{"[Content_Types].xml", "<Types/>"},
                             {"xl/worksheets/sheet1.xml", std::string(3 << 20, 'x') + "<end/>"},
                             {"empty", ""},
                             {"noise", randomBytes(200000)}};
    EXPECT_FALSE(write(written));
    EXPECT_EQ(test::readZip(path), entries(written));
}

TEST_F(ZipWriterTest, AnArchivePastItsBoundFailsAtTheBoundAndNotBefore) {
    // Text that deflates to little: the entry's own size is what meets the bound.
    const std::string text(5000, 'x');
    EXPECT_FALSE(write({{"a", text}}, text.size()));
    EXPECT_EQ(test::readZip(path), entries({{"a", text}}));
    EXPECT_EQ(write({{"a", text + "x"}}, text.size()), Error(TableError::ArchiveTooLarge));
    EXPECT_EQ(test::readZip(path), nullptr) << "no directory after the failure";
}

TEST_F(ZipWriterTest, AWriteThatFailsHalfwayThroughAnEntryIsKeptAndEndsTheArchive) {
    const test::FileSizeLimit limit(100000);
    EXPECT_EQ(write({{"noise", randomBytes(300000)}, {"after", "more"}}), Error::fromNumber(EFBIG));
    EXPECT_EQ(std::filesystem::file_size(path), 100000u);
    EXPECT_EQ(test::readZip(path), nullptr);
}

TEST_F(ZipWriterTest, AFillInOfTheSizesThatFailsIsNamedAndAShortOneIsFinished) {
    const Entries written = {{"a", "hello"}, {"b", std::string(70000, 'y')}};
    struct Case {
        const char* what;
        std::function<std::optional<long>(std::size_t)> instead;
        Error error;
    };
    int calls = 0;
    const Case cases[] = {
        {"no room",
         [](std::size_t) -> std::optional<long> {
             errno = ENOSPC;
             return -1;
         },
         Error::fromNumber(ENOSPC)},
        {"nothing taken", [](std::size_t) -> std::optional<long> { return 0; }, Error(IoError::WroteNothing)},
        {"five bytes a time", [&](std::size_t) -> std::optional<long> { return ++calls, 5; }, Error()},
    };
    for (const Case& c : cases) {
        test::positionedWrites(c.instead);
        EXPECT_EQ(write(written), c.error) << c.what;
        test::positionedWrites({});
        EXPECT_EQ(test::readZip(path), c.error ? nlohmann::json() : entries(written)) << c.what;
    }
    EXPECT_EQ(calls, 6) << "each entry's twelve bytes of crc and sizes, in three writes";
}

}  // namespace
}  // namespace kavri
