// SPDX-License-Identifier: MIT
#include "page_worker/spawner.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <span>
#include <thread>

#include "common/fd_io.h"
#include "page_worker/descriptor_passing.h"

namespace kavri {

namespace {

// The spawner's answer to the export: which worker it started, with its two descriptors attached.
struct SpawnReply {
    pid_t worker = 0;      // > 0: a worker runs, and its descriptors come along
    int startError = 0;    // errno when no worker could be started
    int endedStatus = -1;  // wait status of the worker that was replaced; -1 when there was none
};

int endWorker(pid_t& worker) {
    if (worker <= 0) return -1;
    ::kill(worker, SIGKILL);
    int status = 0;
    (void)retryOnInterrupt([&] { return ::waitpid(worker, &status, 0); });
    worker = 0;
    return status;
}

void sendReply(int control, const SpawnReply& reply, std::span<const int> descriptors = {}) {
    // Nothing to do when the export has gone: the next read of the control socket ends the spawner.
    (void)sendWithDescriptors(control, &reply, sizeof reply, descriptors);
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
        sendReply(control, reply);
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
        const ssize_t told = retryOnInterrupt([&] { return ::read(execError[0].get(), &failed, sizeof failed); });
        if (told == static_cast<ssize_t>(sizeof failed)) {
            pid_t gone = worker;
            endWorker(gone);
            reply.startError = failed;
        } else {
            reply.worker = worker;
        }
    }
    const std::array<int, 2> exportEnds{requests[1].get(), replies[0].get()};
    sendReply(control, reply, reply.worker > 0 ? std::span<const int>(exportEnds) : std::span<const int>());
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
        const ssize_t received = retryOnInterrupt([&] { return ::recv(control, &command, 1, 0); });
        SpawnReply reply;
        reply.endedStatus = endWorker(worker);
        if (received <= 0) ::_exit(0);  // the export is done
        worker = startWorker(control, reader, argv, reply);
    }
}

}  // namespace

std::error_code Spawner::start(int reader, const PageWorkerLimits& limits) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return {errno, std::generic_category()};
    UniqueFd exportEnd(ends[0]);
    UniqueFd spawnerEnd(ends[1]);
    const pid_t parent = ::getpid();
    const pid_t spawner = ::fork();
    if (spawner == 0) {
        exportEnd.close();
        runSpawner(spawnerEnd.get(), reader, parent, limits);
    }
    if (spawner < 0) return {errno, std::generic_category()};
    pid_ = spawner;
    control_ = std::move(exportEnd);
    return {};
}

std::optional<FreshWorker> Spawner::replaceWorker() {
    const char command = 'S';
    SpawnReply reply;
    std::array<UniqueFd, 2> descriptors;
    const bool asked = running() && ::send(control_.get(), &command, 1, MSG_NOSIGNAL) == 1;
    const ssize_t received =
        asked ? receiveWithDescriptors(control_.get(), &reply, sizeof reply, descriptors, kSpawnerTime) : -1;
    if (received != static_cast<ssize_t>(sizeof reply)) {
        stop();
        return std::nullopt;
    }
    FreshWorker fresh;
    if (reply.startError != 0) fresh.startError = {reply.startError, std::generic_category()};
    if (reply.endedStatus != -1) fresh.endedStatus = reply.endedStatus;
    if (reply.worker > 0 && descriptors[0].isOpen() && descriptors[1].isOpen()) {
        fresh.pid = reply.worker;
        fresh.requests = std::move(descriptors[0]);
        fresh.replies = std::move(descriptors[1]);
    }
    return fresh;
}

void Spawner::stop() {
    control_.close();
    if (pid_ <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kSpawnerTime;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, nullptr, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);  // its worker follows it: PR_SET_PDEATHSIG
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pid_ = -1;
}

}  // namespace kavri
