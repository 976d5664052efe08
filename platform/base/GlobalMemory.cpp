/*
 * Provides the Win32 global memory functions on zero-filled heap buffers, each owned by a shared
 * GlobalBlock. A fixed block's handle is its address, kept in one map; a moveable block gets a
 * kernel object handle and reveals its address through GlobalLock. A second map leads from a
 * buffer's address back to its handle and must follow each change of buffer. One mutex guards both
 * maps and the fields of published blocks, so the helpers that look up a block expect it to be
 * held already.
 */
#include "platform/base/GlobalMemory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/base/KernelObject.h"

using tidemark::kernel::FindObjectAs;
using tidemark::kernel::InsertObject;
using tidemark::kernel::KernelObject;

namespace {

// size is what the caller asked for and never exceeds capacity, the length of the buffer. data is
// null only when capacity is 0, which happens only to moveable blocks.
struct GlobalBlock : KernelObject {
    std::unique_ptr<std::byte[]> data;  // always zero-filled past the caller's bytes
    SIZE_T size = 0;
    SIZE_T capacity = 0;
    UINT locks = 0;
    bool fixed = false;
};

std::mutex g_lock;

// Fixed blocks by their address (which is their handle).
std::map<const void*, std::shared_ptr<GlobalBlock>>& FixedBlocks()
{
    // Allocated once and never deleted, so the map stays usable while other static objects are
    // destroyed at exit.
    static auto* blocks = new std::map<const void*, std::shared_ptr<GlobalBlock>>;
    return *blocks;
}

// The handle of every block by its address, for GlobalHandle.
std::map<const void*, HGLOBAL>& HandlesByAddress()
{
    static auto* handles = new std::map<const void*, HGLOBAL>;
    return *handles;
}

std::unique_ptr<std::byte[]> ZeroedBytes(SIZE_T count)
{
    // The trailing () zeroes the bytes, so memory is cleared whether or not the caller asks for
    // it. Failure gives null instead of an exception.
    return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[count]());
}

// With g_lock held: the block a handle names.
std::shared_ptr<GlobalBlock> Find(HGLOBAL handle)
{
    if (!handle)
        return nullptr;
    // A moveable block is found as a kernel object; an address is not, and falls through to the
    // map of fixed blocks.
    if (auto block = FindObjectAs<GlobalBlock>(handle))
        return block;
    auto fixed = FixedBlocks().find(handle);
    return fixed == FixedBlocks().end() ? nullptr : fixed->second;
}

std::shared_ptr<GlobalBlock> FindOrFail(HGLOBAL handle)
{
    auto block = Find(handle);
    if (!block)
        SetLastError(ERROR_INVALID_HANDLE);
    return block;
}

// Gives the block a new buffer of the size, keeping what fits.
bool Move(GlobalBlock& block, SIZE_T bytes)
{
    // A fixed block of 0 bytes still gets one byte, because it needs an address to serve as its
    // handle. A moveable block of 0 bytes gets no buffer.
    const SIZE_T capacity = std::max<SIZE_T>(bytes, block.fixed ? 1 : 0);
    std::unique_ptr<std::byte[]> data;
    if (capacity > 0) {
        data = ZeroedBytes(capacity);
        // Nothing in the block has changed yet, so after a failure the old buffer and size still
        // hold.
        if (!data)
            return false;
        if (block.data)
            std::memcpy(data.get(), block.data.get(), std::min(block.size, bytes));
    }
    block.data = std::move(data);
    block.size = bytes;
    block.capacity = capacity;
    return true;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    auto block = std::make_shared<GlobalBlock>();
    // Fixed is the absence of GMEM_MOVEABLE, not a flag of its own.
    block->fixed = !(uFlags & GMEM_MOVEABLE);
    if (!Move(*block, dwBytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The buffer was allocated and cleared before this point, since no other thread can know the
    // block yet.
    std::lock_guard guard(g_lock);
    if (block->fixed) {
        HGLOBAL handle = block->data.get();
        FixedBlocks()[handle] = block;
        HandlesByAddress()[handle] = handle;
        return handle;
    }
    const void* address = block->data.get();
    HGLOBAL handle = InsertObject(block);
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (address)
        HandlesByAddress()[address] = handle;
    return handle;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    std::lock_guard guard(g_lock);
    auto block = FindOrFail(hMem);
    if (!block)
        return nullptr;
    // A fixed block never moves, so no lock is counted.
    if (block->fixed)
        return block->data.get();
    if (block->size == 0)
        return nullptr;  // a discarded (empty) moveable block
    // The count stops at GMEM_LOCKCOUNT so that it fits the bits GlobalFlags reports it in.
    if (block->locks < GMEM_LOCKCOUNT)
        ++block->locks;
    return block->data.get();
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    std::lock_guard guard(g_lock);
    auto block = FindOrFail(hMem);
    if (!block)
        return FALSE;
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // FALSE has two meanings, told apart by the last error. With two locks, the first call returns
    // TRUE, the second FALSE with ERROR_SUCCESS, and a third FALSE with ERROR_NOT_LOCKED.
    if (--block->locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    // Success returns null and failure returns the handle. The lock count is not consulted, so a
    // locked block is freed too.
    std::shared_ptr<GlobalBlock> block;  // released after the lock
    {
        std::lock_guard guard(g_lock);
        block = FindOrFail(hMem);
        if (!block)
            return hMem;
        if (block->data)
            HandlesByAddress().erase(block->data.get());
        if (block->fixed)
            FixedBlocks().erase(hMem);
        else
            CloseHandle(hMem);
    }
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    std::lock_guard guard(g_lock);
    auto block = FindOrFail(hMem);
    // This is the requested size, not the capacity. A result of 0 is also valid for an empty
    // block; only a bad handle sets the last error.
    return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL hMem)
{
    std::lock_guard guard(g_lock);
    // Uses Find, so a bad handle is reported by the return value alone and the last error is left
    // as it was.
    auto block = Find(hMem);
    if (!block)
        return GMEM_INVALID_HANDLE;
    UINT flags = block->locks & GMEM_LOCKCOUNT;
    if (!block->fixed && block->size == 0)
        flags |= GMEM_DISCARDED;
    return flags;
}

HGLOBAL GlobalHandle(LPCVOID pMem)
{
    std::lock_guard guard(g_lock);
    // Only the start address of a buffer matches; a pointer into its middle fails.
    auto found = HandlesByAddress().find(pMem);
    if (found == HandlesByAddress().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    std::lock_guard guard(g_lock);
    auto block = FindOrFail(hMem);
    if (!block)
        return nullptr;
    if (uFlags & GMEM_MODIFY)
        return hMem;
    // Within the buffer the block stays where it is.
    if (dwBytes <= block->capacity && (block->fixed || dwBytes > 0)) {
        // Shrinking only lowers size and leaves the old bytes in place, so growth must clear them:
        // a block cut from 100 to 40 bytes and grown to 60 has bytes 40 to 59 zeroed.
        if (dwBytes > block->size)
            std::memset(block->data.get() + block->size, 0, dwBytes - block->size);
        block->size = dwBytes;
        return hMem;
    }
    // A move invalidates pointers the caller holds, so a fixed or locked block needs GMEM_MOVEABLE
    // as consent; an unlocked moveable block may always move.
    const bool mayMove = (uFlags & GMEM_MOVEABLE) || (!block->fixed && block->locks == 0);
    if (!mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Read before Move, which frees the old buffer; afterwards it serves only as a map key.
    const void* oldAddress = block->data.get();
    if (!Move(*block, dwBytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (oldAddress)
        HandlesByAddress().erase(oldAddress);
    // A moveable block keeps its handle, while a moved fixed block gets a new one, so callers must
    // go on with the returned value.
    HGLOBAL handle = hMem;
    if (block->fixed) {
        // A fixed block's handle is its address.
        FixedBlocks().erase(hMem);
        handle = block->data.get();
        FixedBlocks()[handle] = block;
    }
    // A moveable block resized to 0 has no buffer left and so gets no address entry.
    if (block->data)
        HandlesByAddress()[block->data.get()] = handle;
    return handle;
}
