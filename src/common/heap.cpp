// SPDX-License-Identifier: MIT
#include "common/heap.h"

#include <malloc.h>

namespace kavri {

void keepHeapSlack() {
    // This also fixes the size from which a block is mapped on its own at glibc's default,
    // 128 KiB, which a large page's block would otherwise raise for good.
    mallopt(M_TOP_PAD, static_cast<int>(kHeapSlack));
}

}  // namespace kavri
