#pragma once
// IStream: the byte stream interface that images are decoded from, with a
// reference count (the last Release deletes it). SHCreateMemStream makes one
// over a copy of bytes in memory.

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

class IStream {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Reads up to cb bytes from the current position; S_FALSE when fewer came.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    // origin: STREAM_SEEK_SET, STREAM_SEEK_CUR or STREAM_SEEK_END.
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT Stat(STATSTG* statstg, DWORD flags) = 0;

protected:
    virtual ~IStream() = default;
};

// A stream over a copy of the bytes, positioned at the start, with one
// reference; null when there is no memory for it.
IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);
