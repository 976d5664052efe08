/*
 * Manages the record block: Reserve reuses or replaces it, Resize zero-fills what Reserve
 * provides, and neither carries old records over.
 */
#include "core/KLineRecord.h"

#include <cstring>
#include <new>

bool KLineBuffer::Reserve(int count)
{
    if (count <= 0) {
        Free();
        return false;
    }
    if (count > m_nCapacity) {
        std::unique_ptr<KLineRecord[]> fresh(new (std::nothrow) KLineRecord[static_cast<size_t>(count)]);
        if (!fresh) {
            Free();
            return false;
        }
        m_storage = std::move(fresh);
        m_nCapacity = count;
    }
    // m_pRecords is public, so each successful call points it back at the owned block, whatever a
    // holder did with it.
    m_pRecords = m_storage.get();
    m_nCount = 0;
    return true;
}

bool KLineBuffer::Resize(int count)
{
    if (!Reserve(count))
        return false;
    std::memset(m_pRecords, 0, static_cast<size_t>(count) * sizeof(KLineRecord));
    m_nCount = count;
    return true;
}

void KLineBuffer::Free()
{
    m_storage.reset();
    m_nCapacity = 0;
    m_pRecords = nullptr;
    m_nCount = 0;
}
