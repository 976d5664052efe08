#include "platform/gdi/Stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {

class MemoryStream final : public IStream {
public:
    explicit MemoryStream(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;  // the last reference owns the stream
        return left;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        const size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
        const ULONG n = static_cast<ULONG>(std::min<size_t>(cb, available));
        if (n)
            std::memcpy(pv, m_bytes.data() + m_position, n);
        m_position += n;
        if (pcbRead)
            *pcbRead = n;
        return n == cb ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        if (m_position + cb > m_bytes.size())
            m_bytes.resize(m_position + cb);
        if (cb)
            std::memcpy(m_bytes.data() + m_position, pv, cb);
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
        case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_bytes.size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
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
        statstg->cbSize = m_bytes.size();
        return S_OK;
    }

private:
    ~MemoryStream() override = default;

    std::atomic<ULONG> m_references{1};
    std::vector<BYTE> m_bytes;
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
    return new (std::nothrow) MemoryStream(std::move(bytes));
}
