// SPDX-License-Identifier: MIT
// The page worker's protocol and its collector thread: the export hands a page over, the collector
// writes it to the worker and reads the reply under the worker's watch, and a worker that broke a
// limit or the protocol is replaced through the spawner.
#include "page_worker/page_worker.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

#include "common/signal_free_thread.h"
#include "common/unique_fd.h"
#include "page_worker/failure.h"
#include "page_worker/frames.h"
#include "page_worker/spawner.h"
#include "page_worker/watched_io.h"
#include "page_worker/worker_error.h"

namespace kavri {

namespace {

struct Job {
    std::uint8_t kind = 0;
    std::string page;
    std::size_t replyLimit = 0;
};

// The error number that a worker's notice gives in decimal; the worker's own code for one that
// gives none.
std::error_code errorNumberIn(const std::string& notice) {
    int number = 0;
    const auto [end, failed] = std::from_chars(notice.data(), notice.data() + notice.size(), number);
    const bool valid = failed == std::errc() && end == notice.data() + notice.size() && number > 0;
    if (!valid) return WorkerError::NoticeWithoutNumber;
    return {number, std::generic_category()};
}

// How a watched transfer that ended before its bytes had moved failed.
ReadFailure failureOf(Io io) {
    if (io == Io::Late) return ReadFailure::Late;
    if (io == Io::Stalled) return ReadFailure::Stalled;
    return ReadFailure::Closed;
}

std::chrono::milliseconds inMilliseconds(std::chrono::nanoseconds time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time);
}

}  // namespace

struct PageWorker::Impl {
    PageWorkerLimits limits;
    std::optional<WorkerStartFailure> startFailure;
    std::optional<std::error_code> filterRefused;  // what the first worker said of its filter, once
    Spawner spawner;

    // The worker, used by the collector thread only.
    UniqueFd requests;  // closed while there is none
    UniqueFd replies;
    std::optional<clockid_t> workerClock;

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
    // A fresh worker in place of the current one: what became of the one replaced, and in
    // `filterNotice` the fresh one's word on its filter.
    Replacement replaceWorker(std::optional<std::error_code>* filterNotice = nullptr);
    std::optional<Refusal> hello(std::optional<std::error_code>* filterNotice);
    // Refuses the page whose reading failed, and replaces the worker for the next page.
    WorkerReply refuse(ReadFailure failure, const Watch& watch);
};

Replacement PageWorker::Impl::replaceWorker(std::optional<std::error_code>* filterNotice) {
    requests.close();
    replies.close();
    workerClock.reset();
    std::optional<FreshWorker> fresh = spawner.replaceWorker();
    Replacement replaced;
    if (!fresh) {
        replaced.startFailure = Refusal::noSpawner();
        return replaced;
    }
    replaced.endedStatus = fresh->endedStatus;
    if (fresh->pid <= 0) {
        replaced.startFailure = Refusal::noWorker(Error(fresh->startError));
        return replaced;
    }
    for (const UniqueFd* fd : {&fresh->requests, &fresh->replies}) {
        ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
    }
    clockid_t clock{};
    if (::clock_getcpuclockid(fresh->pid, &clock) == 0) workerClock = clock;
    requests = std::move(fresh->requests);
    replies = std::move(fresh->replies);
    replaced.startFailure = hello(filterNotice);
    return replaced;
}

// The worker's first frame says how it is locked down. A worker that does not give it is left for
// the next page to replace: replacing it here could go on forever with a reader that cannot start.
std::optional<Refusal> PageWorker::Impl::hello(std::optional<std::error_code>* filterNotice) {
    Watch watch(workerClock, limits.cpuTime, limits.stallTime, wake.get());
    Io io = Io::Done;
    const std::optional<FrameHeader> header = readFrameHeader(replies.get(), watch, io);
    if (header) {
        const bool unfiltered = header->type == static_cast<std::uint8_t>(ReplyType::ReadyWithoutFilter);
        std::string notice(std::min<std::size_t>(header->length, kMaxNoticeBytes), '\0');
        if ((unfiltered || header->type == static_cast<std::uint8_t>(ReplyType::Ready)) &&
            header->length <= kMaxNoticeBytes &&
            transferWatched(replies.get(), Direction::Read, notice.data(), notice.size(), watch) == Io::Done) {
            if (unfiltered && filterNotice != nullptr) *filterNotice = errorNumberIn(notice);
            return std::nullopt;
        }
    }
    requests.close();
    replies.close();
    return Refusal::notReady();
}

WorkerReply PageWorker::Impl::refuse(ReadFailure failure, const Watch& watch) {
    // A fresh worker for the next page; the old one is killed and reaped on the way.
    const Replacement replaced = replaceWorker();
    return WorkerReply::refused(classifyFailure(failure, replaced, inMilliseconds(watch.allowed()), limits));
}

WorkerReply PageWorker::Impl::read(Job& job) {
    if (job.page.size() > kMaxPageBytes) return WorkerReply::refused(Refusal::pageTooLarge(job.page.size()));
    const auto cpuAllowed =
        limits.cpuTime + limits.cpuTimePerMiB * static_cast<std::int64_t>(job.page.size() >> 10) / 1024;
    const auto head =
        encodeRequestHead({job.kind, static_cast<std::uint32_t>(job.page.size()),
                           static_cast<std::uint32_t>(std::min<std::size_t>(job.replyLimit, UINT32_MAX))});

    // A worker that died while it waited (killed from outside, or by the kernel for memory) never
    // held the page: a fresh one gets it. A second one that dies before it holds the page refuses it.
    for (int attempt = 0;; ++attempt) {
        if (!requests.isOpen()) {
            if (const Replacement started = replaceWorker(); started.startFailure) {
                return WorkerReply::refused(*started.startFailure);
            }
        }
        Watch watch(workerClock, cpuAllowed, limits.stallTime, wake.get());
        std::array<char, kRequestHeadSize> headBytes = head;
        Io io = transferWatched(requests.get(), Direction::Write, headBytes.data(), headBytes.size(), watch);
        if (io == Io::Done)
            io = transferWatched(requests.get(), Direction::Write, job.page.data(), job.page.size(), watch);
        std::optional<FrameHeader> taken;
        if (io == Io::Done) taken = readFrameHeader(replies.get(), watch, io);
        if (io == Io::Stopping) return WorkerReply::stopped();
        if (io == Io::Closed && attempt == 0) {
            requests.close();
            replies.close();
            continue;
        }
        if (io != Io::Done) return refuse(failureOf(io), watch);
        if (taken->type != static_cast<std::uint8_t>(ReplyType::Taken) || taken->length != 0) {
            return refuse(ReadFailure::ProtocolBreach, watch);
        }
        job.page = std::string();  // the worker holds it now
        return readReply(job, watch);
    }
}

WorkerReply PageWorker::Impl::readReply(const Job& job, Watch& watch) {
    Io io = Io::Done;
    const std::optional<FrameHeader> header = readFrameHeader(replies.get(), watch, io);
    if (io == Io::Stopping) return WorkerReply::stopped();
    if (io != Io::Done) return refuse(failureOf(io), watch);
    if (header->type == static_cast<std::uint8_t>(ReplyType::TooMuchOutput) && header->length == 0) {
        return WorkerReply::refused(Refusal::tooMuchOutput(job.replyLimit));
    }
    if (header->type != static_cast<std::uint8_t>(ReplyType::Reply) || header->length > job.replyLimit) {
        return refuse(ReadFailure::ProtocolBreach, watch);
    }
    std::string payload(header->length, '\0');
    io = transferWatched(replies.get(), Direction::Read, payload.data(), payload.size(), watch);
    if (io == Io::Stopping) return WorkerReply::stopped();
    if (io != Io::Done) return refuse(failureOf(io), watch);
    return WorkerReply::read(std::move(payload));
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
        {
            const std::lock_guard guard(lock);
            done.emplace(std::move(reply));
        }
        changed.notify_all();
    }
}

void PageWorker::Impl::startCollector() {
    collector = signalFreeThread([this] { collect(); });
}

PageWorker::PageWorker(const std::string& readerProgram, PageWorkerLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    using Step = WorkerStartFailure::Step;
    const auto systemError = [] { return Error::fromErrno(); };
    impl_->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!impl_->wake.isOpen()) {
        impl_->startFailure = {Step::StartSpawner, systemError()};
        return;
    }
    const UniqueFd reader(::open(readerProgram.c_str(), O_RDONLY | O_CLOEXEC));
    if (!reader.isOpen()) {
        impl_->startFailure = {Step::OpenReader, systemError()};
        return;
    }
    if (const std::error_code error = impl_->spawner.start(reader.get(), limits)) {
        impl_->startFailure = {Step::StartSpawner, Error(error)};
        return;
    }
    // The first worker now, while nothing else runs: a reader that cannot run stops the program
    // before it asks anything of the dealer, the first page finds a worker ready, and how the
    // worker is locked down is known once.
    const Replacement first = impl_->replaceWorker(&impl_->filterRefused);
    if (first.startFailure) {
        impl_->startFailure = first.startFailure->code == Refusal::Code::NotReady
                                  ? WorkerStartFailure{Step::ReaderNotReady, {}}
                                  : WorkerStartFailure{Step::StartReader, first.startFailure->error};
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
    impl_->spawner.stop();  // it ends the worker, then itself
}

const std::optional<WorkerStartFailure>& PageWorker::startFailure() const { return impl_->startFailure; }

Error PageWorker::filterRefused() const { return impl_->filterRefused ? Error(*impl_->filterRefused) : Error(); }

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
    if (!std::exchange(d.pending, false)) return WorkerReply::stopped();
    std::unique_lock guard(d.lock);
    d.changed.wait(guard, [&] { return d.done.has_value(); });
    WorkerReply reply = std::move(*d.done);
    d.done.reset();
    return reply;
}

}  // namespace kavri
