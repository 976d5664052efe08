#include "platform/base/LargePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tidemark {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Address space only: a page becomes memory when it is first touched. Just
// under the largest block the allocator lets the heap hold.
constexpr std::size_t kReserve = std::size_t{30} << 20;
constexpr std::size_t kLargestHeapBlock = std::size_t{32} << 20;
// Afterwards blocks up to this size come from the heap; larger ones are
// mapped alone.
constexpr std::size_t kHeapBlockLimit = std::size_t{8} << 20;
// The allocator's own padding of each growth of the heap.
constexpr std::size_t kTopPad = std::size_t{128} << 10;

bool Set(int parameter, std::size_t value) { return mallopt(parameter, static_cast<int>(value)) == 1; }

}  // namespace

std::size_t ReserveLargePageHeap()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Only whole aligned large pages can be large: a reserve starting
    // anywhere else would serve its first stretch (up to 2 MB, the first
    // memory the program touches) on small pages. So the heap first skips to
    // one page short of the next boundary, the page where the allocator
    // writes its header of the free space. The skipped stretch is address
    // space only; the allocator takes it as another's growth of the heap and
    // leaves it alone.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t start = (end + page + kLargePage - 1) / kLargePage * kLargePage - page;
    if (start > end && ::sbrk(static_cast<intptr_t>(start - end)) == reinterpret_cast<void*>(-1))
        return 0;
    // The heap then grows by one block the size of the reserve (and the
    // early heap's free space, which it cannot join), so the only pages
    // touched before the advice below are its first and its last (the free
    // space's headers); freed, the block stays as the heap's free space.
    if (!Set(M_MMAP_THRESHOLD, kLargestHeapBlock) || !Set(M_TOP_PAD, 0) || !Set(M_TRIM_THRESHOLD, 2 * kReserve))
        return 0;
    const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // Volatile: the compiler may drop a block that is freed unused.
    void* volatile block = std::malloc(kReserve);
    std::free(block);
    const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    Set(M_MMAP_THRESHOLD, kHeapBlockLimit);
    Set(M_TOP_PAD, kTopPad);
    const std::uintptr_t begin = (before + page - 1) / page * page;
    if (after <= begin + kLargePage)
        return 0;
    if (::madvise(reinterpret_cast<void*>(begin), after - begin, MADV_HUGEPAGE) != 0)
        return 0;
    return after - begin;
#else
    return 0;
#endif
}

}  // namespace tidemark
