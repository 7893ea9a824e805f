// SPDX-License-Identifier: MIT
// How the allocator keeps the memory a process frees.
#pragma once

#include <cstddef>

namespace kavri {

// The free memory that the top of the heap keeps instead of giving it back to the kernel.
inline constexpr std::size_t kHeapSlack = std::size_t{1} << 20;

// Has the allocator keep kHeapSlack at the top of its heap. An export frees and takes again about
// the same memory for every page (the body, its rows, the records, the table's rows), and glibc's
// trimming gave it back to the kernel each time, to fault it in again a page of 4 KiB at a time for
// the next: 5 to 20 times the page faults, and a third of the export's CPU. A large block (a page
// of megabytes) still goes back when it is freed: the allocator maps it on its own.
void keepHeapSlack();

}  // namespace kavri
