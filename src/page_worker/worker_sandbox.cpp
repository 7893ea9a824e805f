// SPDX-License-Identifier: MIT
#include "page_worker/worker_sandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kavri {

namespace {

// The address space the process has now, from /proc; 0 when it cannot be read.
std::size_t addressSpaceNow() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long pages = 0;
    if (n <= 0 || std::sscanf(text, "%lu", &pages) != 1) return 0;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void closeAllButRequestsAndReplies() {
    if (::close_range(2, ~0U, 0) != 0) {
        rlimit open{};
        ::getrlimit(RLIMIT_NOFILE, &open);
        for (rlim_t fd = 2; fd < open.rlim_cur; ++fd) ::close(static_cast<int>(fd));
    }
}

void setLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0) ::_exit(1);
}

struct FilterRelease {
    void operator()(void* filter) const noexcept { seccomp_release(filter); }
};
using FilterPtr = std::unique_ptr<void, FilterRelease>;

std::error_code systemError(int negativeErrno) { return {-negativeErrno, std::generic_category()}; }

// A condition on a call's argument; libseccomp's SCMP_A* macros are C compound literals.
constexpr scmp_arg_cmp argument(unsigned index, scmp_compare compare, scmp_datum_t value, scmp_datum_t second = 0) {
    return {index, compare, value, second};
}

// Loads the allowlist; gives why it could not, or no error.
std::error_code loadFilter() {
    FilterPtr filter{seccomp_init(SCMP_ACT_KILL_PROCESS)};
    if (!filter) filter.reset(seccomp_init(SCMP_ACT_KILL));  // kernels before 4.14; one thread, the same
    // No filter context: an architecture that libseccomp does not know, or no memory.
    if (!filter) return std::make_error_code(std::errc::function_not_supported);
    // The kernel's own error rather than libseccomp's ECANCELED, for the line that names it.
    seccomp_attr_set(filter.get(), SCMP_FLTATR_API_SYSRAWRC, 1);

    const auto add = [&](uint32_t action, int call, auto... conditions) {
        return seccomp_rule_add(filter.get(), action, call, sizeof...(conditions), conditions...);
    };
    const auto noExec = argument(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0);
    const int allowed[] = {
        add(SCMP_ACT_ALLOW, SCMP_SYS(read), argument(0, SCMP_CMP_EQ, 0)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(write), argument(0, SCMP_CMP_EQ, 1)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(brk)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(mmap), noExec),
        add(SCMP_ACT_ALLOW, SCMP_SYS(mprotect), noExec),
        add(SCMP_ACT_ALLOW, SCMP_SYS(munmap)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(mremap)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(madvise)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(rt_sigreturn)),
        // Its own CPU time, and the ceiling on it that each page sets: nothing of another process.
        add(SCMP_ACT_ALLOW, SCMP_SYS(getrusage), argument(0, SCMP_CMP_EQ, RUSAGE_SELF)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), argument(0, SCMP_CMP_EQ, 0), argument(1, SCMP_CMP_EQ, RLIMIT_CPU)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(exit)),
        add(SCMP_ACT_ALLOW, SCMP_SYS(exit_group)),
    };
    for (const int result : allowed) {
        if (result != 0) return systemError(result);
    }
    // Library code that looks for a file gets a plain refusal rather than the end of the process.
    for (const int probe : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(stat), SCMP_SYS(fstat), SCMP_SYS(newfstatat)}) {
        add(SCMP_ACT_ERRNO(EACCES), probe);
    }
    if (const int result = seccomp_load(filter.get()); result != 0) return systemError(result);
    return {};
}

}  // namespace

Lockdown lockDownPageWorker(std::size_t memoryBytes) {
    const std::size_t addressSpace = addressSpaceNow();
    closeAllButRequestsAndReplies();
    setLimit(RLIMIT_CORE, 0);
    setLimit(RLIMIT_FSIZE, 0);
    setLimit(RLIMIT_NOFILE, 0);
    setLimit(RLIMIT_NPROC, 0);
    setLimit(RLIMIT_AS, static_cast<rlim_t>(addressSpace + memoryBytes));
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(1);
    return {loadFilter()};
}

}  // namespace kavri
