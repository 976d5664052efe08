#pragma once
// Global memory blocks, as the clipboard and older code pass data around.
//
// A moveable block (GMEM_MOVEABLE) is named by a handle from the layer's handle
// table (KernelObject.h), a small number that fits 32-bit fields; GlobalLock
// gives its address and counts the locks. A fixed block (GMEM_FIXED) is named
// by its own address, as on Windows, so code that uses the handle of a fixed
// block as a pointer keeps working. Blocks are owned by the process and live
// until GlobalFree. The share and discard flags are accepted and ignored.

#include "platform/base/WinTypes.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_NOT_BANKED 0x1000u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_DISCARDED 0x4000u
#define GMEM_INVALID_HANDLE 0x8000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define ERROR_NOT_LOCKED 158u

// NULL (and ERROR_NOT_ENOUGH_MEMORY) when the memory cannot be had. A block
// of 0 bytes is valid; locking it gives NULL, as on Windows.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The block's address; for a moveable block the lock count goes up.
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked; FALSE when the count reached 0 (last
// error NO_ERROR) or it was not locked (ERROR_NOT_LOCKED).
BOOL GlobalUnlock(HGLOBAL hMem);
// NULL on success, the handle itself when it names no block. A locked block
// is freed all the same.
HGLOBAL GlobalFree(HGLOBAL hMem);
// The size asked for at allocation or reallocation; 0 for a bad handle.
SIZE_T GlobalSize(HGLOBAL hMem);
// Changes the size; new bytes are zero with GMEM_ZEROINIT. A moveable block
// keeps its handle; while it is locked its address changes only when
// GMEM_MOVEABLE is passed (growing in place is not possible, so without it a
// larger size fails). A fixed block gets a new address (its new handle) only
// with GMEM_MOVEABLE, else it must fit in place. GMEM_MODIFY changes no size
// and returns the handle. NULL on failure, the block untouched.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// The lock count in the low byte; GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL hMem);
// The handle of the block at an address GlobalLock gave; NULL when none.
HGLOBAL GlobalHandle(LPCVOID pMem);
