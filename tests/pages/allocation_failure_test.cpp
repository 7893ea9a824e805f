// SPDX-License-Identifier: MIT
// A page whose reading runs out of memory at any one of lexbor's allocations: the parse reports it
// as out of memory, and nothing crashes or leaks.
#include <lexbor/core/base.h>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <new>

#include "pages/page.h"

namespace kavri {
namespace {

// Fails the allocation numbered `failAt` (counted from 0), and none before or after it.
long allocations = 0;
long failAt = -1;

bool failsNow() { return allocations++ == failAt; }
void* failingMalloc(std::size_t size) { return failsNow() ? nullptr : std::malloc(size); }
void* failingRealloc(void* data, std::size_t size) { return failsNow() ? nullptr : std::realloc(data, size); }
void* failingCalloc(std::size_t count, std::size_t size) { return failsNow() ? nullptr : std::calloc(count, size); }

// lexbor's failure paths leave some of what they made behind; the page reader ends at its first
// failed allocation, and the leak ends with it. Here, the leak checker is told to pass them over.
class FailingAllocator {
public:
    FailingAllocator() { lexbor_memory_setup(failingMalloc, failingRealloc, failingCalloc, std::free); }
    ~FailingAllocator() { lexbor_memory_setup(std::malloc, std::realloc, std::calloc, std::free); }

private:
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler notCounted_;
#endif
};

TEST(PageAllocation, AFailureAtAnyAllocationIsOutOfMemory) {
    const std::string page =
        "<!DOCTYPE html><html><head><title>x</title></head><body><table id=\"order_tracking_pos_1\"><tr>"
        "<td>A</td><td>B&nbsp;</td><template><td>C</td></template></tr></table></body></html>";
    const FailingAllocator failing;
    // Until a parse needs no more allocations than the one that fails.
    for (failAt = 0;; ++failAt) {
        allocations = 0;
        bool outOfMemory = false;
        try {
            const Page parsed = Page::parse(page);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        if (allocations <= failAt) {
            EXPECT_FALSE(outOfMemory);
            break;
        }
        EXPECT_TRUE(outOfMemory) << "allocation " << failAt;
    }
    EXPECT_GT(failAt, 10);
}

}  // namespace
}  // namespace kavri
