// SPDX-License-Identifier: MIT
#include "page_worker/page_worker.h"

#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "page_worker/failure.h"
#include "page_worker/worker_exit.h"
#include "pages/page_reading.h"
#include "support/child_process.h"
#include "support/proc_reading.h"
#include "support/temp_dir.h"
#include "testshop/order_history.h"
#include "testshop/shop_pages.h"

namespace kavri {
namespace {

using test::childrenOf;
using test::openDescriptors;
using test::processLimit;
using test::procFile;
using test::stateAndUserTicks;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Code = Refusal::Code;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
// Whether this binary is built with AddressSanitizer, whose allocator and shadow memory change how
// a worker runs out of memory. The tests with memory limits loosen or skip their expectations by
// it.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The worker takes the page kind as a raw byte, so the enum values are cast once here.
constexpr auto kList = static_cast<std::uint8_t>(PageKind::OrderList);
constexpr auto kDetails = static_cast<std::uint8_t>(PageKind::OrderDetails);
// 1 MiB, the output limit for pages whose size is not what a test is about. The refusal for too
// much output carries this number back.
constexpr std::size_t kLimit = 1 << 20;

// The cells probe the row reading: the spaces around A-1 are trimmed, the third cell is left out
// of listRows, and the second row has no date cell, so its date comes out empty.
const std::string kListPage =
    "<table id=\"order_tracking_info\"><tr><th>Nr</th></tr><tr><td> A-1 </td><td>05.01.25</td><td>x</td></tr>"
    "<tr><td>A-2</td></tr></table>";

// The worker's process: the only child of the only child of this process.
pid_t workerPid() {
    // Both levels must have exactly one child. With none or several the answer is -1, so callers
    // can tell a missing worker from a real pid.
    const auto spawners = childrenOf(getpid());
    if (spawners.size() != 1) return -1;
    const auto workers = childrenOf(spawners[0].pid);
    return workers.size() == 1 ? workers[0].pid : -1;
}

// Polls every 5 ms and gives up after 30 s. It returns the same way in both cases, so the
// assertions after it have to show whether the condition came about.
template <typename Done>
void waitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Flattens the rows into two strings per row, nr and then date, so that one ElementsAre can
// compare a whole reply: two rows give four entries.
std::vector<std::string> listRows(const std::string& payload) {
    std::vector<std::string> fields;
    EncodedRows<ListRow>::check(payload).value().forEach([&](const ListRow& row) {
        fields.emplace_back(row.nr);
        fields.emplace_back(row.date);
    });
    return fields;
}

// Shows that the worker still serves an ordinary page after whatever the test did to it. The
// context names that step when the expectation fails.
void expectListPageRead(PageWorker& worker, const std::string& context) {
    const WorkerReply reply = worker.read(kList, kListPage, kLimit);
    EXPECT_EQ(reply.refusal(), std::nullopt) << context;
    EXPECT_THAT(listRows(reply.payload()), ElementsAre("A-1", "05.01.25", "A-2", "")) << context;
}

TEST(PageWorker, ReadsPagesAsTheReaderDoesInProcess) {
    PageWorker worker(KAVRI_PAGE_READER);
    EXPECT_EQ(worker.startFailure(), std::nullopt);
    EXPECT_FALSE(worker.filterRefused());
    const std::string detail = test::orderDetailPage(test::makeOrderHistory({{2026, 3, 2}, 1}).front());
    for (const auto& [kind, page] :
         {std::pair{PageKind::OrderList, kListPage}, std::pair{PageKind::OrderDetails, detail}}) {
        const WorkerReply reply = worker.read(static_cast<std::uint8_t>(kind), page, kLimit);
        EXPECT_EQ(reply.refusal(), std::nullopt);
        // The payload must equal, byte for byte, what readPage returns for the same page and limit
        // in this process, so the trip through the worker may change nothing.
        EXPECT_EQ(reply.payload(), readPage(kind, page, kLimit).value());
    }
    expectListPageRead(worker, "again");
}

TEST(WorkerFailure, IsClassifiedFromHowReadingEndedAndHowTheWorkerEnded) {
    // The time allowance and the stall limit differ, 1500 ms and 900 ms, so an expected refusal
    // shows which of the two it was built from.
    const PageWorkerLimits limits{1500ms, 0ms, 64u << 20, 900ms};
    // A wait status holds the exit code in its second byte and the signal in its low bits:
    // exited(1) is 256, killedBy(SIGKILL) is 9.
    const auto exited = [](int code) { return code << 8; };  // wait statuses
    const auto killedBy = [](int signal) { return signal; };
    struct Case {
        const char* what;
        ReadFailure failure;
        Replacement replacement;
        Refusal refusal;
    };
    // How the reading ended comes first: a late page stays a matter of time although its worker
    // died of SIGKILL. After a plain close, the worker's status decides. Without a status, the
    // refusal from the attempt at a replacement is passed on, and if that is missing too, the
    // spawner itself is taken to be gone.
    const Case cases[] = {
        {"late, whatever its end", ReadFailure::Late, {killedBy(SIGKILL), {}}, Refusal::tooMuchTime(1500ms)},
        {"stalled", ReadFailure::Stalled, {killedBy(SIGKILL), {}}, Refusal::stalled(900ms)},
        {"a breach of the protocol", ReadFailure::ProtocolBreach, {exited(0), {}}, Refusal::badReply()},
        {"out of memory", ReadFailure::Closed, {exited(kWorkerExitOutOfMemory), {}}, Refusal::tooMuchMemory(64u << 20)},
        {"the kernel's CPU ceiling", ReadFailure::Closed, {killedBy(SIGXCPU), {}}, Refusal::tooMuchTime(1500ms)},
        {"a crash", ReadFailure::Closed, {killedBy(SIGSEGV), {}}, Refusal::crashed(SIGSEGV)},
        {"an exit", ReadFailure::Closed, {exited(kWorkerExitFailure), {}}, Refusal::ended(kWorkerExitFailure)},
        {"an exit with 0", ReadFailure::Closed, {exited(0), {}}, Refusal::ended(0)},
        {"no status, no fresh worker",
         ReadFailure::Closed,
         {std::nullopt, Refusal::noWorker(Error::fromNumber(EACCES))},
         Refusal::noWorker(Error::fromNumber(EACCES))},
        {"no status, a fresh one not ready",
         ReadFailure::Closed,
         {std::nullopt, Refusal::notReady()},
         Refusal::notReady()},
        {"no status, nothing said", ReadFailure::Closed, {std::nullopt, std::nullopt}, Refusal::noSpawner()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyFailure(c.failure, c.replacement, 1500ms, limits), c.refusal) << c.what;
}

TEST(PageWorker, AReaderThatCannotBeOpenedIsNamedAndEveryPageRefused) {
    PageWorker worker("/nonexistent/kavri-page-reader");
    EXPECT_EQ(worker.startFailure(),
              (WorkerStartFailure{WorkerStartFailure::Step::OpenReader, Error::fromNumber(ENOENT)}));
    // The object stays usable after a failed start: reading gives a refusal instead of throwing or
    // waiting.
    EXPECT_EQ(worker.read(kList, kListPage, kLimit).refusal(), (Refusal::noSpawner()));
}

TEST(PageWorker, AReaderThatCannotRunOrSaysNothingIsKnownAtOnce) {
    test::TempDir dir;
    const auto reader = dir.path() / "kavri-page-reader";
    std::filesystem::copy_file(KAVRI_TEST_READER, reader);
    // The copy can be opened but not executed, so the failure moves from opening the reader to
    // starting it, with EACCES in place of ENOENT. This holds for root too, as Linux wants at
    // least one execute bit.
    std::filesystem::permissions(reader, std::filesystem::perms::owner_read);
    const PageWorker notExecutable(reader.string());
    EXPECT_EQ(notExecutable.startFailure(),
              (WorkerStartFailure{WorkerStartFailure::Step::StartReader, Error::fromNumber(EACCES)}));

    // This program starts well and exits without announcing that it is ready. No system call
    // failed, so the expected error is empty.
    const PageWorker silent("/bin/true");
    EXPECT_EQ(silent.startFailure(), (WorkerStartFailure{WorkerStartFailure::Step::ReaderNotReady, {}}));
}

TEST(PageWorker, ARefusedPageCostsOnlyItselfAndLeavesNothingBehind) {
    struct Case {
        const char* page;
        std::optional<Refusal> refusal;  // nothing: any end of a worker that died (AddressSanitizer's)
    };
    // The strings are marker pages that the test reader acts on. "lying length" announces
    // 0x7fffffff bytes and exits, "wrong type" sends a second Ready and stays alive, and both must
    // count as bad replies, not as an end or a stall. "wait" blocks in read and uses no CPU time,
    // so the 500 ms stall limit has to catch it, not the 1000 ms allowance.
    const Case cases[] = {
        {"hang", Refusal::tooMuchTime(1000ms)},
        {"crash", Refusal::crashed(SIGILL)},
        // AddressSanitizer reports the failed allocation itself and dies on the way.
        {"memory", kAddressSanitizer ? std::nullopt : std::optional(Refusal::tooMuchMemory(32u << 20))},
        {"lying length", Refusal::badReply()},
        {"wrong type", Refusal::badReply()},
        {"too much", Refusal::tooMuchOutput(kLimit)},
        {"wait", Refusal::stalled(500ms)},
    };
    // Counted before the worker exists and compared after the inner block has destroyed it, so a
    // descriptor left over from one of the replaced workers would show.
    const std::size_t descriptorsBefore = openDescriptors();
    {
        PageWorker worker(KAVRI_TEST_READER, {std::chrono::milliseconds(1000), std::chrono::milliseconds(0), 32u << 20,
                                              std::chrono::milliseconds(500)});
        for (const Case& c : cases) {
            const std::optional<Refusal> refusal = worker.read(kList, c.page, kLimit).refusal();
            ASSERT_TRUE(refusal.has_value()) << c.page;
            if (c.refusal) {
                EXPECT_EQ(*refusal, *c.refusal) << c.page;
            } else {
                // The exact end depends on how far AddressSanitizer gets with its own report, so a
                // crash, an exit and the memory refusal all pass.
                EXPECT_THAT(refusal->code, ::testing::AnyOf(Code::Crashed, Code::Ended, Code::TooMuchMemory)) << c.page;
            }
            // The good page goes first, because its answer proves that a replacement is up before
            // the processes are counted below.
            expectListPageRead(worker, c.page);

            // Exactly one worker, running; the ones before it are reaped.
            const auto spawners = childrenOf(getpid());
            ASSERT_EQ(spawners.size(), 1u);
            const auto workers = childrenOf(spawners[0].pid);
            ASSERT_EQ(workers.size(), 1u) << c.page;
            EXPECT_NE(workers[0].state, 'Z') << c.page;
        }
    }
    // Destroying the PageWorker must also end and reap the spawner, the direct child of this
    // process.
    EXPECT_TRUE(childrenOf(getpid()).empty());
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST(PageWorker, CountsTheWorkersOwnTimeNotTheWait) {
    const PageWorkerLimits limits{std::chrono::milliseconds(300), std::chrono::milliseconds(0), 512u << 20,
                                  std::chrono::milliseconds(200)};
    PageWorker worker(KAVRI_TEST_READER, limits);

    // A reply many times a pipe buffer, while the caller is busy (with a slow shop) for longer than
    // the page's whole allowance: the reply is collected meanwhile, and nothing is refused.
    constexpr std::size_t kBigReply = 4 << 20;
    // The echo page answers with as many bytes as the limit it is sent with, so the limit here
    // sets the size of the reply, 4 MiB.
    worker.send(kList, "echo", kBigReply);
    // 900 ms is three times the CPU allowance and more than four times the stall limit. Counting
    // wall-clock time, or taking an uncollected reply for a stall, would refuse this page.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    const WorkerReply echoed = worker.receive();
    EXPECT_EQ(echoed.refusal(), std::nullopt);
    EXPECT_EQ(echoed.payload(), std::string(kBigReply, 'e'));

    // Work that takes far longer than the backstop is progress: the backstop is for a worker that
    // neither works nor answers.
    PageWorker patient(KAVRI_TEST_READER, {std::chrono::seconds(20), std::chrono::milliseconds(0), 512u << 20,
                                           std::chrono::milliseconds(100)});
    // The busy page runs 400 million loop turns without a system call, so the CPU time it uses is
    // the one sign of progress before its empty reply.
    EXPECT_EQ(patient.read(kList, "busy", kLimit).refusal(), std::nullopt);

    // What the limits stop.
    EXPECT_EQ(worker.read(kList, "hang", kLimit).refusal(), (Refusal::tooMuchTime(300ms)));
    EXPECT_EQ(worker.read(kList, "wait", kLimit).refusal(), (Refusal::stalled(200ms)));
}

TEST(PageWorker, AWorkerThatDiesIdleCostsNoPageOneThatDiesReadingCostsItsOwn) {
    // With 30 s of allowance, the time limit cannot end the hanging page below before the test's
    // own SIGKILL does.
    PageWorker worker(KAVRI_TEST_READER, {std::chrono::seconds(30)});
    expectListPageRead(worker, "first");

    // Killed while it waits for the next page, as the kernel's OOM killer would.
    const pid_t idle = workerPid();
    // kill with -1 would signal every process that this one may signal, so the test stops here
    // unless it has a real pid.
    ASSERT_GT(idle, 0);
    kill(idle, SIGKILL);
    // The signal takes effect at some later moment. Waiting for the zombie state makes sure that
    // the worker died idle, and not with the next page already in its hands.
    waitUntil([&] { return stateAndUserTicks(idle).first == 'Z'; });
    expectListPageRead(worker, "after the idle worker was killed");
    EXPECT_NE(workerPid(), idle);

    // Killed while it reads a page: that page, and only that one, is refused.
    worker.send(kList, "hang", kLimit);
    pid_t reading = -1;
    // Ten ticks of user time, 0.1 s at the usual 100 a second, show that the worker is inside the
    // page's loop. The pid is fetched anew on each poll, and the last one is the one killed.
    waitUntil([&] { return (reading = workerPid()) > 0 && stateAndUserTicks(reading).second >= 10; });
    kill(reading, SIGKILL);
    // The signal is reported as it was: a kill from outside counts as a crash of this page, not as
    // too much time.
    EXPECT_EQ(worker.receive().refusal(), (Refusal::crashed(SIGKILL)));
    expectListPageRead(worker, "after the reading worker was killed");
}

TEST(PageWorker, AStoppedExportLeavesNoPageBurningTheMachine) {
    // Ctrl+Z stops the export and its watch, but not the worker: the kernel holds the page to its
    // CPU time then, at most two seconds past what the watch allows.
    test::ChildProcess exporter([] {
        // This body runs in a process of its own, so that the SIGSTOP below stops the export but
        // not the test that watches it.
        PageWorker worker(KAVRI_TEST_READER,
                          {std::chrono::milliseconds(500), std::chrono::milliseconds(0), 512u << 20});
        worker.send(kList, "hang", kLimit);
        // The page must be burning CPU time before the stop. Ten ticks, usually 0.1 s, are well
        // under the 500 ms allowance, so the watch has not ended it yet.
        waitUntil([] { return workerPid() > 0 && stateAndUserTicks(workerPid()).second >= 10; });
        raise(SIGSTOP);
        // Reached after SIGCONT, when the kernel has already ended the worker. The refusal must
        // still name the allowance of 500 ms, not the signal.
        const std::optional<Refusal> refusal = worker.receive().refusal();
        // The verdict travels as text, because an expectation that fails in the child would not
        // count in the parent.
        std::printf("%s", refusal && *refusal == Refusal::tooMuchTime(500ms) ? "too much time" : "something else");
    });
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child as well. Without it, the call would wait
    // for an end that a stopped process cannot reach.
    ASSERT_EQ(waitpid(exporter.pid(), &status, WUNTRACED), exporter.pid());
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    // The walk starts at the exporter because the tree is one level deeper here: workerPid, which
    // starts at this process, would return the spawner.
    const auto spawners = childrenOf(exporter.pid());
    ASSERT_EQ(spawners.size(), 1u);
    const auto workers = childrenOf(spawners[0].pid);
    ASSERT_EQ(workers.size(), 1u);
    waitUntil([&] { return stateAndUserTicks(workers[0].pid).first == 'Z'; });
    const auto [state, ticks] = stateAndUserTicks(workers[0].pid);
    EXPECT_EQ(state, 'Z') << "the worker still runs while the export is stopped";
    // The 500 ms allowance and at most two seconds more make 2.5 s, rounded up to three seconds of
    // ticks: 300 at 100 a second.
    EXPECT_LE(ticks, 3 * sysconf(_SC_CLK_TCK));

    // The exporter has to run again before finish can see it end.
    kill(exporter.pid(), SIGCONT);
    EXPECT_TRUE(test::endedWell(exporter.finish()));
    EXPECT_EQ(exporter.output, "too much time");
}

TEST(PageWorker, RefusesRealPagesThatCostTooMuchAndReadsLargeHonestOnes) {
    // Appends whole pieces until the size is reached, so the result may run over by part of a
    // piece. The five bytes of "<td>1" repeated to 50 give ten cells.
    const auto repeat = [](const std::string& piece, std::size_t bytes) {
        std::string out;
        while (out.size() < bytes) out += piece;
        return out;
    };
    test::HistoryOptions fiveThousand;
    fiveThousand.newest = {2026, 3, 2};
    fiveThousand.orders = 1;
    // Equal bounds give the one order exactly 5000 articles, the row count expected below.
    fiveThousand.minArticles = fiveThousand.maxArticles = 5000;
    const std::string largeHonestPage =
        test::withShopChrome(test::orderDetailPage(test::makeOrderHistory(fiveThousand).front()));
    // Each position table's rows are those of every table nested in it as well.
    const std::string rowsThatMultiply =
        repeat("<table id=\"order_tracking_pos_1\"><tbody><tr>" + repeat("<td>1", 50), 100'000);
    struct Case {
        const char* name;
        std::string page;
        std::optional<Refusal> refusal;  // nothing: read
        std::size_t rows;
        // Tight for the pages that should be refused. The pages that should be read override it
        // with the standard limit.
        std::size_t memoryBytes = 64u << 20;
    };
    const std::string nesting = repeat("<div>", 2'000'000);
    // One row of ten cells: the first holds the NUL bytes, and 9 * 5 bytes add nine more.
    const std::string nulCell =
        "<table id=\"order_tracking_pos_1\"><tr><td>" + std::string(10'000'000, '\0') + repeat("<td>1", 9 * 5);
    // The nesting page has 2,000,000 bytes, or 1953 whole KiB, so its allowance is 2000 + 500 *
    // 1953 / 1024 = 2953 ms. The multiplying page is 1064 nested tables of 94 bytes each: the
    // outermost yields 1064 rows, the next 1063, in all 566,580 rows from about 100 KB. The page
    // for the memory limit holds 250,000 rows of two cells.
    const Case cases[] = {
        // The allowance grows with the page: 2 s, and 0.5 s for each MiB.
        {"nesting that takes the tree builder minutes", nesting,
         Refusal::tooMuchTime(std::chrono::milliseconds(2000 + 500 * (nesting.size() >> 10) / 1024)), 0},
        {"rows that multiply", rowsThatMultiply,
         Refusal::tooMuchOutput(pageOutputLimit(PageKind::OrderDetails, rowsThatMultiply.size())), 0},
        {"cells beyond the memory limit", "<table>" + repeat("<tr><td>1</td><td>2,50</td></tr>", 8'000'000),
         Refusal::tooMuchMemory(64u << 20), 0},
        {"a detail page of 5000 positions, within the standard limits", largeHonestPage, std::nullopt, 5000,
         PageWorkerLimits{}.memoryBytes},
        // Each NUL is a parse error; recording them took the reader past its time and memory.
        {"a cell of 10 MB of NUL bytes", nulCell, std::nullopt, 1, PageWorkerLimits{}.memoryBytes},
    };
    for (const Case& c : cases) {
        // The limits are given at construction and the memory limit differs between cases, so each
        // case gets its own worker.
        PageWorker worker(KAVRI_PAGE_READER, {std::chrono::seconds(2), std::chrono::milliseconds(500), c.memoryBytes});
        const WorkerReply reply = worker.read(kDetails, c.page, pageOutputLimit(PageKind::OrderDetails, c.page.size()));
        if (!c.refusal) {
            EXPECT_EQ(reply.refusal(), std::nullopt) << c.name;
            EXPECT_EQ(EncodedRows<ArticleRow>::check(reply.payload()).value().size(), c.rows) << c.name;
        } else if (c.refusal->code == Code::TooMuchMemory && kAddressSanitizer) {
            // AddressSanitizer's shadow takes the address space that the limit counts: its worker may
            // read the page or die, but never hangs or answers nonsense.
            if (reply.refusal()) {
                EXPECT_THAT(reply.refusal()->code, ::testing::AnyOf(Code::Crashed, Code::Ended)) << c.name;
            }
        } else {
            EXPECT_EQ(reply.refusal(), c.refusal) << c.name;
        }
        expectListPageRead(worker, c.name);
    }
}

TEST(PageWorker, IsAFreshProgramLockedDownBeforeItReadsAPage) {
    PageWorker worker(KAVRI_TEST_READER);
    // The filter answers an open with an error and lets the reader go on, so this worker lives to
    // be inspected below.
    EXPECT_EQ(worker.read(kList, "open", kLimit).payload(), "Permission denied");
    EXPECT_EQ(worker.read(kList, "environment", kLimit).payload(), "empty");

    const pid_t pid = workerPid();
    ASSERT_GT(pid, 0);
    // The link names the program that was executed. A mere fork of the test would show the test's
    // own binary.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe"), KAVRI_TEST_READER);
    // The reader's own answer is checked from outside: this is the environment that the kernel
    // recorded when the program started.
    EXPECT_EQ(procFile(pid, "environ"), "");
    EXPECT_THAT(procFile(pid, "status"), HasSubstr("NoNewPrivs:\t1\n"));
    // Mode 2 means that a filter is loaded. NoNewPrivs is what lets a process without privileges
    // load one.
    EXPECT_THAT(procFile(pid, "status"), HasSubstr("Seccomp:\t2\n"));
    std::vector<std::string> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        descriptors.push_back(entry.path().filename());
    }
    // Directory entries come in no fixed order, so they are sorted before the comparison.
    std::sort(descriptors.begin(), descriptors.end());
    // Pages come in on 0 and replies go out on 1. There is no standard error and nothing inherited
    // from the test.
    EXPECT_THAT(descriptors, ElementsAre("0", "1"));
    const std::string limits = procFile(pid, "limits");
    EXPECT_THAT(limits, HasSubstr("Max core file size        0                    0"));
    // Both columns, soft and hard, are zero. Descriptors already open keep working under such a
    // limit, but no new one can be made.
    EXPECT_THAT(limits, HasSubstr("Max open files            0                    0"));

    // This comes last because the filter kills the worker here, and the checks above need it
    // alive.
    EXPECT_EQ(worker.read(kList, "socket", kLimit).refusal(), (Refusal::crashed(SIGSYS)));
}

TEST(PageWorker, NothingInTheReaderCanLiftTheKernelsCeilingOnItsTime) {
    PageWorker worker(KAVRI_TEST_READER);
    // The ceiling is set for the page: the reader may only come a second closer to it.
    EXPECT_EQ(worker.read(kList, "raise cpu limit", kLimit).payload(), "Operation not permitted, soft up to hard");
    const pid_t pid = workerPid();
    ASSERT_GT(pid, 0);
    // Read from outside the worker, so the values are the kernel's and not the reader's word.
    const auto [soft, hard] = processLimit(pid, "Max cpu time");
    EXPECT_NE(hard, "unlimited");
    EXPECT_EQ(soft, hard);  // lifted to it by the page above, and no further

    // A page whose time does not fit under what is left of a worker's ceiling goes to a fresh one.
    const std::string large = kListPage + std::string(8u << 20, ' ');  // 6 s of time, more than the 4 s left
    const WorkerReply reply = worker.read(kList, large, kLimit);
    EXPECT_EQ(reply.refusal(), std::nullopt);
    EXPECT_THAT(listRows(reply.payload()), ElementsAre("A-1", "05.01.25", "A-2", ""));
    // The old worker had not failed. It was replaced because too little was left under its
    // ceiling.
    EXPECT_NE(workerPid(), pid);
    expectListPageRead(worker, "after the large page");
}

TEST(PageWorker, AnIdleWorkerHoldsLittleAfterALargePage) {
    test::HistoryOptions fiveThousand;
    fiveThousand.newest = {2026, 3, 2};
    fiveThousand.orders = 1;
    fiveThousand.minArticles = fiveThousand.maxArticles = 5000;
    const std::string page = test::withShopChrome(test::orderDetailPage(test::makeOrderHistory(fiveThousand).front()));
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's allocator, not glibc's, holds the heap there";
    PageWorker worker(KAVRI_PAGE_READER);
    const WorkerReply reply = worker.read(kDetails, page, pageOutputLimit(PageKind::OrderDetails, page.size()));
    ASSERT_EQ(reply.refusal(), std::nullopt);
    const pid_t pid = workerPid();
    ASSERT_GT(pid, 0);
    // Reads a line such as "VmRSS:   1234 kB": atol skips the white space after the colon and
    // stops at the unit. A missing field gives -1.
    const auto kiB = [&](const std::string& field) {
        const std::string status = procFile(pid, "status");
        const std::size_t at = status.find(field + ":");
        return at == std::string::npos ? -1L : std::atol(status.c_str() + at + field.size() + 1);
    };
    // VmHWM is the peak and VmRSS the present size. The peak is checked first, because a page that
    // took little memory would make the small remainder below prove nothing.
    EXPECT_GT(kiB("VmHWM"), 64L << 10) << "the page should have taken the worker past 64 MiB";
    EXPECT_LT(kiB("VmRSS"), 48L << 10) << "what the idle worker still holds, of " << kiB("VmHWM") << " KiB";
}

TEST(PageWorker, WhereTheKernelRefusesTheFilterItSaysSoOnceAndReadsOn) {
    // A loaded filter cannot be taken off again and passes through fork and exec. The child
    // process keeps it away from the other tests, and the worker started there inherits it.
    test::ChildProcess child([] {
        // A kernel without seccomp, as far as the worker can tell.
        scmp_filter_ctx noSeccomp = seccomp_init(SCMP_ACT_ALLOW);
        seccomp_rule_add(noSeccomp, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(seccomp), 0);
        // A filter can also be loaded through prctl, so that way is closed too. The rule compares
        // the first argument, so other uses of prctl still work.
        seccomp_rule_add(noSeccomp, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP));
        // Without this filter the kernel would accept the worker's own, and the output below would
        // be about something else.
        if (seccomp_load(noSeccomp) != 0) _exit(2);
        PageWorker worker(KAVRI_TEST_READER);
        const Error refused = worker.filterRefused();
        std::printf("%s\n", refused ? refused.code().message().c_str() : "-");
        // The crash in the middle forces a fresh worker, which meets the same refusal of its
        // filter. The two opens after it show that the replacement reads on as the first worker
        // did.
        for (const char* page : {"open", "crash", "open", "open"}) {
            const WorkerReply reply = worker.read(kList, page, kLimit);
            std::printf("%s\n", reply.refusal() ? "refused" : reply.payload().c_str());
        }
    });
    EXPECT_TRUE(test::endedWell(child.finish()));
    const std::string told = child.output;
    // Without the filter, the worker still may not open anything: it has no descriptors to spare.
    EXPECT_EQ(told, "Invalid argument\nToo many open files\nrefused\nToo many open files\nToo many open files\n");
}

}  // namespace
}  // namespace kavri
