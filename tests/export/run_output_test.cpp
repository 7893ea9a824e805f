// SPDX-License-Identifier: MIT
// A run's two files as one pair: where it goes by the day's files, with which permission bits,
// that nothing of it is left hidden, that two runs never mix their pairs and that a placing cut
// off is named, and what a file-size limit or an ordinary user's rights do to it.
#include "export/run_output.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

#include "support/child_process.h"
#include "support/csv_record.h"
#include "support/disk_faults.h"
#include "support/error_printing.h"
#include "support/read_workbook.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

constexpr std::string_view kSheet = "Alle bestellte Artikel";
const test::CsvRecord kRecord = {"A-1", "12.03.25", "10-200", "Rad", "rot",  "M",    "2",
                                 "1",   "1",        "1",      "0",   "9,90", "19,80"};

// "csv <name or -> (<write error>), table <name or -> (<error>), kept <names>, split <older> < <newer>
// (or: split <newer> without <gone>), mixed, beside <folder in the way>, not synced (<error>), left <error>"
std::string summary(const RunOutcome& run) {
    const PlacingOutcome& outcome = run.placing;
    const auto nameOrNone = [](const std::string& name) { return name.empty() ? std::string("-") : name; };
    // Why the table did not go where its CSV file went: its own reason, or the placing's.
    const Error& tableError = run.table.error ? run.table.error : outcome.tableLost;
    std::string text = "csv " + nameOrNone(outcome.csvPlacedAs) +
                       (run.csv ? " (" + run.csv.code().message() + ")" : "") + ", table " +
                       nameOrNone(outcome.tablePlacedAs) +
                       (!outcome.tableTarget.empty() ? " (" + tableError.code().message() + ")" : "");
    for (const std::string& kept : outcome.kept) text += ", kept " + kept;
    for (const SplitPair& split : outcome.splitPairs) {
        text += split.olderGone ? ", split " + split.newer + " without " + split.older
                                : ", split " + split.older + " < " + split.newer;
    }
    if (outcome.mixedPair) text += ", mixed";
    if (!outcome.folderInTheWay.empty()) text += ", beside " + outcome.folderInTheWay;
    if (outcome.folderNotSynced) text += ", not synced (" + outcome.folderNotSynced.code().message() + ")";
    for (const Error& left : outcome.leftBehind) text += ", left (" + left.code().message() + ")";
    return text;
}

class RunOutputTest : public ::testing::Test {
protected:
    RunOutputTest() : previousUmask_(umask(022)) {}
    ~RunOutputTest() override { umask(previousUmask_); }

    // Writes the header and `records` as a run does, puts the pair in place, and says what became
    // of it (where `named`, as the run's lines do: the split pairs' markers go then).
    static RunOutcome runOutput(const std::vector<test::CsvRecord>& records, RunEnd end,
                                ExportFile::Creation creation = ExportFile::Creation::UnnamedWherePossible,
                                bool named = true) {
        RunOutput output(csv, kSheet, {}, creation);
        EXPECT_TRUE(output) << output.creationError();
        for (const test::CsvRecord& record : records) output.write(test::fieldsOf(record));
        output.close();
        output.waitForTurn([] {
            std::printf("waiting\n");
            std::fflush(stdout);
        });
        const RunOutcome outcome = output.place(end);
        if (named) output.splitPairsNamed();
        return outcome;
    }
    // The same in a child process, which says what became of the pair and ends at once, as a
    // signal that waited for the placing ends it: with no destructor run.
    static std::string runOutputInChild(const std::vector<test::CsvRecord>& records, RunEnd end,
                                        ExportFile::Creation creation = ExportFile::Creation::UnnamedWherePossible,
                                        const std::function<void()>& prepare = {}) {
        test::ChildProcess child([&] {
            if (prepare) prepare();
            std::printf("%s", summary(runOutput(records, end, creation)).c_str());
            std::fflush(stdout);
            _exit(0);
        });
        const int status = child.finish();
        return test::endedWell(status) ? child.output
                                       : child.output + " (the child failed: " + std::to_string(status) + ")";
    }

    // The files in the folder, each as "<name> <earlier or new> <permission bits>".
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            const std::string content = test::readFile(entry.path());
            struct stat info {};
            stat(entry.path().c_str(), &info);
            char bits[8];
            std::snprintf(bits, sizeof bits, "%o", info.st_mode & 07777);
            const bool earlier = content.starts_with("this morning's");
            const bool zip = content.starts_with("PK\x03\x04");
            names.push_back(name + " " +
                            (earlier                                     ? "earlier"
                             : zip || content.starts_with("Auftrags-Nr") ? "new"
                                                                         : "?") +
                            " " + bits);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A run killed outright (kill -9, a power cut) just after a file of its pair whose name ends
    // in `ending` took its name, on a folder that follows `rules`.
    static void killedJustAfterNaming(std::string_view ending, test::FileSystem rules = test::FileSystem::Local) {
        test::ChildProcess cut([&] {
            test::emulate(rules);
            test::afterNaming([&](std::string_view name) {
                if (name.ends_with(ending) && !name.starts_with(".")) raise(SIGKILL);
            });
            (void)runOutput({kRecord}, RunEnd::Complete);
        });
        const int status = cut.finish();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    void writeEarlier(const std::string& name, mode_t bits) {
        test::writeFile(name, "this morning's " + name);
        ASSERT_EQ(chmod(name.c_str(), bits), 0);
    }
    void clear() {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry.path());
    }

    static inline const std::string csv = "kavri-orders-2026-12-16-alle.csv";
    static inline const std::string table = "kavri-orders-2026-12-16-alle.xlsx";
    static inline const std::string csvBeside = "kavri-orders-2026-12-16-alle-unvollstaendig.csv";
    static inline const std::string tableBeside = "kavri-orders-2026-12-16-alle-unvollstaendig.xlsx";
    test::TempDir dir;
    test::WorkingDirectory cwd{dir.path()};

private:
    mode_t previousUmask_;
};

TEST_F(RunOutputTest, ThePairGoesByAllOfTheDaysFilesWithTheirBitsAndLeavesNothingHidden) {
    // The day's files as the dealer left them: the CSV file private (0600), the table 0640, an
    // incomplete pair from this morning private too.
    struct Case {
        const char* what;
        bool earlierCsv;
        bool earlierTable;
        bool earlierBeside;
        RunEnd end;
        std::string outcome;
        std::vector<std::string> files;
    };
    using enum RunEnd;
    const Case cases[] = {
        {"nothing earlier, refused",
         false,
         false,
         false,
         Refused,
         "csv " + csv + ", table " + table,
         {csv + " new 644", table + " new 644"}},
        {"nothing earlier, incomplete",
         false,
         false,
         false,
         Incomplete,
         "csv " + csv + ", table " + table,
         {csv + " new 644", table + " new 644"}},
        {"the CSV file alone, refused",
         true,
         false,
         false,
         Refused,
         "csv -, table -, kept " + csv,
         {csv + " earlier 600"}},
        {"the CSV file alone, complete",
         true,
         false,
         false,
         Complete,
         "csv " + csv + ", table " + table,
         {csv + " new 600", table + " new 600"}},
        {"the table alone, refused: nothing of the day changes",
         false,
         true,
         false,
         Refused,
         "csv -, table -, kept " + table,
         {table + " earlier 640"}},
        {"the table alone, incomplete: the pair goes beside it",
         false,
         true,
         false,
         Incomplete,
         "csv " + csvBeside + ", table " + tableBeside + ", kept " + table,
         {csvBeside + " new 640", tableBeside + " new 640", table + " earlier 640"}},
        {"the table alone, complete",
         false,
         true,
         false,
         Complete,
         "csv " + csv + ", table " + table,
         {csv + " new 640", table + " new 640"}},
        {"both, refused",
         true,
         true,
         false,
         Refused,
         "csv -, table -, kept " + csv + ", kept " + table,
         {csv + " earlier 600", table + " earlier 640"}},
        {"both and a private incomplete pair, incomplete: the new one as private",
         true,
         true,
         true,
         Incomplete,
         "csv " + csvBeside + ", table " + tableBeside + ", kept " + csv + ", kept " + table,
         {csvBeside + " new 600", tableBeside + " new 600", csv + " earlier 600", table + " earlier 640"}},
        {"both and an incomplete pair, complete",
         true,
         true,
         true,
         Complete,
         "csv " + csv + ", table " + table,
         {csvBeside + " earlier 600", tableBeside + " earlier 600", csv + " new 600", table + " new 640"}},
    };
    for (const auto creation : {ExportFile::Creation::UnnamedWherePossible, ExportFile::Creation::Hidden}) {
        for (const Case& c : cases) {
            clear();
            if (c.earlierCsv) writeEarlier(csv, 0600);
            if (c.earlierTable) writeEarlier(table, 0640);
            if (c.earlierBeside) {
                writeEarlier(csvBeside, 0600);
                writeEarlier(tableBeside, 0600);
            }
            EXPECT_EQ(runOutputInChild({kRecord}, c.end, creation), c.outcome) << c.what;
            EXPECT_EQ(files(), c.files) << c.what << (creation == ExportFile::Creation::Hidden ? ", hidden files" : "");
        }
    }
    test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::readFile(csv));
}

TEST_F(RunOutputTest, MakingThePairWritesNothingYet) {
    // The making is all that a signal waits for: the table's first bytes come after.
    RunOutput output(csv, kSheet);
    ASSERT_TRUE(output);
    for (const std::string& hidden : output.hiddenFiles()) EXPECT_EQ(hidden, "") << "unnamed files where possible";
    struct stat info {};
    for (int fd = 3; fd < 64; ++fd) {
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 0) {
            EXPECT_EQ(info.st_size, 0) << "an unnamed file of the pair was written to while it was made";
        }
    }
}

// "<what> <nanoseconds on the machine's steady clock>", a line of a child's report.
void report(const std::string& what) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%s %lld\n", what.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
}

// When a child reported `what`, from its output; -1 where it did not.
long long reportedAt(const std::string& output, const std::string& what) {
    const std::size_t at = output.find(what + " ");
    return at == std::string::npos ? -1 : std::atoll(output.c_str() + at + what.size() + 1);
}

TEST_F(RunOutputTest, TwoRunsInOneFolderNeverMixTheirPairs) {
    // The first run's folder is slow: each name it gives and each sync takes its time. The second
    // run comes to place its pair while the first has given its CSV file a name, and before its
    // table has one. Each says when it gave a name, and the second when it asked for its turn.
    writeEarlier(csv, 0644);
    writeEarlier(table, 0644);
    test::CsvRecord first = kRecord;
    first[0] = "FIRST";
    test::CsvRecord second = kRecord;
    second[0] = "SECOND";
    test::ChildProcess slow([&] {
        test::beforeFolderSync([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        test::afterNaming([](std::string_view name) {
            report("named " + std::string(name));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        (void)runOutput({first}, RunEnd::Complete);
    });
    ASSERT_TRUE(slow.waitFor("named " + csv));
    test::ChildProcess fast([&] {
        test::afterNaming([](std::string_view name) { report("named " + std::string(name)); });
        RunOutput output(csv, kSheet);
        output.write(test::fieldsOf(second));
        output.close();
        report("asking");
        output.waitForTurn();
        (void)output.place(RunEnd::Complete);
    });
    EXPECT_TRUE(test::endedWell(fast.finish()));
    EXPECT_TRUE(test::endedWell(slow.finish()));

    // The race happened: the second asked while the first was between its names; and it was held
    // until the first had given both.
    const long long firstCsv = reportedAt(slow.output, "named " + csv);
    const long long firstTable = reportedAt(slow.output, "named " + table);
    const long long asked = reportedAt(fast.output, "asking");
    const long long secondCsv = reportedAt(fast.output, "named " + csv);
    const long long secondTable = reportedAt(fast.output, "named " + table);
    EXPECT_LT(firstCsv, asked) << slow.output << fast.output;
    EXPECT_LT(asked, firstTable) << slow.output << fast.output;
    EXPECT_LT(firstTable, secondCsv) << slow.output << fast.output;
    EXPECT_LT(secondCsv, secondTable) << slow.output << fast.output;
    // So the pair is the second run's, whole.
    EXPECT_THAT(files(), ::testing::ElementsAre(csv + " new 644", table + " new 644"));
    EXPECT_EQ(test::readFile(csv), test::csvText({second}));
    test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::readFile(csv));
}

TEST_F(RunOutputTest, APlacingCutOffBetweenItsFilesIsNamedByTheNextRunUntilItIsWhole) {
    // A run killed outright (kill -9, a power cut) just after its CSV file took the day's name:
    // beside the day's earlier table, and on a day without a file, where its table died with it.
    for (const bool earlier : {true, false}) {
        clear();
        if (earlier) {
            writeEarlier(csv, 0644);
            writeEarlier(table, 0644);
        }
        killedJustAfterNaming(".csv");
        // A refused run changes nothing of the day, and says what is split; a run that ends
        // before its lines are out leaves it to the next to say.
        const std::string kept = "csv -, table -, kept " + csv + (earlier ? ", kept " + table : "");
        const std::string split = earlier ? ", split " + table + " < " + csv : ", split " + csv + " without " + table;
        EXPECT_EQ(summary(runOutput({}, RunEnd::Refused, ExportFile::Creation::UnnamedWherePossible, false)),
                  kept + split);
        EXPECT_EQ(summary(runOutput({}, RunEnd::Refused)), kept + split);
        const std::vector<std::string> left = earlier
                                                  ? std::vector<std::string>{csv + " new 644", table + " earlier 644"}
                                                  : std::vector<std::string>{csv + " new 644"};
        EXPECT_EQ(files(), left);
        // Said once; a complete run makes the pair whole again, and names no split of its own.
        EXPECT_EQ(summary(runOutput({}, RunEnd::Refused)), kept);
        EXPECT_EQ(summary(runOutput({kRecord}, RunEnd::Complete)), "csv " + csv + ", table " + table);
        test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::readFile(csv));
    }
}

TEST_F(RunOutputTest, AMarkerNamesItsFilesSoThatNoLaterRunsFileIsTakenForOne) {
    // Killed once its marker is on the disk: before either file has a name, or between the two.
    // The files that died with it leave their places on the disk free, and the next run's files
    // take them (ext4 gives a freed place again at once). Each time, the complete run that
    // follows places a whole pair and names no split of its own.
    for (const bool betweenTheNames : {false, true}) {
        for (int i = 0; i < 8; ++i) {
            clear();
            writeEarlier(csv, 0644);
            writeEarlier(table, 0644);
            if (betweenTheNames) {
                killedJustAfterNaming(".csv");
            } else {
                test::ChildProcess cut([] {
                    test::beforeFolderSync([] { raise(SIGKILL); });
                    (void)runOutput({kRecord}, RunEnd::Complete);
                });
                const int status = cut.finish();
                ASSERT_TRUE(WIFSIGNALED(status)) << status;
            }
            EXPECT_EQ(summary(runOutput({kRecord}, RunEnd::Complete)), "csv " + csv + ", table " + table)
                << i << (betweenTheNames ? ", killed between the names" : "");
            EXPECT_THAT(files(), ::testing::ElementsAre(csv + " new 644", table + " new 644")) << i;
        }
    }
}

TEST_F(RunOutputTest, OnFoldersThatAreNoLocalDiskAKilledRunIsClearedAndItsSplitNamed) {
    // NFS (its locks byte-range locks, no unnamed files), NFS without its lock service, and a FUSE
    // view whose locks are its own: the killed run leaves its hidden table and its marker there.
    for (const test::FileSystem rules :
         {test::FileSystem::Nfs, test::FileSystem::NfsWithoutLocks, test::FileSystem::View}) {
        const std::string what = "file system " + std::to_string(static_cast<int>(rules));
        clear();
        writeEarlier(csv, 0644);
        writeEarlier(table, 0644);
        killedJustAfterNaming(".csv", rules);
        const std::vector<std::string> left = files();
        EXPECT_EQ(std::count_if(left.begin(), left.end(),
                                [](const std::string& file) { return file.starts_with(".kavri-orders-2026"); }),
                  2)
            << what << ": the hidden table and the marker";
        const auto inChild = [&](RunEnd end) {
            return runOutputInChild({kRecord}, end, ExportFile::Creation::UnnamedWherePossible,
                                    [rules] { test::emulate(rules); });
        };
        EXPECT_EQ(inChild(RunEnd::Refused),
                  "csv -, table -, kept " + csv + ", kept " + table + ", split " + table + " < " + csv)
            << what;
        EXPECT_THAT(files(), ::testing::ElementsAre(csv + " new 644", table + " earlier 644")) << what;
        EXPECT_EQ(inChild(RunEnd::Complete), "csv " + csv + ", table " + table) << what;
        EXPECT_THAT(files(), ::testing::ElementsAre(csv + " new 644", table + " new 644")) << what;
        test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::readFile(csv));
    }
}

TEST_F(RunOutputTest, TwoPathsToOneFolderKeepEachRunsFilesAndNameAMix) {
    // One run through a view of the folder whose locks the folder's own path does not see, the
    // other through the folder itself. Each of the view's run's steps waits for the test.
    writeEarlier(csv, 0644);
    writeEarlier(table, 0644);
    test::CsvRecord second = kRecord;
    second[0] = "SECOND";
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const auto waitForTheTest = [&] {
        char byte = 0;
        (void)!read(go[0], &byte, 1);
    };
    test::ChildProcess viewRun([&] {
        test::emulate(test::FileSystem::View);
        RunOutput output(csv, kSheet);
        output.write(test::fieldsOf(kRecord));
        std::printf("made\n");
        std::fflush(stdout);
        waitForTheTest();
        output.close();
        output.waitForTurn();
        test::afterNaming([&](std::string_view name) {
            if (name != csv) return;
            std::printf("named\n");
            std::fflush(stdout);
            waitForTheTest();
        });
        std::printf("%s\n", summary(output.place(RunEnd::Complete)).c_str());
    });
    ASSERT_TRUE(viewRun.waitFor("made"));
    // The other run's start finds the view's run's hidden files, whose locks it cannot see: its
    // run is alive, and they stay.
    {
        const RunOutput starting(csv, kSheet);
        const std::vector<std::string> now = files();
        EXPECT_EQ(std::count_if(now.begin(), now.end(),
                                [](const std::string& file) { return file.starts_with(".kavri-orders-"); }),
                  2);
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    // Between the view's run's two names, the other run places its pair whole: the view's run
    // places its table over it, and says that the pair is mixed.
    ASSERT_TRUE(viewRun.waitFor("named"));
    EXPECT_EQ(summary(runOutput({second}, RunEnd::Complete)), "csv " + csv + ", table " + table);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    EXPECT_TRUE(test::endedWell(viewRun.finish()));
    EXPECT_THAT(viewRun.output, ::testing::EndsWith("csv " + csv + ", table " + table + ", mixed\n"));
    EXPECT_THAT(files(), ::testing::ElementsAre(csv + " new 644", table + " new 644"));
    close(go[0]);
    close(go[1]);
}

TEST_F(RunOutputTest, OnlyTheUsersOwnRunsHoldItsTurnAndAWaitIsSaid) {
    // Anyone who may read the folder can hold a lock on it: it holds no run up.
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    EXPECT_EQ(runOutputInChild({kRecord}, RunEnd::Complete), "csv " + csv + ", table " + table);
    close(folder);

    // A run of the user stopped (Ctrl+Z) while it places: the next one says that it waits, and
    // goes on once the first does.
    test::CsvRecord second = kRecord;
    second[0] = "SECOND";
    test::ChildProcess stopped([] {
        test::afterNaming([](std::string_view name) {
            if (!name.ends_with(".csv")) return;
            std::printf("stopping\n");
            std::fflush(stdout);
            raise(SIGSTOP);
        });
        (void)runOutput({kRecord}, RunEnd::Complete);
    });
    ASSERT_TRUE(stopped.waitFor("stopping"));
    test::ChildProcess next([&] {
        std::printf("%s\n", summary(runOutput({second}, RunEnd::Complete)).c_str());
        std::fflush(stdout);
    });
    EXPECT_TRUE(next.waitFor("waiting\n"));
    kill(stopped.pid(), SIGCONT);
    EXPECT_TRUE(test::endedWell(stopped.finish()));
    EXPECT_TRUE(test::endedWell(next.finish()));
    EXPECT_EQ(next.output, "waiting\ncsv " + csv + ", table " + table + "\n");
    EXPECT_EQ(test::readFile(csv), test::csvText({second}));
    test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::readFile(csv));
}

TEST_F(RunOutputTest, AnotherUsersMarkerIsNotBelieved) {
    if (getuid() != 0) GTEST_SKIP() << "only root can leave a file of another user here";
    writeEarlier(csv, 0644);
    writeEarlier(table, 0644);
    killedJustAfterNaming(".csv");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().find(".placing.") != std::string::npos) {
            ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
        }
    }
    EXPECT_EQ(summary(runOutput({}, RunEnd::Refused)), "csv -, table -, kept " + csv + ", kept " + table);
    EXPECT_EQ(files().size(), 3u) << "the marker stays: it is not this user's";
}

TEST_F(RunOutputTest, AFolderThatCannotBeSyncedOrAHiddenNameThatStaysIsSaid) {
    writeEarlier(csv, 0644);
    writeEarlier(table, 0644);
    const std::string notSynced = runOutputInChild({kRecord}, RunEnd::Complete, ExportFile::Creation::Hidden, [] {
        test::failingCalls([](std::string_view call, std::string_view) { return call == "fsync" ? EIO : 0; });
    });
    EXPECT_EQ(notSynced, "csv " + csv + ", table " + table + ", not synced (Input/output error)");
    // A refused run's files are discarded: their hidden names stay where the folder refuses.
    const std::string left = runOutputInChild({kRecord}, RunEnd::Refused, ExportFile::Creation::Hidden, [] {
        test::failingCalls([](std::string_view call, std::string_view name) {
            return call == "unlink" && name.find(".kavri-orders-2026-12-16-alle.") != std::string_view::npos ? EIO : 0;
        });
    });
    EXPECT_EQ(left, "csv -, table -, kept " + csv + ", kept " + table +
                        ", left (Input/output error), left (Input/output error)");
}

TEST_F(RunOutputTest, APlacingCutOffBeforeOrAfterBothFilesIsNoSplitPair) {
    // Killed at the first sync of the folder, before either file has a name; or just after the
    // table took its name, both files placed.
    const std::function<void()> killNow = [] { raise(SIGKILL); };
    for (const bool beforeAny : {true, false}) {
        clear();
        writeEarlier(csv, 0644);
        writeEarlier(table, 0644);
        test::ChildProcess cut([&] {
            if (beforeAny) {
                test::beforeFolderSync(killNow);
            } else {
                test::afterNaming([&](std::string_view name) {
                    if (name == table) killNow();
                });
            }
            (void)runOutput({kRecord}, RunEnd::Complete);
        });
        const int status = cut.finish();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        const std::string pair = beforeAny ? "earlier 644" : "new 644";
        EXPECT_EQ(summary(runOutput({}, RunEnd::Refused)), "csv -, table -, kept " + csv + ", kept " + table);
        EXPECT_THAT(files(), ::testing::ElementsAre(csv + " " + pair, table + " " + pair)) << "nothing hidden left";
    }
}

TEST_F(RunOutputTest, AFileSizeLimitCostsTheFileThatPassesItAndNoWholeFile) {
    // Few records make a CSV file smaller than its table; long repeated texts one larger.
    const std::vector<test::CsvRecord> few = {kRecord};
    test::CsvRecord longText = kRecord;
    longText[3] = std::string(2000, 'x');
    const std::vector<test::CsvRecord> many(100, longText);
    struct Sizes {
        off_t csv;
        off_t table;
    };
    const auto sizesOf = [&](const std::vector<test::CsvRecord>& records) {
        (void)runOutput(records, RunEnd::Complete);
        const Sizes sizes{static_cast<off_t>(std::filesystem::file_size(csv)),
                          static_cast<off_t>(std::filesystem::file_size(table))};
        clear();
        return sizes;
    };
    const Sizes small = sizesOf(few);
    const Sizes large = sizesOf(many);
    ASSERT_LT(small.csv, small.table);
    ASSERT_GT(large.csv, large.table);

    struct Case {
        const char* what;
        const std::vector<test::CsvRecord>& records;
        off_t limit;
        bool earlier;
        std::string outcome;
        std::vector<std::string> files;
    };
    const std::string tooLarge = " (File too large)";
    const Case cases[] = {
        {"both fit, just",
         few,
         small.table,
         false,
         "csv " + csv + ", table " + table,
         {csv + " new 644", table + " new 644"}},
        {"the table passes it", few, small.table - 1, false, "csv " + csv + ", table -" + tooLarge, {csv + " new 644"}},
        {"the table passes it, beside the day's earlier table",
         few,
         small.table - 1,
         true,
         "csv " + csv + ", table -" + tooLarge,
         {csv + " new 644", table + " earlier 644"}},
        {"the CSV file passes it, no earlier pair: kept under the day's name with its table",
         many,
         large.csv - 1,
         false,
         "csv " + csv + tooLarge + ", table " + table,
         {csv + " new 644", table + " new 644"}},
        {"the CSV file passes it, an earlier pair: both kept",
         many,
         large.csv - 1,
         true,
         "csv -" + tooLarge + ", table -, kept " + csv + ", kept " + table,
         {csv + " earlier 644", table + " earlier 644"}},
        {"both pass it",
         many,
         large.table - 1,
         false,
         "csv " + csv + tooLarge + ", table -" + tooLarge,
         {csv + " new 644"}},
    };
    for (const Case& c : cases) {
        clear();
        if (c.earlier) {
            writeEarlier(csv, 0644);
            writeEarlier(table, 0644);
        }
        const std::string printed =
            runOutputInChild(c.records, RunEnd::Complete, ExportFile::Creation::UnnamedWherePossible, [&] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{static_cast<rlim_t>(c.limit), RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        EXPECT_EQ(printed, c.outcome) << c.what;
        EXPECT_EQ(files(), c.files) << c.what;
        // A table that was put in place holds every record, also beside a CSV file that was cut.
        if (c.outcome.find(", table " + table) != std::string::npos) {
            test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::csvText(c.records));
        }
    }
}

TEST_F(RunOutputTest, AReadOnlyPairOfTheDayIsReplacedByAnOrdinaryUser) {
    writeEarlier(csv, 0444);
    writeEarlier(table, 0444);
    // As an ordinary user, whose folder it is: root's rights would hide what a user meets.
    if (getuid() == 0) {
        ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    }
    const std::string printed =
        runOutputInChild({kRecord}, RunEnd::Complete, ExportFile::Creation::UnnamedWherePossible, [] {
            if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
                _exit(1);
            }
        });
    EXPECT_EQ(printed, "csv " + csv + ", table " + table);
    EXPECT_EQ(files(), std::vector<std::string>({csv + " new 444", table + " new 444"}));
    test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::readFile(csv));
}

}  // namespace
}  // namespace kavri
