#pragma once
// Large pages for large buffers that are about to be written for the first time (a merged mesh's
// arrays). Fresh memory is faulted in one 4 KiB page at a time, and for tens of megabytes the
// kernel's work per page costs more than writing the bytes; 2 MiB pages need a 512th of the faults.

#include <cstddef>

namespace sc::memory {

// The size of a large page, bytes.
inline constexpr size_t kLargePageBytes = size_t(2) << 20;

// Asks the system to back the whole large pages inside [begin, begin + bytes) with large pages
// when they are first touched. A hint only: the contents are kept, pages already touched stay
// until the system chooses to merge them, and where the system has no large pages for ordinary
// memory (or they are switched off) nothing changes.
// Buffers smaller than two large pages are left alone.
void preferLargePages(void* begin, size_t bytes);

}  // namespace sc::memory
