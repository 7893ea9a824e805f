// SPDX-License-Identifier: MIT
// The earlier export a run compares itself with: which of the folder's files it is, and what a
// file too large for the bound, or no file of this program's, gives.
#include "export/earlier_csv.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "support/child_process.h"
#include "support/csv_record.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

// Checks which earlier export readEarlierExport() picks from the working folder and what it gives
// back. Each test fills a temporary folder with files named by day and mode, calls it with the
// name for 16 December 2026, and compares the result as the short text that found() makes of it.
// The exports come from exportOf(), which joins the records made here, so the number of positions
// helps to tell which file was read. Files are named without a path, so the temporary folder has
// to be the working folder.
test::CsvRecord position(int n) {
    return {"A-" + std::to_string(n / 40),
            "14.12.26",
            "10-" + std::to_string(n),
            "Rad",
            "rot",
            "M",
            "2",
            "1",
            "1",
            "1",
            "0",
            "499,90",
            "999,80"};
}

// The CSV file of `positions` positions, as the program writes it.
std::string exportOf(int positions) {
    std::vector<test::CsvRecord> records;
    for (int n = 0; n < positions; ++n) records.push_back(position(n));
    return test::csvText(records);
}

// "DD.MM.YYYY, N positions", "too large", or "none": what the run compares with.
std::string found(const std::optional<EarlierExport>& earlier) {
    if (!earlier) return "none";
    if (earlier->tooLarge()) return "too large";
    return dayLabel(earlier->day()) + ", " + std::to_string(earlier->positions().size()) + " positions";
}

class EarlierCsvTest : public ::testing::Test {
protected:
    // remove_all, as a case may leave a folder under an export's name; a symbolic link is removed
    // itself, not what it points to.
    void clear() {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry);
    }
    // Declared before cwd, whose initializer needs its path, and so destroyed after it.
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};
    const std::string today = "kavri-orders-2026-12-16-alle.csv";
};

TEST_F(EarlierCsvTest, IsTheNewestFileOfTheModeThatThisProgramWrote) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, content ("folder", "link to …")
        std::string found;
    };
    const std::string older = "kavri-orders-2026-12-14-alle.csv";
    const std::string oldest = "kavri-orders-2025-03-01-alle.csv";
    const std::string dealers = "Auftrag;Datum;Artikel\nA-1;14.12.26;10-1\n";
    const std::string quotedEverywhere =
        "\"Auftrags-Nr\";\"Datum\";\"Art-Nr\";\"Bezeichnung\";\"Farbe\";\"Groesse\";"
        "\"AU Menge\";\"Offen\";\"Geliefert\";\"Fakturiert\";\"Storniert\";"
        "\"EK-Preis\";\"Gesamtwert\"\n";
    // The older file holds 3 positions and the other exports beside it 0, 1, 2, 4, 5 or 6, so a
    // wrong choice shows in the count too. Every record is dated 14.12.26, yet the day's own file
    // must give 16.12.2026: the day does not come from the records.
    const Case cases[] = {
        {"none", {}, "none"},
        {"an earlier day's", {{older, exportOf(3)}, {oldest, exportOf(1)}}, "14.12.2026, 3 positions"},
        {"the day's own, which the run may replace",
         {{today, exportOf(2)}, {older, exportOf(3)}},
         "16.12.2026, 2 positions"},
        {"the other mode's and an incomplete pair's are no basis",
         {{"kavri-orders-2026-12-16-offen.csv", exportOf(5)},
          {"kavri-orders-2026-12-16-alle-unvollstaendig.csv", exportOf(6)},
          {older, exportOf(3)}},
         "14.12.2026, 3 positions"},
        {"a day to come is no earlier export",
         {{"kavri-orders-2026-12-17-alle.csv", exportOf(4)}, {older, exportOf(3)}},
         "14.12.2026, 3 positions"},
        {"a sheet of the dealer's own under the name",
         {{today, dealers}, {older, exportOf(3)}},
         "14.12.2026, 3 positions"},
        {"the header, quoted where it needs no quotes",
         {{today, quotedEverywhere}, {older, exportOf(3)}},
         "14.12.2026, 3 positions"},
        {"a file cut within a record",
         {{today, exportOf(2).substr(0, exportOf(2).size() - 4)}, {older, exportOf(3)}},
         "14.12.2026, 3 positions"},
        {"an empty file", {{today, ""}, {older, exportOf(3)}}, "14.12.2026, 3 positions"},
        {"a folder under the name", {{today, "folder"}, {older, exportOf(3)}}, "14.12.2026, 3 positions"},
        {"a symbolic link under the name",
         {{today, "link to " + older}, {older, exportOf(3)}},
         "14.12.2026, 3 positions"},
        {"the header alone: which orders it saw is unknown",
         {{today, exportOf(0)}, {older, exportOf(3)}},
         "14.12.2026, 3 positions"},
    };
    for (const Case& c : cases) {
        clear();
        for (const auto& [name, content] : c.files) {
            if (content == "folder") {
                std::filesystem::create_directory(name);
            } else if (content.starts_with("link to ")) {
                // Skips the eight characters of "link to ". The target need not exist yet: the
                // link is made before the older file is written.
                std::filesystem::create_symlink(content.substr(8), name);
            } else {
                test::writeFile(name, content);
            }
        }
        EXPECT_EQ(found(readEarlierExport(today)), c.found) << c.what;
    }
}

TEST_F(EarlierCsvTest, AFileThisUserMayNotReadIsPassedOver) {
    test::writeFile(today, exportOf(2));
    test::writeFile("kavri-orders-2026-12-14-alle.csv", exportOf(3));
    // With its bits left on, today's file would be the one found, with 2 positions.
    ASSERT_EQ(chmod(today.c_str(), 0), 0);
    // As an ordinary user, whose folder it is: root may read anything.
    if (getuid() == 0) {
        // The child below becomes user 65534, who must be able to list the folder and read the
        // older file whatever the umask. Today's file stays root's, with no bits set.
        ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown("kavri-orders-2026-12-14-alle.csv", 65534, 65534), 0);
    }
    test::ChildProcess child([&] {
        // Groups first and the user last: after setuid the process may no longer change its
        // groups. A failed step ends the child before it prints, so the test cannot pass with
        // root's rights.
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
        std::printf("%s", found(readEarlierExport(today)).c_str());
    });
    EXPECT_TRUE(test::endedWell(child.finish()));
    EXPECT_EQ(child.output, "14.12.2026, 3 positions");
}

TEST_F(EarlierCsvTest, AHostileFileIsLeftOutAtTheBoundAndABigDealersIsRead) {
    const std::string older = "kavri-orders-2026-12-14-alle.csv";
    struct Case {
        const char* what;
        std::string content;
        std::string found;
    };
    const std::string header = exportOf(0);
    std::string notUtf8 = exportOf(1);
    // E4 opens a three-byte sequence that FF, a byte UTF-8 never uses, breaks off, and C3 lacks
    // its second byte as the field ends there. The record must count all the same.
    notUtf8.replace(notUtf8.find("Rad"), 3, "R\xE4\xFF\xC3");
    const std::string past = exportOf(200'000);  // more than the bound holds: the next older is not tried
    std::string longLine = exportOf(1);          // a description of a megabyte less a little: within a line's bound
    longLine.replace(longLine.find("Rad"), 3, std::string(1'000'000, 'R'));
    // The line without an end is 3 << 20 = 3 145 728 bytes after a valid header. Where "too large"
    // is expected, the older export with 3 positions lies ready and must not be taken instead.
    const Case cases[] = {
        {"a big dealer's two years, 40 000 positions", exportOf(40'000), "16.12.2026, 40000 positions"},
        {"bytes that are not UTF-8", notUtf8, "16.12.2026, 1 positions"},
        {"a line far longer than a shop's", longLine, "16.12.2026, 1 positions"},
        {"past the bound", past, "too large"},
        {"a line without an end", header + std::string(3 << 20, 'x'), "too large"},
    };
    for (const Case& c : cases) {
        clear();
        test::writeFile(today, c.content);
        test::writeFile(older, exportOf(3));
        const std::optional<EarlierExport> earlier = readEarlierExport(today);
        EXPECT_EQ(found(earlier), c.found) << c.what;
        if (earlier) {
            // A result that is too large is held to the bound as well.
            EXPECT_LE(earlier->heldBytes(), EarlierExport::kMaxBytes) << c.what << " " << earlier->positions().size();
        }
    }
}

}  // namespace
}  // namespace kavri
