/*
 * Provides in-memory IStream objects for Windows-style code, either over a copy of bytes or over a
 * global memory block. Both factories build the same stream class and differ just in the storage
 * object they hand it. The stream keeps the position and does the bounds arithmetic, while the
 * storage supplies the size, the address and the growing. A Write past the end resizes the storage
 * first and asks for its address afterwards, since growing may move the bytes. Nothing here locks,
 * so callers sharing a stream between threads must serialise their calls.
 */
#include "platform/gdi/Stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// What the two kinds of stream keep their bytes in.
class Storage {
public:
    // Virtual because the stream destroys its storage through a Storage pointer, and GlobalStorage
    // has a block to unlock and perhaps free.
    virtual ~Storage() = default;
    virtual size_t Size() const = 0;
    virtual BYTE* Data() = 0;  // valid until the next Resize
    virtual bool Resize(size_t size) = 0;
};

class VectorStorage final : public Storage {
public:
    explicit VectorStorage(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
    size_t Size() const override { return m_bytes.size(); }
    BYTE* Data() override { return m_bytes.data(); }
    bool Resize(size_t size) override
    {
        // Bytes added by growing are zero, so a gap left by seeking past the end and then writing
        // reads back as zeros.
        m_bytes.resize(size);
        return true;
    }

private:
    std::vector<BYTE> m_bytes;
};

// Locks the block for the stream's life, so its address holds between calls.
class GlobalStorage final : public Storage {
public:
    GlobalStorage(HGLOBAL block, bool freeAtEnd) : m_block(block), m_free(freeAtEnd)
    {
        m_data = static_cast<BYTE*>(::GlobalLock(m_block));
    }
    ~GlobalStorage() override
    {
        // Unlocks before freeing, undoing the constructor's steps in reverse; a block that could
        // not be locked has no lock to give back.
        if (m_data)
            ::GlobalUnlock(m_block);
        if (m_free)
            ::GlobalFree(m_block);
    }
    size_t Size() const override { return ::GlobalSize(m_block); }
    BYTE* Data() override { return m_data; }
    bool Resize(size_t size) override
    {
        // The stream's own lock is dropped first so that the block is free to move. It is locked
        // again whether or not the growth worked, because after a failure the old block is still
        // in use and m_data must point into it.
        if (m_data)
            ::GlobalUnlock(m_block);
        HGLOBAL grown = ::GlobalReAlloc(m_block, size, GMEM_MOVEABLE);
        if (grown)
            m_block = grown;
        m_data = static_cast<BYTE*>(::GlobalLock(m_block));
        return grown != nullptr;
    }

private:
    HGLOBAL m_block;
    bool m_free;
    BYTE* m_data = nullptr;
};

class Stream final : public IStream, public tidemark::com::RefCounted {
public:
    explicit Stream(std::unique_ptr<Storage> storage) : m_storage(std::move(storage)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // The cast fixes which base's address goes into the void pointer, as the class has two
        // bases. The caller receives a reference of its own and must Release it.
        if (riid == IID_IUnknown || riid == IID_IStream) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        const size_t size = m_storage->Size();
        // A position beyond the end gives 0 available bytes instead of wrapping round. With 10
        // bytes, position 8 and cb 4, 2 bytes are copied, the position becomes 10 and the result
        // is S_FALSE.
        const size_t available = m_position < size ? size - m_position : 0;
        const ULONG n = static_cast<ULONG>(std::min<size_t>(cb, available));
        if (n)
            std::memcpy(pv, m_storage->Data() + m_position, n);
        m_position += n;
        if (pcbRead)
            *pcbRead = n;
        return n == cb ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        // Grows just far enough: 4 bytes written at position 8 of a 10-byte stream resize it to
        // 12. If that fails, neither the position nor the contents change.
        if (m_position + cb > m_storage->Size() && !m_storage->Resize(m_position + cb)) {
            if (pcbWritten)
                *pcbWritten = 0;
            return STG_E_MEDIUMFULL;
        }
        if (cb)
            std::memcpy(m_storage->Data() + m_position, pv, cb);
        m_position += cb;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override
    {
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
        case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_storage->Size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // From the end of a 10-byte stream, a move of -4 lands on 6 and -11 is refused. Moving
        // past the end is allowed and does not grow the storage until something is written there.
        if (move < -base)
            return STG_E_INVALIDFUNCTION;  // before the start
        m_position = static_cast<size_t>(base + move);
        if (newPosition)
            *newPosition = m_position;
        return S_OK;
    }

    HRESULT Stat(STATSTG* statstg, DWORD) override
    {
        if (!statstg)
            return STG_E_INVALIDPOINTER;
        statstg->cbSize = m_storage->Size();
        return S_OK;
    }

private:
    std::unique_ptr<Storage> m_storage;
    size_t m_position = 0;
};

}  // namespace

IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit)
{
    if (!pInit && cbInit)
        return nullptr;
    std::vector<BYTE> bytes;
    if (cbInit)
        bytes.assign(pInit, pInit + cbInit);
    return new (std::nothrow) Stream(std::make_unique<VectorStorage>(std::move(bytes)));
}

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm)
{
    if (!ppstm)
        return E_INVALIDARG;
    *ppstm = nullptr;
    const bool own = !hGlobal;
    if (own) {
        hGlobal = ::GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!hGlobal)
            return E_OUTOFMEMORY;
    } else if (::GlobalFlags(hGlobal) == GMEM_INVALID_HANDLE) {
        return E_INVALIDARG;
    }
    *ppstm = new (std::nothrow) Stream(std::make_unique<GlobalStorage>(hGlobal, fDeleteOnRelease != FALSE));
    // The allocation comes before the constructor arguments are evaluated, so on failure no
    // GlobalStorage has taken the block. One made here must be freed here; a block passed in stays
    // with the caller, even with fDeleteOnRelease.
    if (!*ppstm) {
        if (own)
            ::GlobalFree(hGlobal);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
