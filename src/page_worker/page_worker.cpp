// SPDX-License-Identifier: MIT
#include "shop/page_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "common/fd_io.h"
#include "common/unique_fd.h"
#include "shop/page_protocol.h"
#include "shop/worker_sandbox.h"

namespace kavri {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExitOutOfMemory = 3;
constexpr int kExitFailure = 4;
constexpr std::size_t kMaxNoticeBytes = 256;

// --- The worker ------------------------------------------------------------------------------

bool writeReply(ReplyType type, std::string_view payload) {
    const auto header = encodeFrameHeader(static_cast<std::uint8_t>(type), static_cast<std::uint32_t>(payload.size()));
    return writeAll(1, {header.data(), header.size()}) && writeAll(1, payload);
}

// Locks itself down, says so, then reads page after page until the export closes its input.
[[noreturn]] void serveWorker(int requests, int replies, const PageReader& reader, std::size_t memoryBytes) {
    // Running out of memory anywhere, gumbo's arena included, ends the worker with a status that says so.
    std::set_new_handler([] { ::_exit(kExitOutOfMemory); });
    const Lockdown lockdown = lockDownPageWorker(requests, replies, memoryBytes);
    const std::string_view notice = std::string_view(lockdown.filterError).substr(0, kMaxNoticeBytes);
    if (!writeReply(notice.empty() ? ReplyType::Ready : ReplyType::ReadyWithoutFilter, notice)) ::_exit(0);
    for (;;) {
        std::array<char, kFrameHeaderSize> bytes{};
        if (!readExactly(0, bytes.data(), bytes.size())) ::_exit(0);
        const FrameHeader header = decodeFrameHeader(bytes);
        const auto kind = static_cast<PageKind>(header.type);
        if (kind != PageKind::OrderList && kind != PageKind::OrderDetails) ::_exit(kExitFailure);
        std::string page(header.length, '\0');
        if (!readExactly(0, page.data(), page.size())) ::_exit(0);
        std::optional<std::vector<std::string>> cells;
        try {
            cells = reader(kind, std::move(page));
        } catch (...) {
            ::_exit(kExitFailure);
        }
        const bool written =
            cells ? writeReply(ReplyType::Cells, encodeCells(*cells)) : writeReply(ReplyType::TooMuchOutput, {});
        if (!written) ::_exit(0);
    }
}

// --- The spawner -----------------------------------------------------------------------------
//
// The export asks with one byte for a fresh worker. The spawner kills and reaps the worker it had,
// forks a new one and sends back a SpawnReply with the new worker's two descriptors. Only the
// spawner signals and reaps workers, so no process id is ever used after it was freed.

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

[[noreturn]] void runSpawner(int control, pid_t parent, const PageReader& reader, std::size_t memoryBytes) {
    // A process group of its own: Ctrl+C in the terminal is for the export, which ends the workers itself.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    if (control > 0) ::close_range(0, static_cast<unsigned>(control) - 1, 0);
    ::close_range(static_cast<unsigned>(control) + 1, ~0U, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    const pid_t self = ::getpid();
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

        int requests[2];
        int replies[2];
        if (::pipe2(requests, O_CLOEXEC) != 0) {
            reply.startError = errno;
            sendReply(control, reply, nullptr);
            continue;
        }
        if (::pipe2(replies, O_CLOEXEC) != 0) {
            reply.startError = errno;
            ::close(requests[0]);
            ::close(requests[1]);
            sendReply(control, reply, nullptr);
            continue;
        }
        worker = ::fork();
        if (worker == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != self) ::_exit(0);
            serveWorker(requests[0], replies[1], reader, memoryBytes);
        }
        ::close(requests[0]);
        ::close(replies[1]);
        const std::array<int, 2> exportEnds{requests[1], replies[0]};
        if (worker < 0) {
            reply.startError = errno;
            worker = 0;
            sendReply(control, reply, nullptr);
        } else {
            reply.worker = worker;
            sendReply(control, reply, &exportEnds);
        }
        ::close(exportEnds[0]);
        ::close(exportEnds[1]);
    }
}

// --- The export's side -----------------------------------------------------------------------

enum class Io { Done, Closed, Late };

Io waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Io::Late;
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (ready > 0) return Io::Done;  // readable, writable, or closed: the next call tells
        if (ready < 0 && errno != EINTR) return Io::Closed;
    }
}

Io readBefore(int fd, char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return Io::Closed;
        } else if (errno == EAGAIN) {
            if (const Io waited = waitFor(fd, POLLIN, deadline); waited != Io::Done) return waited;
        }
    }
    return Io::Done;
}

// A write to a worker that has died raises SIGPIPE, which would end the export: it is held back
// while writing, and taken away again if the write raised it.
class SigpipeHeldBack {
public:
    SigpipeHeldBack() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~SigpipeHeldBack() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool wasPending_ = false;
};

Io writeBefore(int fd, std::string_view data, Clock::time_point deadline) {
    const SigpipeHeldBack held;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return Io::Closed;
        } else if (errno == EAGAIN) {
            if (const Io waited = waitFor(fd, POLLOUT, deadline); waited != Io::Done) return waited;
        }
    }
    return Io::Done;
}

std::string errorText(int error) { return std::strerror(error); }

// "2,5 s", with the German decimal comma whatever the locale.
std::string seconds(std::chrono::milliseconds time) {
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

}  // namespace

struct PageWorker::Impl {
    PageWorkerLimits limits;
    pid_t spawner = -1;
    UniqueFd control;
    std::string spawnerError;  // why there is no spawner
    UniqueFd requests;         // the current worker's descriptors; closed while there is none
    UniqueFd replies;
    LineSink lines;
    bool toldAboutFilter = false;

    // The page handed over last.
    bool pending = false;
    PageKind kind = PageKind::OrderList;
    std::size_t pageBytes = 0;
    std::chrono::milliseconds allowed{0};
    Clock::time_point deadline;
    std::string refusal;  // set when the page was refused before its reply

    enum class Failure { Late, Closed, Malformed };

    std::string replaceWorker(int& endedStatus);
    std::string refuse(Failure failure);
};

std::string PageWorker::Impl::replaceWorker(int& endedStatus) {
    requests.close();
    replies.close();
    if (!control.isOpen()) return "kein Leseprozess (" + spawnerError + ")";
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
    if (::send(control.get(), &command, 1, MSG_NOSIGNAL) == 1) {
        do {
            received = ::recvmsg(control.get(), &message, MSG_CMSG_CLOEXEC);
        } while (received < 0 && errno == EINTR);
    }
    std::array<UniqueFd, 2> descriptors;
    if (received > 0) {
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
    }
    if (received != static_cast<ssize_t>(sizeof reply)) {
        control.close();
        spawnerError = "Startprozess beendet";
        return "kein Leseprozess (" + spawnerError + ")";
    }
    endedStatus = reply.endedStatus;
    if (reply.worker <= 0) return "Leseprozess lässt sich nicht starten (" + errorText(reply.startError) + ")";
    if (!descriptors[0].isOpen() || !descriptors[1].isOpen()) return "Leseprozess ohne Verbindung";
    for (const UniqueFd& fd : descriptors) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);

    // The worker's first frame says how it is locked down.
    std::array<char, kFrameHeaderSize> bytes{};
    std::string notice(kMaxNoticeBytes, '\0');
    const auto helloDeadline = Clock::now() + limits.baseTime;
    if (readBefore(descriptors[1].get(), bytes.data(), bytes.size(), helloDeadline) != Io::Done) {
        return "Leseprozess meldet sich nicht";
    }
    const FrameHeader hello = decodeFrameHeader(bytes);
    const bool unfiltered = hello.type == static_cast<std::uint8_t>(ReplyType::ReadyWithoutFilter);
    if ((!unfiltered && hello.type != static_cast<std::uint8_t>(ReplyType::Ready)) || hello.length > kMaxNoticeBytes ||
        readBefore(descriptors[1].get(), notice.data(), hello.length, helloDeadline) != Io::Done) {
        return "Leseprozess meldet sich nicht";
    }
    if (unfiltered && !toldAboutFilter) {
        notice.resize(hello.length);
        lines("Hinweis: Der Kernel lehnt den Systemaufruf-Filter für das Lesen der Seiten ab (" + notice +
              "); die übrigen Grenzen gelten.");
        toldAboutFilter = true;
    }
    requests = std::move(descriptors[0]);
    replies = std::move(descriptors[1]);
    return {};
}

std::string PageWorker::Impl::refuse(Failure failure) {
    int endedStatus = -1;
    // A fresh worker for the next page; the old one is killed and reaped on the way.
    const std::string startError = replaceWorker(endedStatus);
    switch (failure) {
        case Failure::Late: return "Lesen dauerte zu lange (mehr als " + seconds(allowed) + ")";
        case Failure::Malformed: return "Seite nicht lesbar: ungültige Antwort des Leseprozesses";
        case Failure::Closed: break;
    }
    if (endedStatus != -1 && WIFEXITED(endedStatus) && WEXITSTATUS(endedStatus) == kExitOutOfMemory) {
        return "Seite zu groß: Lesen braucht mehr als " + std::to_string(limits.memoryBytes >> 20) + " MiB Speicher";
    }
    if (endedStatus != -1 && WIFSIGNALED(endedStatus)) {
        return "Seite nicht lesbar: Leseprozess abgestürzt (Signal " + std::to_string(WTERMSIG(endedStatus)) + ")";
    }
    if (endedStatus != -1 && WIFEXITED(endedStatus)) {
        return "Seite nicht lesbar: Leseprozess beendet (Status " + std::to_string(WEXITSTATUS(endedStatus)) + ")";
    }
    return "Seite nicht lesbar: " + (startError.empty() ? std::string("Leseprozess beendet") : startError);
}

PageWorker::PageWorker(PageReader reader, PageWorkerLimits limits, LineSink lines) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->lines = std::move(lines);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        impl_->spawnerError = errorText(errno);
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t spawner = ::fork();
    if (spawner == 0) {
        ::close(ends[0]);
        runSpawner(ends[1], parent, reader, limits.memoryBytes);
    }
    const int forkError = errno;
    ::close(ends[1]);
    if (spawner < 0) {
        ::close(ends[0]);
        impl_->spawnerError = errorText(forkError);
        return;
    }
    impl_->spawner = spawner;
    impl_->control = UniqueFd(ends[0]);
}

PageWorker::~PageWorker() {
    impl_->requests.close();
    impl_->replies.close();
    impl_->control.close();  // the spawner ends the worker, then itself
    if (impl_->spawner > 0) {
        while (::waitpid(impl_->spawner, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void PageWorker::send(PageKind kind, const std::string& page) {
    Impl& d = *impl_;
    d.pending = true;
    d.kind = kind;
    d.pageBytes = page.size();
    d.refusal.clear();
    if (!d.requests.isOpen()) {
        int endedStatus = -1;
        if (const std::string error = d.replaceWorker(endedStatus); !error.empty()) {
            d.refusal = "Seite nicht gelesen: " + error;
            return;
        }
    }
    d.allowed = d.limits.baseTime + std::chrono::milliseconds(d.limits.timePerMiB.count() *
                                                              static_cast<std::int64_t>(page.size() >> 10) / 1024);
    d.deadline = Clock::now() + d.allowed;
    if (page.size() > std::numeric_limits<std::uint32_t>::max()) {
        d.refusal = "Seite zu groß (" + std::to_string(page.size()) + " Bytes)";
        return;
    }
    const auto header = encodeFrameHeader(static_cast<std::uint8_t>(kind), static_cast<std::uint32_t>(page.size()));
    Io written = writeBefore(d.requests.get(), {header.data(), header.size()}, d.deadline);
    if (written == Io::Done) written = writeBefore(d.requests.get(), page, d.deadline);
    if (written != Io::Done) d.refusal = d.refuse(written == Io::Late ? Impl::Failure::Late : Impl::Failure::Closed);
}

PageReading PageWorker::receive() {
    Impl& d = *impl_;
    if (!std::exchange(d.pending, false)) return {};
    if (!d.refusal.empty()) return {{}, std::exchange(d.refusal, {})};
    const auto fail = [&](Io io) {
        return PageReading{{}, d.refuse(io == Io::Late ? Impl::Failure::Late : Impl::Failure::Closed)};
    };
    std::array<char, kFrameHeaderSize> bytes{};
    if (const Io io = readBefore(d.replies.get(), bytes.data(), bytes.size(), d.deadline); io != Io::Done)
        return fail(io);
    const FrameHeader header = decodeFrameHeader(bytes);
    if (header.type == static_cast<std::uint8_t>(ReplyType::TooMuchOutput) && header.length == 0) {
        return {{}, pageOutputRefusal(d.pageBytes)};
    }
    if (header.type != static_cast<std::uint8_t>(ReplyType::Cells) || header.length > pageOutputLimit(d.pageBytes)) {
        return {{}, d.refuse(Impl::Failure::Malformed)};
    }
    std::string payload(header.length, '\0');
    if (const Io io = readBefore(d.replies.get(), payload.data(), payload.size(), d.deadline); io != Io::Done) {
        return fail(io);
    }
    std::optional<std::vector<std::string>> cells = decodeCells(payload, cellsPerRow(d.kind));
    if (!cells) return {{}, d.refuse(Impl::Failure::Malformed)};
    return {std::move(*cells), {}};
}

}  // namespace kavri
