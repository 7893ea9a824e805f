// SPDX-License-Identifier: MIT
#include "placement/export_file.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/disk_faults.h"
#include "support/error_printing.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Runs export files through their life on a real temporary folder: created out of sight, written
// through their descriptor, synced, then placed under the final name or dropped. Most tests repeat
// this for both ways of creation, since the outcome must be the same. sync and placeAt return an
// error, so EXPECT_FALSE on them means success. The umask and the injected call failures hold for
// the whole process, so the tests that change them set them back at the end.
constexpr ExportFile::Creation kBothCreations[] = {ExportFile::Creation::UnnamedWherePossible,
                                                   ExportFile::Creation::Hidden};

// A missing file gives 0, which differs from all the modes expected here, so it fails the
// comparison.
mode_t bitsOf(const std::string& name) {
    struct stat info {};
    return stat(name.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class ExportFileTest : public ::testing::Test {
protected:
    // Lists hidden entries too, so a leftover temporary file shows up. The order of a directory
    // listing is unspecified, hence the sorting.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A new file for `name` in the folder, holding `content`.
    std::unique_ptr<ExportFile> written(const std::string& content, ExportFile::Creation creation) {
        auto file = std::make_unique<ExportFile>(name, 0666, creation);
        EXPECT_TRUE(*file) << file->error();
        EXPECT_EQ(write(file->fd(), content.data(), content.size()), static_cast<ssize_t>(content.size()));
        EXPECT_FALSE(file->sync());
        return file;
    }

    // Must stand before `cwd`, which is built from its path. Members are destroyed in reverse
    // order, so `cwd` goes first and the folder after it.
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};
    const std::string name = "kavri-orders-2026-12-16-alle.csv";
};

TEST_F(ExportFileTest, IsBornUnseenWithTheBitsItIsGivenAndWritableByItsOwner) {
    // With no umask, the bits seen on the file are those that ExportFile asked for.
    const mode_t previous = umask(0);
    struct Case {
        ExportFile::Creation creation;
        mode_t bits;
        mode_t born;
    };
    // The owner's write bit is added where it is missing: 0444 is born as 0644 and 0440 as 0640.
    for (const Case c :
         {Case{ExportFile::Creation::UnnamedWherePossible, 0666, 0666},
          Case{ExportFile::Creation::UnnamedWherePossible, 0600, 0600},
          Case{ExportFile::Creation::UnnamedWherePossible, 0444, 0644}, Case{ExportFile::Creation::Hidden, 0640, 0640},
          Case{ExportFile::Creation::Hidden, 0440, 0640}}) {
        // Goes away at the end of each round, so the listing below holds at most this round's
        // file.
        ExportFile file(name, c.bits, c.creation);
        ASSERT_TRUE(file) << file.error();
        struct stat info {};
        ASSERT_EQ(fstat(file.fd(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.born) << std::oct << c.bits;
        std::vector<std::string> expected;
        if (c.creation == ExportFile::Creation::Hidden) {
            // Its run's tag says whose it is (hidden_files.h).
            EXPECT_THAT(
                file.temporaryName(),
                MatchesRegex("\\.kavri-orders-2026-12-16-alle\\.csv\\.[0-9a-f]{16}-[0-9]+-[0-9]+\\.[A-Za-z0-9]{6}"));
        }
        // An unnamed file is nowhere to be seen, unless the file system has none.
        if (!file.temporaryName().empty()) expected.push_back(file.temporaryName());
        EXPECT_EQ(files(), expected);
    }
    umask(previous);
}

TEST_F(ExportFileTest, ReplacesWhatStandsUnderTheNameOnlyWhenAskedTo) {
    for (const auto creation : kBothCreations) {
        std::filesystem::remove(name);
        // The ExportFile is a temporary that is destroyed at the end of this statement, so the
        // listing that follows also shows what its destructor left behind.
        EXPECT_FALSE(written("first", creation)->placeAt(name, 0644, false));
        EXPECT_THAT(files(), ElementsAre(name));
        EXPECT_EQ(test::readFile(name), "first");

        EXPECT_FALSE(written("newer", creation)->placeAt(name, 0644, true));
        EXPECT_EQ(test::readFile(name), "newer");

        // Where the name was thought free and is not, the file stays out and nothing is left of it.
        EXPECT_EQ(written("late", creation)->placeAt(name, 0644, false), Error::fromNumber(EEXIST));
        EXPECT_EQ(test::readFile(name), "newer");
        EXPECT_THAT(files(), ElementsAre(name));
    }
}

TEST_F(ExportFileTest, TakesTheBitsItIsGivenWhereverTheUmaskLeftIt) {
    // Files are born with 0600 at most under this umask, so 0640 and 0644 are reached only if
    // placeAt sets the bits itself.
    const mode_t previous = umask(077);
    for (const auto creation : kBothCreations) {
        for (const mode_t bits : {0600u, 0640u, 0644u, 0444u}) {
            EXPECT_FALSE(written("new", creation)->placeAt(name, bits, true));
            EXPECT_EQ(bitsOf(name), bits) << std::oct << bits;
        }
    }
    umask(previous);
}

TEST_F(ExportFileTest, WhereTheFolderKeepsBitsOfItsOwnAFileGoesOnlyWhereItIsNoMoreOpen) {
    // A file system whose files have the bits it gives them (a FAT stick): every chmod fails.
    const mode_t previous = umask(022);
    // The number returned is the errno that the call fails with, and 0 lets it through. The second
    // argument is not looked at, so fchmod fails for all files.
    test::failingCalls([](std::string_view call, std::string_view) { return call == "fchmod" ? EPERM : 0; });
    for (const auto creation : kBothCreations) {
        std::filesystem::remove(name);
        // Born 0644: it may take the place of a file of 0644, or one more open.
        EXPECT_FALSE(written("as open", creation)->placeAt(name, 0644, true));
        EXPECT_FALSE(written("more open", creation)->placeAt(name, 0666, true));
        EXPECT_EQ(test::readFile(name), "more open");
        // Not of a private one: it stays out, and nothing is left of it.
        EXPECT_EQ(written("private", creation)->placeAt(name, 0600, true), Error::fromNumber(EPERM, "chmod " + name));
        // The new file was born 0644, which others can read, and 0600 would forbid that.
        EXPECT_EQ(test::readFile(name), "more open");
        EXPECT_THAT(files(), ElementsAre(name));
    }
    // Without this, fchmod would go on failing in later tests of the same process.
    test::failingCalls({});
    umask(previous);
}

TEST_F(ExportFileTest, AFileNeverPlacedGoesAwayAndOneThatCannotBePlacedLeavesNothing) {
    test::writeFile(name, "earlier");
    std::filesystem::create_directory("folder.csv");
    for (const auto creation : kBothCreations) {
        // Nobody keeps the returned pointer, so the destructor alone has to clean up; the next
        // line does the same through discard.
        written("abandoned", creation);
        written("discarded", creation)->discard();
        // A folder cannot be replaced by a file, even when replacing is asked for.
        EXPECT_EQ(written("refused", creation)->placeAt("folder.csv", 0644, true), Error::fromNumber(EISDIR));
        EXPECT_THAT(files(), ElementsAre("folder.csv", name));
        EXPECT_EQ(test::readFile(name), "earlier");
    }
}

TEST_F(ExportFileTest, ASymbolicLinkUnderTheNameIsReplacedNotFollowed) {
    test::writeFile(dir.path() / "target", "elsewhere");
    std::filesystem::create_symlink(dir.path() / "target", name);
    EXPECT_FALSE(written("new", ExportFile::Creation::UnnamedWherePossible)->placeAt(name, 0644, true));
    // Needed beside the content check: reading through the link would give "new" as well if the
    // link had been followed and its target overwritten.
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_EQ(test::readFile(name), "new");
    EXPECT_EQ(test::readFile(dir.path() / "target"), "elsewhere");
}

TEST(ExportFile, ReportsWhyItCouldNotBeCreated) {
    test::TempDir dir;
    const std::string name = (dir.path() / "missing" / "out.csv").string();
    const ExportFile file(name, 0666);
    EXPECT_FALSE(file);
    // The error names the call and the path as given, along with the number.
    EXPECT_EQ(file.error(), Error::fromNumber(ENOENT, "open " + name));
}

TEST(ExportFile, AWorkingFolderThatWasRemovedTakesNoFileOnAnyFileSystem) {
    // A tmpfs makes unnamed files in a folder that was removed, where a disk's file system does not.
    std::vector<std::filesystem::path> places = {std::filesystem::temp_directory_path()};
    struct statfs shm {};
    // Adds the second place only where it really is a tmpfs, so the test also runs on machines
    // without one.
    if (statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC) places.emplace_back("/dev/shm");
    for (const auto& place : places) {
        const test::TempDir dir;
        // The process number keeps test runs at the same time out of each other's folder.
        const std::filesystem::path gone = place / ("kavri-gone-" + std::to_string(getpid()));
        std::filesystem::create_directory(gone);
        // Entered before it is removed, so that the process stands in a folder that no longer has
        // a name.
        const test::WorkingDirectory inside(gone);
        std::filesystem::remove(gone);
        const ExportFile file("out.csv", 0666);
        EXPECT_FALSE(file) << place;
        EXPECT_EQ(file.error(), Error::fromNumber(ENOENT, "open out.csv")) << place;
    }
}

}  // namespace
}  // namespace kavri
