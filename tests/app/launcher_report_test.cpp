// SPDX-License-Identifier: MIT
// The descriptor on which the menu's launcher learns which table a run placed: taken only where it
// is the launcher's, a file without a name open for writing only.
#include "app/launcher_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kavri {
namespace {

TEST(LauncherReport, IsTakenOnlyWhereTheDescriptorIsTheLaunchersFile) {
    test::TempDir dir;
    const std::string named = (dir.path() / "report").string();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const UniqueFd readEnd(pipeEnds[0]);
    const UniqueFd writeEnd(pipeEnds[1]);
    struct Case {
        const char* what;
        int flags;  // how the file is opened; -1: the descriptor is closed
        bool unnamed;
        bool taken;
    };
    const Case cases[] = {
        {"the launcher's: unnamed, for writing only", O_WRONLY, true, true},
        {"a file with a name", O_WRONLY, false, false},
        {"open for reading too", O_RDWR, true, false},
        {"open for reading only", O_RDONLY, true, false},
        {"closed", -1, false, false},
    };
    for (const Case& c : cases) {
        UniqueFd fd;
        if (c.flags != -1) {
            fd = UniqueFd(::open(named.c_str(), c.flags | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_TRUE(fd.isOpen());
            if (c.unnamed) {
                ASSERT_EQ(::unlink(named.c_str()), 0);
            }
        }
        // At a descriptor number no test uses, as the launcher hands it at 3.
        constexpr int kAt = 200;
        if (fd.isOpen()) {
            ASSERT_EQ(::dup2(fd.get(), kAt), kAt);
        }
        UniqueFd report = takeLauncherReport(kAt);
        EXPECT_EQ(report.isOpen(), c.taken) << c.what;
        if (report.isOpen()) {
            EXPECT_EQ(::fcntl(kAt, F_GETFD), FD_CLOEXEC) << "a child process would inherit it";
            reportPlacedTable(report, "kavri-orders-2026-12-31-alle.xlsx");
            // As the launcher reads it back, through a descriptor of its own.
            EXPECT_EQ(test::readFile("/proc/self/fd/" + std::to_string(kAt)), "kavri-orders-2026-12-31-alle.xlsx\n");
        } else {
            ::close(kAt);
        }
        ::unlink(named.c_str());
    }
    // A pipe is no file.
    ASSERT_EQ(::dup2(writeEnd.get(), 200), 200);
    EXPECT_FALSE(takeLauncherReport(200).isOpen());
    ::close(200);
}

}  // namespace
}  // namespace kavri
