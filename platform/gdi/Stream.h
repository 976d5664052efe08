#pragma once
// IStream: the byte stream interface that images are decoded from. Streams
// are reference counted (Release at 0 deletes them). SHCreateMemStream makes
// one over a copy of bytes; CreateStreamOnHGlobal one over a global memory
// block, as code that reads a file into a block and decodes it from there
// does.

#include "platform/base/Com.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/WinTypes.h"

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STG_E_INVALIDFUNCTION static_cast<HRESULT>(0x80030001)
#define STG_E_INVALIDPOINTER static_cast<HRESULT>(0x80030009)
#define STG_E_MEDIUMFULL static_cast<HRESULT>(0x80030070)

struct STATSTG {
    ULONGLONG cbSize = 0;  // the stream's size in bytes
};

struct IStream : IUnknown {
    // Reads up to cb bytes from the current position; S_FALSE when fewer came.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    // Writes at the current position, growing the stream.
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    // origin: STREAM_SEEK_SET, STREAM_SEEK_CUR or STREAM_SEEK_END.
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT Stat(STATSTG* statstg, DWORD flags) = 0;

protected:
    ~IStream() = default;
};
using LPSTREAM = IStream*;

inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A stream over a copy of the bytes, positioned at the start, with one
// reference; null when there is no memory for it.
IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);

// A stream over the block's bytes (its GlobalSize), positioned at the start;
// writing past the end grows a moveable block. A null block makes a new
// empty one. With fDeleteOnRelease the last Release frees the block, else it
// stays the caller's and must outlive the stream.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
