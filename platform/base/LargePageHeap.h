#pragma once
// The program's heap on memory the system may back with large pages.

#include <cstddef>

namespace tidemark {

// Grows the heap now by a reserve of address space advised for large pages,
// and lets blocks of up to a few megabytes come from the heap rather than
// from mappings of their own. Start-up fills tens of thousands of small
// records and a few arrays of a megabyte or two: on small pages each first
// touch of a page is a fault, and a mapped block freed and made again faults
// all over. Call it first in main, before any thread starts. Returns the
// bytes advised: 0 where the heap cannot grow so (another allocator, the
// sanitizers), and the heap then works as before.
std::size_t ReserveLargePageHeap();

}  // namespace tidemark
