// SPDX-License-Identifier: MIT
#include "page_worker/page_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "common/unique_fd.h"
#include "page_worker/frames.h"
#include "page_worker/worker_exit.h"

namespace kavri {

namespace {

using SteadyClock = std::chrono::steady_clock;

// --- The spawner -----------------------------------------------------------------------------
//
// The export asks with one byte for a fresh worker. The spawner kills and reaps the worker it had,
// starts a new one from the reader program and sends back a SpawnReply with the new worker's two
// descriptors. Only the spawner signals and reaps workers, so no process id is ever used after it
// was freed.

struct SpawnReply {
    pid_t worker = 0;      // > 0: a worker runs, and its descriptors come along
    int startError = 0;    // errno when no worker could be started
    int endedStatus = -1;  // wait status of the worker that was replaced; -1 when there was none
};

int endWorker(pid_t& worker) {
    if (worker <= 0) return -1;
    ::kill(worker, SIGKILL);
    int status = 0;
    while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
    }
    worker = 0;
    return status;
}

void sendReply(int control, const SpawnReply& reply, const std::array<int, 2>* descriptors) {
    iovec data{const_cast<SpawnReply*>(&reply), sizeof reply};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char attached[CMSG_SPACE(sizeof(int) * 2)] = {};
    if (descriptors != nullptr) {
        message.msg_control = attached;
        message.msg_controllen = sizeof attached;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * 2);
        std::memcpy(CMSG_DATA(header), descriptors->data(), sizeof(int) * 2);
    }
    // Nothing to do when the export has gone: the next read of the control socket ends the spawner.
    [[maybe_unused]] const ssize_t sent = ::sendmsg(control, &message, MSG_NOSIGNAL);
}

// Closes every descriptor but `keep` and `alsoKeep`.
void closeAllBut(int keep, int alsoKeep) {
    const auto [low, high] = std::minmax(keep, alsoKeep);
    if (low > 0) ::close_range(0, static_cast<unsigned>(low) - 1, 0);
    if (high > low + 1) ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
    ::close_range(static_cast<unsigned>(high) + 1, ~0U, 0);
}

// In the child that becomes a worker: the requests as descriptor 0, the replies as 1, nothing
// else, no signal held back or ignored, and the reader program with no environment at all. Why the
// exec failed goes back through `execError`, which the exec closes when it succeeds.
[[noreturn]] void becomeWorker(pid_t spawner, int reader, int requests, int replies, int execError,
                               char* const argv[]) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // kept across the exec
    if (::getppid() != spawner) ::_exit(0);
    // Out of the way of 0 and 1 first, so that neither overwrites the other.
    const int in = ::fcntl(requests, F_DUPFD_CLOEXEC, 3);
    const int out = ::fcntl(replies, F_DUPFD_CLOEXEC, 3);
    const int error = ::fcntl(execError, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0 || error < 0 || ::dup2(in, 0) != 0 || ::dup2(out, 1) != 1) ::_exit(127);
    if (::close_range(2, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 2; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    static char* const noEnvironment[] = {nullptr};
    ::fexecve(reader, argv, noEnvironment);
    const int failed = errno;
    [[maybe_unused]] const ssize_t told = ::write(error, &failed, sizeof failed);
    ::_exit(127);
}

// Starts a worker from the reader and answers the export with it: its process id and the export's
// ends of its two pipes, or why there is none. Gives the worker's process id, or 0.
pid_t startWorker(int control, int reader, char* const argv[], SpawnReply reply) {
    UniqueFd requests[2];
    UniqueFd replies[2];
    UniqueFd execError[2];
    const auto pipe = [](UniqueFd(&ends)[2]) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        ends[0] = UniqueFd(fds[0]);
        ends[1] = UniqueFd(fds[1]);
        return true;
    };
    if (!pipe(requests) || !pipe(replies) || !pipe(execError)) {
        reply.startError = errno;
        sendReply(control, reply, nullptr);
        return 0;
    }
    const pid_t spawner = ::getpid();
    const pid_t worker = ::fork();
    if (worker == 0) {
        becomeWorker(spawner, reader, requests[0].get(), replies[1].get(), execError[1].get(), argv);
    }
    reply.startError = worker < 0 ? errno : 0;
    requests[0].close();
    replies[1].close();
    execError[1].close();
    if (worker > 0) {
        int failed = 0;
        ssize_t told = 0;
        do {
            told = ::read(execError[0].get(), &failed, sizeof failed);
        } while (told < 0 && errno == EINTR);
        if (told == static_cast<ssize_t>(sizeof failed)) {
            pid_t gone = worker;
            endWorker(gone);
            reply.startError = failed;
        } else {
            reply.worker = worker;
        }
    }
    const std::array<int, 2> exportEnds{requests[1].get(), replies[0].get()};
    sendReply(control, reply, reply.worker > 0 ? &exportEnds : nullptr);
    return reply.worker;
}

[[noreturn]] void runSpawner(int control, int reader, pid_t parent, const PageWorkerLimits& limits) {
    // A process group of its own: Ctrl+C in the terminal is for the export, which ends the workers itself.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    closeAllBut(control, reader);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    std::string programName = "kavri-page-reader";
    std::string memory = std::to_string(limits.memoryBytes);
    std::string cpu = std::to_string(limits.cpuTime.count());
    std::string cpuPerMiB = std::to_string(limits.cpuTimePerMiB.count());
    char* const argv[] = {programName.data(), memory.data(), cpu.data(), cpuPerMiB.data(), nullptr};
    pid_t worker = 0;
    for (;;) {
        char command = 0;
        ssize_t received = 0;
        do {
            received = ::recv(control, &command, 1, 0);
        } while (received < 0 && errno == EINTR);
        SpawnReply reply;
        reply.endedStatus = endWorker(worker);
        if (received <= 0) ::_exit(0);  // the export is done
        worker = startWorker(control, reader, argv, reply);
    }
}

// --- Waiting for the worker ------------------------------------------------------------------

enum class Io { Done, Closed, Late, Stalled, Stopping };

// Watches a worker while the export waits for it: the CPU time it has used since the watch began,
// against what it is allowed, and the wall-clock backstop for a worker that makes no progress.
class Watch {
public:
    Watch(std::optional<clockid_t> cpuClock, std::chrono::nanoseconds cpuAllowed, std::chrono::nanoseconds stallTime,
          int wake)
        : cpuClock_(cpuClock), cpuAllowed_(cpuAllowed), stallTime_(stallTime), wake_(wake) {
        cpuStart_ = cpuNow();
        lastCpu_ = cpuStart_;
    }

    // Waits until `fd` is ready for `events`, or closed.
    Io until(int fd, short events) {
        for (;;) {
            const auto now = SteadyClock::now();
            const std::chrono::nanoseconds cpu = cpuNow();
            if (cpu != lastCpu_) {
                lastCpu_ = cpu;
                lastProgress_ = now;
            }
            const auto cpuLeft = cpuAllowed_ - (cpu - cpuStart_);
            if (cpuLeft.count() < 0) return Io::Late;
            const auto stallLeft = stallTime_ - (now - lastProgress_);
            if (stallLeft.count() < 0) return Io::Stalled;
            // CPU time never runs faster than the wall clock, so waiting what is left of it misses nothing.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(cpuLeft, stallLeft)) +
                              std::chrono::milliseconds(1);
            std::array<pollfd, 2> watched{pollfd{fd, events, 0}, pollfd{wake_, POLLIN, 0}};
            const int ready =
                ::poll(watched.data(), watched.size(), static_cast<int>(std::min<std::int64_t>(wait.count(), 60'000)));
            if (ready < 0 && errno != EINTR) return Io::Closed;
            if (watched[1].revents != 0) return Io::Stopping;
            if (watched[0].revents != 0) return Io::Done;  // ready, or closed: the next call tells
        }
    }
    void moved() { lastProgress_ = SteadyClock::now(); }
    [[nodiscard]] std::chrono::nanoseconds allowed() const { return cpuAllowed_; }

private:
    // The worker's CPU time; without a clock of the worker, the wall clock, which never runs slower.
    // A clock that stops answering (the worker has just died) counts as no time used.
    std::chrono::nanoseconds cpuNow() const {
        if (!cpuClock_) return SteadyClock::now().time_since_epoch();
        timespec time{};
        if (::clock_gettime(*cpuClock_, &time) != 0) return lastCpu_;
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    }

    std::optional<clockid_t> cpuClock_;
    std::chrono::nanoseconds cpuAllowed_;
    std::chrono::nanoseconds stallTime_;
    int wake_;
    std::chrono::nanoseconds cpuStart_{};
    std::chrono::nanoseconds lastCpu_{};
    SteadyClock::time_point lastProgress_ = SteadyClock::now();
};

Io readWatched(int fd, char* data, std::size_t size, Watch& watch) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            watch.moved();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return Io::Closed;
        } else if (errno == EAGAIN) {
            if (const Io waited = watch.until(fd, POLLIN); waited != Io::Done) return waited;
        }
    }
    return Io::Done;
}

// The collector thread blocks every signal, so a worker that is gone gives EPIPE here, never SIGPIPE.
Io writeWatched(int fd, std::string_view data, Watch& watch) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            watch.moved();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return Io::Closed;
        } else if (errno == EAGAIN) {
            if (const Io waited = watch.until(fd, POLLOUT); waited != Io::Done) return waited;
        }
    }
    return Io::Done;
}

std::optional<FrameHeader> readFrameHeader(int fd, Watch& watch, Io& io) {
    std::array<char, kFrameHeaderSize> bytes{};
    io = readWatched(fd, bytes.data(), bytes.size(), watch);
    if (io != Io::Done) return std::nullopt;
    return decodeFrameHeader(bytes);
}

// How long the spawner may take to replace a worker, and to end when the export goes: it only kills,
// reaps, forks and executes.
constexpr std::chrono::seconds kSpawnerTime{10};

// Asks the spawner for a fresh worker: its answer, with the descriptors that came along; nothing
// when the spawner is gone or does not answer in time.
std::optional<SpawnReply> askSpawner(int control, std::array<UniqueFd, 2>& descriptors) {
    const char command = 'S';
    SpawnReply reply;
    alignas(cmsghdr) char attached[CMSG_SPACE(sizeof(int) * 2)] = {};
    iovec data{&reply, sizeof reply};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = attached;
    message.msg_controllen = sizeof attached;
    ssize_t received = -1;
    if (::send(control, &command, 1, MSG_NOSIGNAL) == 1) {
        const auto deadline = SteadyClock::now() + kSpawnerTime;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            pollfd answer{control, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&answer, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            received = ::recvmsg(control, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
            if (received >= 0 || (errno != EINTR && errno != EAGAIN)) break;
        }
    }
    if (received <= 0) return std::nullopt;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (i < descriptors.size())
                descriptors[i] = UniqueFd(fd);
            else
                ::close(fd);
        }
    }
    if (received != static_cast<ssize_t>(sizeof reply)) return std::nullopt;
    return reply;
}

struct Job {
    std::uint8_t kind = 0;
    std::string page;
    std::size_t replyLimit = 0;
};

}  // namespace

struct PageWorker::Impl {
    PageWorkerLimits limits;
    std::string startError;
    pid_t spawner = -1;
    UniqueFd control;

    // The worker, used by the collector thread only.
    UniqueFd requests;  // closed while there is none
    UniqueFd replies;
    std::optional<clockid_t> workerClock;
    std::optional<std::string> filterRefused;
    bool toldFilterRefused = false;

    // Between the caller and the collector.
    std::thread collector;
    std::mutex lock;
    std::condition_variable changed;
    std::optional<Job> queued;
    std::optional<WorkerReply> done;
    bool stopping = false;
    bool pending = false;  // a page was sent and its reply not yet received
    UniqueFd wake;         // an eventfd that a stop makes readable, to end the collector's waits

    void startCollector();
    void collect();
    WorkerReply read(Job& job);
    WorkerReply readReply(const Job& job, Watch& watch);
    // A fresh worker in place of the current one; what became of the one replaced.
    struct Replaced {
        int endedStatus = -1;  // its wait status; -1 when there was none
        std::optional<Refusal> failure;
    };
    Replaced replaceWorker();
    std::optional<Refusal> hello();
    Refusal refuse(Io io, const Watch& watch);
};

PageWorker::Impl::Replaced PageWorker::Impl::replaceWorker() {
    requests.close();
    replies.close();
    workerClock.reset();
    if (!control.isOpen()) return {-1, Refusal{Refusal::Code::NoWorker, 0}};
    std::array<UniqueFd, 2> descriptors;
    const std::optional<SpawnReply> reply = askSpawner(control.get(), descriptors);
    if (!reply) {
        control.close();  // the spawner has gone
        return {-1, Refusal{Refusal::Code::NoWorker, 0}};
    }
    Replaced replaced{reply->endedStatus, std::nullopt};
    if (reply->worker <= 0 || !descriptors[0].isOpen() || !descriptors[1].isOpen()) {
        replaced.failure = Refusal{Refusal::Code::NoWorker, static_cast<std::uint64_t>(reply->startError)};
        return replaced;
    }
    for (const UniqueFd& fd : descriptors) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
    clockid_t clock{};
    if (::clock_getcpuclockid(reply->worker, &clock) == 0) workerClock = clock;
    requests = std::move(descriptors[0]);
    replies = std::move(descriptors[1]);
    replaced.failure = hello();
    return replaced;
}

// The worker's first frame says how it is locked down. A worker that does not give it is left for
// the next page to replace: replacing it here could go on forever with a reader that cannot start.
std::optional<Refusal> PageWorker::Impl::hello() {
    Watch watch(workerClock, limits.cpuTime, limits.stallTime, wake.get());
    Io io = Io::Done;
    const std::optional<FrameHeader> header = readFrameHeader(replies.get(), watch, io);
    if (header) {
        const bool unfiltered = header->type == static_cast<std::uint8_t>(ReplyType::ReadyWithoutFilter);
        std::string notice(std::min<std::size_t>(header->length, kMaxNoticeBytes), '\0');
        if ((unfiltered || header->type == static_cast<std::uint8_t>(ReplyType::Ready)) &&
            header->length <= kMaxNoticeBytes &&
            readWatched(replies.get(), notice.data(), notice.size(), watch) == Io::Done) {
            if (unfiltered && !filterRefused) filterRefused = std::move(notice);
            return std::nullopt;
        }
    }
    requests.close();
    replies.close();
    return Refusal{Refusal::Code::NotReady, 0};
}

Refusal PageWorker::Impl::refuse(Io io, const Watch& watch) {
    // A fresh worker for the next page; the old one is killed and reaped on the way.
    const Replaced replaced = replaceWorker();
    switch (io) {
        case Io::Late: {
            const auto allowed = std::chrono::duration_cast<std::chrono::milliseconds>(watch.allowed());
            return {Refusal::Code::TooMuchTime, static_cast<std::uint64_t>(allowed.count())};
        }
        case Io::Stalled: return {Refusal::Code::Stalled, static_cast<std::uint64_t>(limits.stallTime.count())};
        case Io::Done: return {Refusal::Code::BadReply, 0};  // read in full, but not what the protocol allows
        case Io::Closed:
        case Io::Stopping: break;
    }
    const int status = replaced.endedStatus;
    if (status == -1) return replaced.failure.value_or(Refusal{Refusal::Code::NoWorker, 0});
    if (WIFEXITED(status) && WEXITSTATUS(status) == kWorkerExitOutOfMemory) {
        return {Refusal::Code::TooMuchMemory, limits.memoryBytes};
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        // The kernel's own ceiling, which holds while the export itself is stopped.
        const auto allowed = std::chrono::duration_cast<std::chrono::milliseconds>(watch.allowed());
        return {Refusal::Code::TooMuchTime, static_cast<std::uint64_t>(allowed.count())};
    }
    if (WIFSIGNALED(status)) return {Refusal::Code::Crashed, static_cast<std::uint64_t>(WTERMSIG(status))};
    return {Refusal::Code::Ended, static_cast<std::uint64_t>(WIFEXITED(status) ? WEXITSTATUS(status) : 0)};
}

WorkerReply PageWorker::Impl::read(Job& job) {
    if (job.page.size() > kMaxPageBytes) return {{}, Refusal{Refusal::Code::PageTooLarge, job.page.size()}, {}};
    const auto cpuAllowed =
        limits.cpuTime + limits.cpuTimePerMiB * static_cast<std::int64_t>(job.page.size() >> 10) / 1024;
    const auto head =
        encodeRequestHead({job.kind, static_cast<std::uint32_t>(job.page.size()),
                           static_cast<std::uint32_t>(std::min<std::size_t>(job.replyLimit, UINT32_MAX))});

    // A worker that died while it waited (killed from outside, or by the kernel for memory) never
    // held the page: a fresh one gets it. A second one that dies before it holds the page refuses it.
    for (int attempt = 0;; ++attempt) {
        if (!requests.isOpen()) {
            if (const Replaced started = replaceWorker(); started.failure) return {{}, started.failure, {}};
        }
        Watch watch(workerClock, cpuAllowed, limits.stallTime, wake.get());
        Io io = writeWatched(requests.get(), {head.data(), head.size()}, watch);
        if (io == Io::Done) io = writeWatched(requests.get(), job.page, watch);
        std::optional<FrameHeader> taken;
        if (io == Io::Done) taken = readFrameHeader(replies.get(), watch, io);
        if (io == Io::Stopping) return {};
        if (io == Io::Closed && attempt == 0) {
            requests.close();
            replies.close();
            continue;
        }
        if (io != Io::Done) return {{}, refuse(io, watch), {}};
        if (taken->type != static_cast<std::uint8_t>(ReplyType::Taken) || taken->length != 0) {
            return {{}, refuse(Io::Done, watch), {}};
        }
        job.page = std::string();  // the worker holds it now
        return readReply(job, watch);
    }
}

WorkerReply PageWorker::Impl::readReply(const Job& job, Watch& watch) {
    Io io = Io::Done;
    const std::optional<FrameHeader> header = readFrameHeader(replies.get(), watch, io);
    if (io == Io::Stopping) return {};
    if (io != Io::Done) return {{}, refuse(io, watch), {}};
    if (header->type == static_cast<std::uint8_t>(ReplyType::TooMuchOutput) && header->length == 0) {
        return {{}, Refusal{Refusal::Code::TooMuchOutput, job.replyLimit}, {}};
    }
    if (header->type != static_cast<std::uint8_t>(ReplyType::Reply) || header->length > job.replyLimit) {
        return {{}, refuse(Io::Done, watch), {}};
    }
    WorkerReply reply;
    reply.payload.resize(header->length);
    io = readWatched(replies.get(), reply.payload.data(), reply.payload.size(), watch);
    if (io == Io::Stopping) return {};
    if (io != Io::Done) return {{}, refuse(io, watch), {}};
    return reply;
}

void PageWorker::Impl::collect() {
    for (;;) {
        Job taken;
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [this] { return stopping || queued.has_value(); });
            if (stopping) return;
            taken = std::move(*queued);
            queued.reset();
        }
        WorkerReply reply = read(taken);
        if (filterRefused && !toldFilterRefused) {
            reply.filterRefused = filterRefused;
            toldFilterRefused = true;
        }
        {
            const std::lock_guard guard(lock);
            done = std::move(reply);
        }
        changed.notify_all();
    }
}

void PageWorker::Impl::startCollector() {
    // Every signal goes to the caller's thread, never to the collector.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    collector = std::thread([this] { collect(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

PageWorker::PageWorker(const std::string& readerProgram, PageWorkerLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const UniqueFd reader(::open(readerProgram.c_str(), O_RDONLY | O_CLOEXEC));
    if (!reader.isOpen()) {
        impl_->startError = "open " + readerProgram + ": " + std::strerror(errno);
        return;
    }
    int ends[2];
    if (!impl_->wake.isOpen() || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        impl_->startError = std::strerror(errno);
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t spawner = ::fork();
    if (spawner == 0) {
        ::close(ends[0]);
        runSpawner(ends[1], reader.get(), parent, limits);
    }
    const int forkError = errno;
    ::close(ends[1]);
    if (spawner < 0) {
        ::close(ends[0]);
        impl_->startError = std::strerror(forkError);
        return;
    }
    impl_->spawner = spawner;
    impl_->control = UniqueFd(ends[0]);
    // The first worker now, while nothing else runs: a reader that cannot run stops the program
    // before it asks anything of the dealer, and the first page finds a worker ready.
    if (const Impl::Replaced first = impl_->replaceWorker(); first.failure) {
        impl_->startError =
            first.failure->code == Refusal::Code::NotReady
                ? readerProgram + " did not say that it was ready"
                : "cannot start " + readerProgram + ": " +
                      (first.failure->value == 0 ? std::string("the spawner has gone")
                                                 : std::strerror(static_cast<int>(first.failure->value)));
    }
}

PageWorker::~PageWorker() {
    if (impl_->collector.joinable()) {
        {
            const std::lock_guard guard(impl_->lock);
            impl_->stopping = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(impl_->wake.get(), &one, sizeof one);
        impl_->changed.notify_all();
        impl_->collector.join();
    }
    impl_->requests.close();
    impl_->replies.close();
    impl_->control.close();  // the spawner ends the worker, then itself
    if (impl_->spawner > 0) {
        const auto deadline = SteadyClock::now() + kSpawnerTime;
        pid_t ended = 0;
        while ((ended = ::waitpid(impl_->spawner, nullptr, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
            if (SteadyClock::now() >= deadline) {
                ::kill(impl_->spawner, SIGKILL);  // its worker follows it: PR_SET_PDEATHSIG
                ::waitpid(impl_->spawner, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

const std::string& PageWorker::startError() const { return impl_->startError; }

void PageWorker::send(std::uint8_t kind, std::string page, std::size_t replyLimit) {
    Impl& d = *impl_;
    if (d.pending) (void)receive();
    if (!d.collector.joinable()) d.startCollector();
    {
        const std::lock_guard guard(d.lock);
        d.queued = Job{kind, std::move(page), replyLimit};
        d.done.reset();
    }
    d.pending = true;
    d.changed.notify_all();
}

WorkerReply PageWorker::receive() {
    Impl& d = *impl_;
    if (!std::exchange(d.pending, false)) return {};
    std::unique_lock guard(d.lock);
    d.changed.wait(guard, [&] { return d.done.has_value(); });
    WorkerReply reply = std::move(*d.done);
    d.done.reset();
    return reply;
}

}  // namespace kavri
