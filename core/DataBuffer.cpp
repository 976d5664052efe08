/*
 * Provides three buffer records and the movable memory that two of them use. A movable block is
 * one heap allocation with a head in front of the bytes, so handle and data pointer are turned
 * into each other by adding or subtracting the head's size. The records have no destructors:
 * whoever holds one must call Free.
 */
#include "core/DataBuffer.h"

#include <cstring>
#include <new>

#include "core/HostAlloc.h"

namespace {

// A movable block: this head, then the bytes. The handle is the head.
struct MovableHead {
    uint64_t magic;
    size_t size;
    int32_t locks;
    int32_t reserved;
};
constexpr uint64_t kMovableMagic = 0x6D6F7661626C6521ull;  // "movable!"

MovableHead* HeadOf(HGLOBAL handle)
{
    // The marker tells a handle of this allocator from other memory, but it has to be read first,
    // so the handle must be null or point to readable memory.
    auto* head = static_cast<MovableHead*>(handle);
    return head && head->magic == kMovableMagic ? head : nullptr;
}

}  // namespace

HGLOBAL AllocMovableMemory(size_t bytes, bool zeroFill)
{
    // Without this test the sum of head and bytes could wrap round and yield a block far too
    // small.
    if (bytes > SIZE_MAX - sizeof(MovableHead))
        return nullptr;
    auto* raw = static_cast<unsigned char*>(::operator new(sizeof(MovableHead) + bytes, std::nothrow));
    if (!raw)
        return nullptr;
    auto* head = new (raw) MovableHead{kMovableMagic, bytes, 0, 0};
    if (zeroFill)
        std::memset(raw + sizeof(MovableHead), 0, bytes);
    return head;
}

void* LockMovableMemory(HGLOBAL handle)
{
    MovableHead* head = HeadOf(handle);
    if (!head)
        return nullptr;
    ++head->locks;
    return reinterpret_cast<unsigned char*>(head) + sizeof(MovableHead);
}

void UnlockMovableMemory(HGLOBAL handle)
{
    // A surplus unlock is ignored, so the count never drops below zero.
    if (MovableHead* head = HeadOf(handle); head && head->locks > 0)
        --head->locks;
}

void FreeMovableMemory(HGLOBAL handle)
{
    if (MovableHead* head = HeadOf(handle)) {
        head->magic = 0;
        ::operator delete(head);
    }
}

HGLOBAL MovableMemoryHandle(const void* pointer)
{
    if (!pointer)
        return nullptr;
    auto* head = reinterpret_cast<MovableHead*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(pointer)) -
                                                sizeof(MovableHead));
    return HeadOf(head);
}

uint8_t* DataBuffer::Alloc(int bytes)
{
    if (bytes <= 0) {
        Free();
        return nullptr;
    }
    // Asking for the current size again keeps the same address and only clears the bytes, so
    // pointers to the block stay good in this case alone.
    if (bytes == size && data) {
        std::memset(data, 0, static_cast<size_t>(size));
        return data;
    }
    Free();
    if (HostAllocFn alloc = GetHostAllocFn())
        data = static_cast<uint8_t*>(alloc(bytes, HOST_ALLOC_BYTES));
    else
        data = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]();
    // After a failed allocation the size is 0 as well, which makes IsValid false.
    size = data ? bytes : 0;
    return data;
}

void DataBuffer::Free()
{
    // The hook installed now decides how the bytes are released, so it must match the one that was
    // in force at Alloc.
    if (ReleaseTypedFn release = GetReleaseTypedFn())
        release(data, HOST_ALLOC_BYTES);
    else
        delete[] data;
    data = nullptr;
    size = 0;
}

uint8_t* DataBlock::Alloc(int bytes)
{
    if (bytes <= 0)
        return nullptr;
    uint8_t* block = nullptr;
    // The limit itself still goes to the heap: 20000 bytes use new, 20001 a movable block.
    if (bytes <= DATA_BLOCK_HEAP_LIMIT) {
        block = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    } else if (HGLOBAL handle = AllocMovableMemory(static_cast<size_t>(bytes), false)) {
        block = static_cast<uint8_t*>(LockMovableMemory(handle));  // locked for the block's life
    }
    if (block) {
        data = block;
        size = bytes;
    }
    return block;
}

void DataBlock::Free()
{
    if (!data)
        return;
    // The size picks the matching release, so callers must not change the field while the block is
    // held, for instance to shorten it to the bytes in use.
    if (size <= DATA_BLOCK_HEAP_LIMIT) {
        delete[] data;
    } else if (HGLOBAL handle = MovableMemoryHandle(data)) {
        UnlockMovableMemory(handle);
        FreeMovableMemory(handle);
    }
    data = nullptr;
    size = 0;
}

void* GlobalBuffer::Allocate(int bytes)
{
    Free();
    if (bytes <= 0)
        return nullptr;
    handle = AllocMovableMemory(static_cast<size_t>(bytes), true);
    // Only the handle is kept in the record; Free later undoes the lock taken here.
    return handle ? LockMovableMemory(handle) : nullptr;
}

void GlobalBuffer::Free()
{
    if (handle) {
        UnlockMovableMemory(handle);
        FreeMovableMemory(handle);
    }
    handle = nullptr;
}
