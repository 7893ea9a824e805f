// SPDX-License-Identifier: MIT
// The names of a run's files, and the clean-up of what killed runs left.
#include "export/run_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "export/export_file.h"
#include "support/error_printing.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

// Checks the names that DayNames derives from a single CSV file name, and that
// removeFilesOfDeadRuns() takes away the hidden files of dead runs alone. The second test fills a
// temporary folder with leftovers, look-alikes and the file of a live run, calls the clean-up once
// and compares the whole listing with what must remain.
TEST(RunFiles, TheDaysNamesCarryTheDateAndTheMode) {
    EXPECT_EQ(csvFileName({2025, 3, 14}, "offen"), "kavri-orders-2025-03-14-offen.csv");
    const DayNames names(csvFileName({2026, 12, 1}, "alle"));
    EXPECT_EQ(names.day.csv, "kavri-orders-2026-12-01-alle.csv");
    EXPECT_EQ(names.day.table, "kavri-orders-2026-12-01-alle.xlsx");
    EXPECT_EQ(names.beside.csv, "kavri-orders-2026-12-01-alle-unvollstaendig.csv");
    EXPECT_EQ(names.beside.table, "kavri-orders-2026-12-01-alle-unvollstaendig.xlsx");
    EXPECT_EQ(names.folder, ".");
    // With a path in front, the folder is what stands before the last slash; the bare name above
    // gives ".".
    EXPECT_EQ(DayNames("/home/anna/kavri-orders-2026-12-01-alle.csv").folder, "/home/anna");
}

TEST(RunFiles, ARunClearsWhatKilledRunsLeftAndNothingElse) {
    test::TempDir dir;
    test::WorkingDirectory cwd(dir.path());
    // A live run of another day, writing under its hidden name: its lock says it is alive.
    const ExportFile live("kavri-orders-2026-12-15-offen.csv", 0666, ExportFile::Creation::Hidden);
    // The file stays open, and its lock held, until the test ends; the clean-up has to run within
    // that time.
    ASSERT_TRUE(live) << live.error();
    const std::vector<std::string> dead = {".kavri-orders-2026-12-16-alle.csv.Ab3xYz",
                                           ".kavri-orders-2025-01-02-offen.csv.000000",
                                           ".kavri-orders-2026-12-16-alle.xlsx.Zz9Zz9"};
    for (const std::string& left : dead) test::writeFile(left, "a killed run's rows");
    // Each departs from the hidden form in one point, so a check made looser would cost one of
    // them.
    const std::vector<std::string> others = {".kavri-orders-2026-12-16-alle.csv.Ab3x", ".kavri-orders-notes.txt.Ab3xYz",
                                             "kavri-orders-2026-12-16-alle.csv.Ab3xYz", ".other-2026.csv.Ab3xYz",
                                             ".kavri-orders-2026-12-16-alle.csv.Ab-xYz"};
    for (const std::string& other : others) test::writeFile(other, "the dealer's own");
    std::filesystem::create_directory(".kavri-orders-folder.csv.Ab3xYz");
    std::filesystem::create_symlink(others[0], ".kavri-orders-link.csv.Ab3xYz");

    // Called directly, with no new export file made, so the listing gains no further hidden name.
    removeFilesOfDeadRuns(".");
    std::vector<std::string> expected = others;
    expected.insert(expected.end(),
                    {live.temporaryName(), ".kavri-orders-folder.csv.Ab3xYz", ".kavri-orders-link.csv.Ab3xYz"});
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, expected);
}

}  // namespace
}  // namespace kavri
