// SPDX-License-Identifier: MIT
// A run's two files as one pair: where the table goes with its CSV file, with which permission
// bits, and what a file-size limit or an ordinary user's rights do to the pair.
#include "export/run_output.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "support/csv_record.h"
#include "support/error_printing.h"
#include "support/read_workbook.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

constexpr std::string_view kSheet = "Alle bestellte Artikel";
const test::CsvRecord kRecord = {"A-1", "12.03.25", "10-200", "Rad", "rot",  "M",    "2",
                                 "1",   "1",        "1",      "0",   "9,90", "19,80"};

class RunOutputTest : public ::testing::Test {
protected:
    RunOutputTest() : previousUmask_(umask(022)) {}
    ~RunOutputTest() override { umask(previousUmask_); }

    // Writes the header and `records` as a run does, and puts the pair in place.
    static RunOutcome runOutput(const std::vector<test::CsvRecord>& records, bool loggedIn, bool complete) {
        RunOutput output(csv, kSheet);
        EXPECT_TRUE(output) << output.creationError();
        output.write(kCsvHeader);
        for (const test::CsvRecord& record : records) output.write(test::fieldsOf(record));
        output.close();
        return output.place(loggedIn, complete);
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

TEST_F(RunOutputTest, TheTableGoesWhereItsCsvFileGoesWithItsBits) {
    // The day's CSV file was made private (0600) by the dealer, its table 0640.
    struct Case {
        const char* what;
        bool earlierCsv;
        bool earlierTable;
        bool loggedIn;
        bool complete;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"nothing earlier, complete", false, false, true, true, {csv + " new 644", table + " new 644"}},
        {"nothing earlier, refused", false, false, false, false, {csv + " new 644", table + " new 644"}},
        {"nothing earlier, incomplete", false, false, true, false, {csv + " new 644", table + " new 644"}},
        {"the CSV file alone, refused", true, false, false, false, {csv + " earlier 600"}},
        {"the CSV file alone, incomplete",
         true,
         false,
         true,
         false,
         {csvBeside + " new 600", tableBeside + " new 600", csv + " earlier 600"}},
        {"the CSV file alone, complete", true, false, true, true, {csv + " new 600", table + " new 600"}},
        {"both, refused", true, true, false, false, {csv + " earlier 600", table + " earlier 640"}},
        {"both, incomplete",
         true,
         true,
         true,
         false,
         {csvBeside + " new 600", tableBeside + " new 640", csv + " earlier 600", table + " earlier 640"}},
        {"both, complete", true, true, true, true, {csv + " new 600", table + " new 640"}},
        {"the table alone, incomplete", false, true, true, false, {csv + " new 644", table + " new 640"}},
    };
    for (const Case& c : cases) {
        clear();
        if (c.earlierCsv) writeEarlier(csv, 0600);
        if (c.earlierTable) writeEarlier(table, 0640);
        const RunOutcome outcome = runOutput({kRecord}, c.loggedIn, c.complete);
        EXPECT_EQ(files(), c.files) << c.what;
        EXPECT_FALSE(outcome.tableError) << c.what;
        if (!outcome.tablePlacedAs.empty()) {
            EXPECT_EQ(outcome.tablePlacedAs, workbookFileName(outcome.csvPlacedAs)) << c.what;
            test::expectWorkbookHoldsTheCsv(test::readWorkbook(outcome.tablePlacedAs),
                                            test::readFile(outcome.csvPlacedAs));
        }
    }
}

// Runs `body` in a child process of its own and gives what it printed.
std::string inChild(const std::function<void()>& body) {
    int output[2];
    if (pipe(output) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    close(output[1]);
    std::string printed;
    char buffer[512];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) printed += "the child failed";
    return printed;
}

// "csv <name or -> (<write error>), table <name or -> (<error>), earlier <table>"
std::string summary(const RunOutcome& outcome) {
    const auto nameOrNone = [](const std::string& name) { return name.empty() ? std::string("-") : name; };
    return "csv " + nameOrNone(outcome.csvPlacedAs) +
           (outcome.csvWriteError ? " (" + outcome.csvWriteError.code().message() + ")" : "") + ", table " +
           nameOrNone(outcome.tablePlacedAs) +
           (outcome.tableError ? " (" + outcome.tableError.code().message() + ")" : "") +
           (outcome.earlierTable.empty() ? "" : ", earlier " + outcome.earlierTable);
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
        (void)runOutput(records, true, true);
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
         "csv " + csv + ", table -" + tooLarge + ", earlier " + table,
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
         "csv -" + tooLarge + ", table -",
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
        const std::string printed = inChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(c.limit), RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::printf("%s", summary(runOutput(c.records, true, true)).c_str());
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
    const std::string printed = inChild([&] {
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return;
        std::printf("%s", summary(runOutput({kRecord}, true, true)).c_str());
    });
    EXPECT_EQ(printed, "csv " + csv + ", table " + table);
    EXPECT_EQ(files(), std::vector<std::string>({csv + " new 444", table + " new 444"}));
    test::expectWorkbookHoldsTheCsv(test::readWorkbook(table), test::readFile(csv));
}

}  // namespace
}  // namespace kavri
