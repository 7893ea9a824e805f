// SPDX-License-Identifier: MIT
#include "export/export_file.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/error_printing.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Checks how an ExportFile is created, takes its name and goes away. The fixture's written() makes
// one in the working folder, fills it and syncs it; a test then places it with replace(),
// placeUnlessTaken() or placeBeside(), or drops it unplaced, and looks at the names, contents and
// permission bits on the disk. Several tests run once for an unnamed file and once for a hidden
// one, as both must leave the folder in the same state. The umask belongs to the whole process, so
// a test that sets it puts it back at its end.
TEST(CsvFileName, CarriesTheDateAndTheMode) {
    EXPECT_EQ(csvFileName({2025, 3, 14}, "offen"), "kavri-orders-2025-03-14-offen.csv");
    EXPECT_EQ(csvFileName({2026, 12, 1}, "alle"), "kavri-orders-2026-12-01-alle.csv");
}

// The mask can only be read by setting another, so it is 0 for a moment and then put back. A file
// made by another thread in between would get its full bits.
mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class ExportFileTest : public ::testing::Test {
protected:
    // Bare names, hidden ones included, sorted because a directory is listed in no fixed order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A new file for `name` in the folder, holding `content`.
    std::unique_ptr<ExportFile> written(const std::string& content,
                                        ExportFile::Creation creation = ExportFile::Creation::UnnamedWherePossible) {
        // Handed back open and not yet placed: the caller places it or, by dropping the pointer,
        // gives it up.
        auto file = std::make_unique<ExportFile>(name, "", creation);
        EXPECT_TRUE(*file) << file->error();
        EXPECT_EQ(write(file->fd(), content.data(), content.size()), static_cast<ssize_t>(content.size()));
        EXPECT_FALSE(file->sync());
        return file;
    }

    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};
    const std::string name = "kavri-orders-2026-12-16-alle.csv";
};

TEST_F(ExportFileTest, IsBornUnseenWithTheModeOfTheFileItMayReplace) {
    // With a mask of 0 the bits show as they were asked for: 0666 without an earlier file, and
    // 0644 for an earlier 0444, which gains the owner's right to write.
    const mode_t previous = umask(0);
    struct Case {
        ExportFile::Creation creation;
        mode_t earlier;  // 0: no earlier file
        mode_t born;
    };
    // Its owner writes it, whatever bits it will take in place.
    for (const Case c :
         {Case{ExportFile::Creation::UnnamedWherePossible, 0, 0666},
          Case{ExportFile::Creation::UnnamedWherePossible, 0600, 0600},
          Case{ExportFile::Creation::UnnamedWherePossible, 0444, 0644}, Case{ExportFile::Creation::Hidden, 0, 0666},
          Case{ExportFile::Creation::Hidden, 0640, 0640}, Case{ExportFile::Creation::Hidden, 0440, 0640}}) {
        std::filesystem::remove(name);
        if (c.earlier != 0) {
            test::writeFile(name, "earlier");
            ASSERT_EQ(chmod(name.c_str(), c.earlier), 0);
        }
        ExportFile file(name, "", c.creation);
        ASSERT_TRUE(file) << file.error();
        struct stat info {};
        ASSERT_EQ(fstat(file.fd(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.born) << std::oct << c.earlier;
        std::vector<std::string> expected;
        if (c.earlier != 0) expected.push_back(name);
        if (c.creation == ExportFile::Creation::Hidden) {
            EXPECT_THAT(file.temporaryName(), MatchesRegex("\\.kavri-orders-2026-12-16-alle\\.csv\\.[A-Za-z0-9]{6}"));
        }
        // An unnamed file is nowhere to be seen, unless the file system has none.
        if (!file.temporaryName().empty()) expected.insert(expected.begin(), file.temporaryName());
        EXPECT_EQ(files(), expected);
    }
    umask(previous);
}

TEST_F(ExportFileTest, ReplacesAnEarlierFileOnlyWhenAskedTo) {
    for (const auto creation : {ExportFile::Creation::UnnamedWherePossible, ExportFile::Creation::Hidden}) {
        std::filesystem::remove(name);
        // Replaced is the answer for a free name too, not only where a file gave way.
        EXPECT_EQ(written("new", creation)->replace(), ExportFile::Placed::Replaced);
        EXPECT_THAT(files(), ElementsAre(name));
        EXPECT_EQ(test::readFile(name), "new");

        EXPECT_EQ(written("newer", creation)->replace(), ExportFile::Placed::Replaced);
        EXPECT_EQ(test::readFile(name), "newer");

        // The refused file is destroyed at the end of this statement, so the listing below also
        // shows that its hidden name is gone.
        EXPECT_EQ(written("refused", creation)->placeUnlessTaken(), ExportFile::Placed::KeptEarlier);
        EXPECT_EQ(test::readFile(name), "newer");
        EXPECT_THAT(files(), ElementsAre(name));

        std::filesystem::remove(name);
        EXPECT_EQ(written("first", creation)->placeUnlessTaken(), ExportFile::Placed::Replaced);
        EXPECT_EQ(test::readFile(name), "first");
    }
}

TEST_F(ExportFileTest, AnIncompleteFileGoesBesideAnEarlierOneOrTakesTheFreeName) {
    const std::string beside = incompleteFileName(name);
    EXPECT_EQ(beside, "kavri-orders-2026-12-16-alle-unvollstaendig.csv");
    for (const auto creation : {ExportFile::Creation::UnnamedWherePossible, ExportFile::Creation::Hidden}) {
        // The list is complete before the first removal. The second kind of creation thus starts
        // from an empty folder, as the first did.
        for (const std::string& file : files()) std::filesystem::remove(file);
        EXPECT_EQ(written("partial", creation)->placeBeside(beside), ExportFile::Placed::Replaced);
        EXPECT_THAT(files(), ElementsAre(name));

        test::writeFile(name, "this morning's rows");
        ASSERT_EQ(chmod(name.c_str(), 0600), 0);
        EXPECT_EQ(written("partial", creation)->placeBeside(beside), ExportFile::Placed::Beside);
        // The later incomplete file takes the place of the first. In the listing its name comes
        // before the day's, because '-' sorts before the '.' of ".csv".
        EXPECT_EQ(written("later partial", creation)->placeBeside(beside), ExportFile::Placed::Beside);
        EXPECT_THAT(files(), ElementsAre(beside, name));
        EXPECT_EQ(test::readFile(name), "this morning's rows");
        EXPECT_EQ(test::readFile(beside), "later partial");
        struct stat info {};
        ASSERT_EQ(stat(beside.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "no more open than the file it stands beside";
    }
}

TEST_F(ExportFileTest, AReplacedFileKeepsItsPermissionBits) {
    // A mask of 022 makes a new file 0644 (0666 without 022) but takes nothing from 0600 or 0640,
    // so inherited bits and fresh ones can be told apart.
    const mode_t previous = umask(022);
    struct Case {
        mode_t earlier;  // 0: no earlier file
        mode_t expected;
    };
    for (const Case c : {Case{0600, 0600}, Case{0640, 0640}, Case{0, 0644}}) {
        std::filesystem::remove(name);
        if (c.earlier != 0) {
            test::writeFile(name, "earlier");
            ASSERT_EQ(chmod(name.c_str(), c.earlier), 0);
        }
        EXPECT_EQ(written("new")->replace(), ExportFile::Placed::Replaced);
        struct stat info {};
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << c.earlier;
    }
    umask(previous);
}

TEST_F(ExportFileTest, AFileNeverPutInPlaceGoesAway) {
    test::writeFile(name, "earlier");
    for (const auto creation : {ExportFile::Creation::UnnamedWherePossible, ExportFile::Creation::Hidden}) {
        // The returned pointer is not kept, so the file is destroyed here, before the folder is
        // looked at.
        written("abandoned", creation);
        EXPECT_THAT(files(), ElementsAre(name));
        EXPECT_EQ(test::readFile(name), "earlier");
    }
}

TEST_F(ExportFileTest, ANewFileClearsWhatKilledRunsLeftAndNothingElse) {
    // A live run of another day, writing under its hidden name: its lock says it is alive.
    ExportFile live("kavri-orders-2026-12-15-offen.csv", "", ExportFile::Creation::Hidden);
    ASSERT_TRUE(live) << live.error();
    // The hidden form is a dot, the export's name, a dot and six letters or digits, for a CSV file
    // or a table. No process holds a lock on these.
    const std::vector<std::string> dead = {".kavri-orders-2026-12-16-alle.csv.Ab3xYz",
                                           ".kavri-orders-2025-01-02-offen.csv.000000",
                                           ".kavri-orders-2026-12-16-alle.xlsx.Zz9Zz9"};
    for (const std::string& left : dead) test::writeFile(left, "a killed run's rows");
    // Each misses the hidden form in one point: four characters instead of six, .txt, no leading
    // dot, another prefix, a '-' among the six.
    const std::vector<std::string> others = {".kavri-orders-2026-12-16-alle.csv.Ab3x", ".kavri-orders-notes.txt.Ab3xYz",
                                             "kavri-orders-2026-12-16-alle.csv.Ab3xYz", ".other-2026.csv.Ab3xYz",
                                             ".kavri-orders-2026-12-16-alle.csv.Ab-xYz"};
    for (const std::string& other : others) test::writeFile(other, "the dealer's own");
    // A folder and a link whose names do fit the form: the name alone is not enough to be cleared.
    std::filesystem::create_directory(".kavri-orders-folder.csv.Ab3xYz");
    std::filesystem::create_symlink(others[0], ".kavri-orders-link.csv.Ab3xYz");

    for (const auto creation : {ExportFile::Creation::UnnamedWherePossible, ExportFile::Creation::Hidden}) {
        // Making the file is what clears the folder. The dead files go in the first round; the
        // second shows that the rest survives again.
        const ExportFile file(name, "", creation);
        ASSERT_TRUE(file) << file.error();
        std::vector<std::string> expected = others;
        expected.insert(expected.end(),
                        {live.temporaryName(), ".kavri-orders-folder.csv.Ab3xYz", ".kavri-orders-link.csv.Ab3xYz"});
        if (!file.temporaryName().empty()) expected.push_back(file.temporaryName());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files(), expected);
    }
}

TEST_F(ExportFileTest, ASymbolicLinkUnderTheNameIsReplacedNotFollowed) {
    test::writeFile(dir.path() / "target", "elsewhere");
    // Bits that a new file would not get under a usual mask: with 022 it would be 0644.
    ASSERT_EQ(chmod((dir.path() / "target").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.path() / "target", name);
    EXPECT_EQ(written("new")->replace(), ExportFile::Placed::Replaced);
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_EQ(test::readFile(dir.path() / "target"), "elsewhere");
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~currentUmask()) << "the link's target does not lend its bits";
}

TEST(ExportFile, ReportsWhyItCouldNotBeCreated) {
    test::TempDir dir;
    const std::string name = (dir.path() / "missing" / "out.csv").string();
    // Its parent folder does not exist, and making the file must not create it.
    const ExportFile file(name);
    EXPECT_FALSE(file);
    EXPECT_EQ(file.error(), Error::fromNumber(ENOENT, "open " + name));
}

TEST(ExportFile, AWorkingFolderThatWasRemovedTakesNoFileOnAnyFileSystem) {
    // A tmpfs makes unnamed files in a folder that was removed, where a disk's file system does not.
    std::vector<std::filesystem::path> places = {std::filesystem::temp_directory_path()};
    struct statfs shm {};
    // Added only where it is there and really a tmpfs.
    if (statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC) places.emplace_back("/dev/shm");
    for (const auto& place : places) {
        const test::TempDir dir;
        // The process number keeps test runs at the same time out of each other's folder.
        const std::filesystem::path gone = place / ("kavri-gone-" + std::to_string(getpid()));
        std::filesystem::create_directory(gone);
        const test::WorkingDirectory inside(gone);
        // Linux lets an empty folder be removed while a process works in it. A relative name then
        // leads nowhere, so ENOENT is expected in both places.
        std::filesystem::remove(gone);
        const ExportFile file("out.csv");
        EXPECT_FALSE(file) << place;
        EXPECT_EQ(file.error(), Error::fromNumber(ENOENT, "open out.csv")) << place;
    }
}

}  // namespace
}  // namespace kavri
