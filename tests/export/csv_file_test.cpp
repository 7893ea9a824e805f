// SPDX-License-Identifier: MIT
#include "export/csv_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kavri {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Follows an export's CSV file from its dated name to its place in the folder. CsvFile writes
// under a hidden temporary name; replace or placeUnlessTaken then gives it the real one, and an
// object destroyed without either takes its file along.
TEST(CsvFileName, CarriesTheDateAndTheMode) {
    EXPECT_EQ(csvFileName({2025, 3, 14}, "offen"), "kavri-orders-2025-03-14-offen.csv");
    EXPECT_EQ(csvFileName({2026, 12, 1}, "alle"), "kavri-orders-2026-12-01-alle.csv");
}

class CsvFileTest : public ::testing::Test {
protected:
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename());
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A new file for `name` in the folder, holding `content`.
    std::unique_ptr<CsvFile> written(const std::string& content) {
        auto file = std::make_unique<CsvFile>(name);
        EXPECT_TRUE(*file) << file->error();
        EXPECT_EQ(write(file->fd(), content.data(), content.size()), static_cast<ssize_t>(content.size()));
        EXPECT_EQ(file->sync(), 0);
        return file;
    }

    test::TempDir dir;
    // Must come after dir, from which it is initialised. It lets the relative name below land in
    // the temporary folder.
    test::WorkingDirectory cwd{dir.path()};
    const std::string name = "kavri-orders-2026-12-16-alle.csv";
};

TEST_F(CsvFileTest, WritesUnderAHiddenNameWithMode0666BeforeTheUmask) {
    // The umask is cleared so that the mode asked for shows unmasked, and put back at once because
    // it holds for the whole process.
    const mode_t previous = umask(0);
    CsvFile file(name);
    umask(previous);
    ASSERT_TRUE(file) << file.error();
    EXPECT_THAT(file.temporaryName(), MatchesRegex("\\.kavri-orders-2026-12-16-alle\\.csv\\.[A-Za-z0-9]{6}"));
    struct stat info {};
    ASSERT_EQ(stat(file.temporaryName().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);
    EXPECT_EQ(files(), std::vector<std::string>{file.temporaryName()});
}

TEST_F(CsvFileTest, ReplacesAnEarlierFileOnlyWhenAskedTo) {
    // The temporary pointer dies at the end of this statement, so its file is closed before the
    // folder is read.
    EXPECT_EQ(written("new")->replace(), CsvFile::Placed::Replaced);
    EXPECT_THAT(files(), ElementsAre(name));
    EXPECT_EQ(test::readFile(name), "new");

    EXPECT_EQ(written("newer")->replace(), CsvFile::Placed::Replaced);
    EXPECT_EQ(test::readFile(name), "newer");

    // The name is taken, so the earlier content stays and the hidden file goes as well.
    EXPECT_EQ(written("refused")->placeUnlessTaken(), CsvFile::Placed::KeptEarlier);
    EXPECT_EQ(test::readFile(name), "newer");
    EXPECT_THAT(files(), ElementsAre(name));

    std::filesystem::remove(name);
    EXPECT_EQ(written("first")->placeUnlessTaken(), CsvFile::Placed::Replaced);
    EXPECT_EQ(test::readFile(name), "first");
}

TEST_F(CsvFileTest, AFileNeverPutInPlaceGoesAway) {
    test::writeFile(name, "earlier");
    // The result is dropped, which destroys the CsvFile right here, before it was placed.
    written("abandoned");
    EXPECT_THAT(files(), ElementsAre(name));
    EXPECT_EQ(test::readFile(name), "earlier");
}

TEST_F(CsvFileTest, ASymbolicLinkUnderTheNameIsReplacedNotFollowed) {
    test::writeFile(dir.path() / "target", "elsewhere");
    std::filesystem::create_symlink(dir.path() / "target", name);
    EXPECT_EQ(written("new")->replace(), CsvFile::Placed::Replaced);
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    // Writing through the link would have changed this file outside the name.
    EXPECT_EQ(test::readFile(dir.path() / "target"), "elsewhere");
}

TEST(CsvFile, ReportsWhyItCouldNotBeCreated) {
    test::TempDir dir;
    const std::string name = (dir.path() / "missing" / "out.csv").string();
    // The parent folder is missing, so creation fails; the error must give the wanted name, not
    // the hidden one.
    const CsvFile file(name);
    EXPECT_FALSE(file);
    EXPECT_EQ(file.error(), "open " + name + ": No such file or directory");
}

}  // namespace
}  // namespace kavri
