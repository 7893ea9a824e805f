// SPDX-License-Identifier: MIT
#include "common/unique_fd.h"

#include <unistd.h>

namespace kavri {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, moving an object onto itself would close the descriptor it holds.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::close() {
    // release() sets the member to -1 first, so a repeated close() does nothing.
    if (fd_ >= 0) ::close(release());
}

}  // namespace kavri
