// SPDX-License-Identifier: MIT
// The hidden files of runs: what their names say, whose run is alive, and the clean-up of what
// killed runs left.
#include "placement/hidden_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "common/unique_fd.h"
#include "placement/export_file.h"
#include "placement/run_liveness.h"
#include "support/temp_dir.h"

namespace kavri {
namespace {

// `tag` with one hex digit of its machine (at 0) or its boot (at 8) changed.
std::string otherTag(std::string tag, std::size_t at) {
    tag[at] = tag[at] == '0' ? '1' : '0';
    return tag;
}

// A child process that has ended, reaped at once or only when this goes.
class EndedChild {
public:
    explicit EndedChild(bool reaped) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        pid_ = fork();
        if (pid_ == 0) {
            const std::string own = runTag();
            (void)!write(ends[1], own.data(), own.size());
            _exit(0);
        }
        close(ends[1]);
        char buffer[64];
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        close(ends[0]);
        tag = std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | (reaped ? 0 : WNOWAIT));
        if (reaped) pid_ = -1;
    }
    ~EndedChild() {
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    EndedChild(const EndedChild&) = delete;
    EndedChild& operator=(const EndedChild&) = delete;

    std::string tag;

private:
    pid_t pid_ = -1;
};

TEST(RunLiveness, ARunIsAliveWhileItsProcessRunsOnThisMachineInThisBoot) {
    const std::string mine = runTag();
    const EndedChild reaped(true);
    const EndedChild zombie(false);
    struct Case {
        const char* what;
        std::string tag;
        Liveness liveness;
    };
    const Case cases[] = {
        {"this process", mine, Liveness::Alive},
        {"a process that ended", reaped.tag, Liveness::Dead},
        {"a process that ended and is not reaped yet", zombie.tag, Liveness::Dead},
        {"the number of this process at another start", mine.substr(0, mine.rfind('-') + 1) + "1", Liveness::Dead},
        {"a boot before this one", otherTag(mine, 8), Liveness::Dead},
        {"another machine", otherTag(mine, 0), Liveness::Unknown},
        {"no tag", "", Liveness::Unknown},
        {"something else", "0123456789abcdef-12x-3", Liveness::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(livenessOf(c.tag), c.liveness) << c.what << ": " << c.tag;
}

TEST(HiddenFiles, ANameSaysWhatItHidesAndWhoseRunItIs) {
    const std::string tag = runTag();
    struct Case {
        std::string entry;
        std::optional<std::pair<std::string, std::string>> says;
    };
    const Case cases[] = {
        {".kavri-orders-2026-12-16-alle.csv." + tag + ".Ab3xYz", {{"kavri-orders-2026-12-16-alle.csv", tag}}},
        {".kavri-orders-2026-12-16-alle.placing." + tag + ".Ab3xYz", {{"kavri-orders-2026-12-16-alle.placing", tag}}},
        // An older version's, without a tag.
        {".kavri-orders-2026-12-16-alle.xlsx.Zz9Zz9", {{"kavri-orders-2026-12-16-alle.xlsx", ""}}},
        {".kavri-orders-2026-12-16-alle.csv.Ab3x", std::nullopt},
        {".kavri-orders-2026-12-16-alle.csv.Ab-xYz", std::nullopt},
        {"kavri-orders-2026-12-16-alle.csv.Ab3xYz", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<HiddenEntry> hidden = parseHiddenName(c.entry);
        ASSERT_EQ(hidden.has_value(), c.says.has_value()) << c.entry;
        if (hidden) {
            EXPECT_EQ(hidden->hides, c.says->first) << c.entry;
            EXPECT_EQ(hidden->runTag, c.says->second) << c.entry;
        }
    }
    const HiddenName taken =
        takeHiddenName("dir/kavri-orders-2026-12-16-alle.csv", [](const std::string&) { return std::error_code(); });
    EXPECT_THAT(taken.name,
                ::testing::MatchesRegex("dir/\\.kavri-orders-2026-12-16-alle\\.csv\\." + tag + "\\.[A-Za-z0-9]{6}"));
}

TEST(HiddenFiles, ARunClearsWhatKilledRunsLeftAndNothingElse) {
    test::TempDir dir;
    test::WorkingDirectory cwd(dir.path());
    // A live run of another day, writing under its hidden name: its tag and its lock say it is alive.
    const ExportFile live("kavri-orders-2026-12-15-offen.csv", 0666, ExportFile::Creation::Hidden);
    ASSERT_TRUE(live) << live.error().words();
    const std::string mine = runTag();
    const EndedChild ended(true);
    const std::string otherMachine = otherTag(mine, 0);
    const std::vector<std::string> dead = {
        ".kavri-orders-2026-12-16-alle.csv." + ended.tag + ".Ab3xYz",
        ".kavri-orders-2026-12-16-alle.xlsx." + otherTag(mine, 8) + ".Zz9Zz9",
        ".kavri-orders-2026-12-16-alle.csv." + otherMachine + ".Qq1Qq1",  // its lock is free
        ".kavri-orders-2025-01-02-offen.csv.000000",                      // an older version's, unlocked
    };
    for (const std::string& left : dead) test::writeFile(left, "a killed run's rows");
    // Alive, whatever a lock through this path says: a file whose tag names this process and
    // that holds no lock (as where another path to the folder does not see its lock); one of
    // another machine whose lock is held there.
    const std::string unlockedButAlive = ".kavri-orders-2026-12-16-offen.csv." + mine + ".Ll1Ll1";
    const std::string lockedElsewhere = ".kavri-orders-2026-12-16-offen.xlsx." + otherMachine + ".Mm2Mm2";
    test::writeFile(unlockedButAlive, "a live run's rows");
    test::writeFile(lockedElsewhere, "a live run's rows");
    const UniqueFd lock(open(lockedElsewhere.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(lock.get(), LOCK_EX), 0);
    const std::vector<std::string> others = {".kavri-orders-2026-12-16-alle.csv.Ab3x", ".kavri-orders-notes.txt.Ab3xYz",
                                             "kavri-orders-2026-12-16-alle.csv.Ab3xYz", ".other-2026.csv.Ab3xYz",
                                             ".kavri-orders-2026-12-16-alle.csv.Ab-xYz"};
    for (const std::string& other : others) test::writeFile(other, "the dealer's own");
    std::filesystem::create_directory(".kavri-orders-folder.csv.Ab3xYz");
    std::filesystem::create_symlink(others[0], ".kavri-orders-link.csv.Ab3xYz");

    removeFilesOfDeadRuns(".");
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {live.temporaryName(), unlockedButAlive, lockedElsewhere,
                                     ".kavri-orders-folder.csv.Ab3xYz", ".kavri-orders-link.csv.Ab3xYz"});
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, expected);
}

}  // namespace
}  // namespace kavri
