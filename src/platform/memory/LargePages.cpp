#include "platform/memory/LargePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sc::memory {

void preferLargePages(void* begin, size_t bytes) {
    if (bytes < 2 * kLargePageBytes) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only the aligned middle: the advice applies to whole pages, and the buffer's first and last
    // pages may hold other allocations.
    const auto mask = uintptr_t(kLargePageBytes - 1);
    const uintptr_t lo = (uintptr_t(begin) + mask) & ~mask;
    const uintptr_t hi = (uintptr_t(begin) + bytes) & ~mask;
    // A kernel without transparent huge pages refuses (EINVAL); that changes nothing here.
    if (hi > lo) (void)madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
    (void)begin;
#endif
}

}  // namespace sc::memory
