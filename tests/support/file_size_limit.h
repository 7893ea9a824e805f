// SPDX-License-Identifier: MIT
// A limit on the size of the files this process writes, so that a write fails part-way as on a
// full disk: the write gives EFBIG, and SIGXFSZ, which would end the process, is ignored meanwhile.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace kavri::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        lift();
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Room again, as after space was freed.
    void lift() { setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace kavri::test
