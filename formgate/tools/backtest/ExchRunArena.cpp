/*
 * Hands out memory by moving a pointer through large blocks and gives nothing back before the
 * arena's destructor runs.
 */
#include "formgate/tools/backtest/ExchRunArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

constexpr size_t kBlockSize = size_t{8} << 20;
constexpr size_t kAlign = 16;

}  // namespace

ExchRunArena::~ExchRunArena()
{
    // The objects live inside the blocks, so their destructors run before any block is released.
    for (auto end = m_ends.rbegin(); end != m_ends.rend(); ++end)
        end->destroy(end->at);
    for (const Block& block : m_blocks) {
        if (block.mapped)
            ::munmap(block.base, block.size);
        else
            std::free(block.base);
    }
}

void ExchRunArena::NewBlock(size_t atLeast)
{
    Block block;
    // A request above 8 MiB gets a block of its own size; what was left of the block before is not
    // used again.
    block.size = std::max(kBlockSize, (atLeast + kAlign - 1) / kAlign * kAlign);
    void* mapped = ::mmap(nullptr, block.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
        // Huge pages where the system gives them: a few faults per block,
        // not one per 4 KB.
        ::madvise(mapped, block.size, MADV_HUGEPAGE);
        block.base = mapped;
        block.mapped = true;
    } else if (!(block.base = std::malloc(block.size))) {
        throw std::bad_alloc();
    }
    m_blocks.reserve(m_blocks.size() + 1);
    m_blocks.push_back(block);
    m_next = static_cast<char*>(block.base);
    m_end = m_next + block.size;
}

void* ExchRunArena::Allocate(size_t bytes)
{
    // A list laid over an equal one takes that room once, whatever `bytes` says; the next call
    // allocates as usual.
    if (m_reuse) {
        m_laying = true;
        return std::exchange(m_reuse, nullptr);
    }
    // Sizes go up to a multiple of 16, which keeps m_next aligned: 20 bytes take 32, and 0 bytes
    // still take 16, so no two allocations share an address.
    bytes = std::max<size_t>(kAlign, (bytes + kAlign - 1) / kAlign * kAlign);
    if (!m_next || static_cast<size_t>(m_end - m_next) < bytes)
        NewBlock(bytes);
    void* at = m_next;
    m_next += bytes;
    return at;
}
