#pragma once
// Plain buffer records of the data paths.
// - DataBuffer: bytes from the host allocation hook (kind 0), released through
//   the typed release function; the plain heap while those are not installed.
// - DataBlock: received packets and answers; up to 20,000 bytes on the heap,
//   larger blocks in movable global memory that stays locked for the block's
//   life. The size field says on release which of the two it was.
// - GlobalBuffer: one handle of zero-filled movable global memory.

#include <cstdint>

#include "platform/base/WinTypes.h"

struct DataBuffer {
    uint8_t* data = nullptr;
    int32_t size = 0;

    // A size of 0 or less frees the buffer; the current size zero-fills it;
    // any other size replaces the block with a zero-filled one.
    uint8_t* Alloc(int bytes);
    void Free();
    bool IsValid() const { return data != nullptr && size > 0; }
};

constexpr int32_t DATA_BLOCK_HEAP_LIMIT = 20000;

struct DataBlock {
    uint8_t* data = nullptr;
    int32_t size = 0;

    // Allocates (without freeing a block already held); the size is stored
    // only on success. Returns the pointer, NULL on failure.
    uint8_t* Alloc(int bytes);
    void Free();
};

struct GlobalBuffer {
    HGLOBAL handle = nullptr;

    // Frees what the record held, then takes a zero-filled block of bytes > 0
    // and returns it locked; NULL for 0 or less.
    void* Allocate(int bytes);
    void Free();
};

// Movable global memory as the records above use it. A handle names a block;
// its locked pointer stays the same for the block's life.
HGLOBAL AllocMovableMemory(size_t bytes, bool zeroFill);
void* LockMovableMemory(HGLOBAL handle);
void UnlockMovableMemory(HGLOBAL handle);
void FreeMovableMemory(HGLOBAL handle);
// The handle of a locked pointer; NULL for a pointer that is not the start of
// a movable block.
HGLOBAL MovableMemoryHandle(const void* pointer);
