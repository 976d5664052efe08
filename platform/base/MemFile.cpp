/*
 * Reads and writes a run of bytes in memory, held either in a caller's buffer or in a vector of
 * its own. Write first goes through EnsureSize, which extends the length and may switch from the
 * buffer to the vector, so the address is taken from Storage afresh for each access. Seek can
 * leave the position past the end without changing the length.
 */
#include "platform/base/MemFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

CMemFile::CMemFile(UINT nGrowBytes) {}

// The whole buffer counts as content from the start: a 100-byte buffer reads as a 100-byte file,
// and byte 101 is the first to need growth.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : m_external(lpBuffer), m_externalCapacity(lpBuffer ? nBufferSize : 0), m_canGrow(nGrowBytes != 0),
      m_size(m_externalCapacity)
{
}

CMemFile::~CMemFile() = default;

BYTE* CMemFile::Storage()
{
    return m_external ? m_external : m_own.data();
}

const BYTE* CMemFile::GetData() const
{
    return m_external ? m_external : m_own.data();
}

void CMemFile::EnsureSize(size_t size)
{
    if (m_external) {
        if (size <= m_externalCapacity) {
            if (size > m_size)
                std::memset(m_external + m_size, 0, size - m_size);
            m_size = std::max(m_size, size);
            return;
        }
        if (!m_canGrow)
            throw CFileException(CFileException::diskFull);
        // Leave the caller's buffer as it is and carry on in storage of our own.
        m_own.assign(m_external, m_external + m_size);
        m_external = nullptr;
        m_externalCapacity = 0;
    }
    if (size > m_own.size())
        m_own.resize(size, 0);
    m_size = std::max(m_size, size);
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // Testing the position first keeps the unsigned subtraction below from wrapping after a Seek
    // past the end.
    if (m_position >= m_size || count == 0)
        return 0;
    const size_t n = std::min<size_t>(count, m_size - m_position);
    std::memcpy(buffer, Storage() + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    EnsureSize(m_position + count);
    std::memcpy(Storage() + m_position, buffer, count);
    m_position += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = 0;
    if (from == current)
        base = static_cast<LONGLONG>(m_position);
    else if (from == end)
        base = static_cast<LONGLONG>(m_size);
    else if (from != begin)
        throw CFileException(CFileException::badSeek);
    // From position 10, an offset of -10 gives 0 and -11 throws. The upper bound is tested by
    // subtraction because the sum itself could overflow.
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<LONGLONG>::max() - offset))
        throw CFileException(CFileException::badSeek);
    m_position = static_cast<size_t>(base + offset);
    return m_position;
}

ULONGLONG CMemFile::GetLength() const { return m_size; }

void CMemFile::SetLength(ULONGLONG newLength)
{
    if (newLength > m_size) {
        EnsureSize(static_cast<size_t>(newLength));
    } else {
        m_size = static_cast<size_t>(newLength);
        // Cutting the vector as well makes a later EnsureSize append zeros instead of bringing the
        // dropped bytes back.
        if (!m_external)
            m_own.resize(m_size);
    }
    m_position = static_cast<size_t>(newLength);
}

ULONGLONG CMemFile::GetPosition() const { return m_position; }

void CMemFile::Close()
{
    m_own.clear();
    m_own.shrink_to_fit();
    m_external = nullptr;
    m_externalCapacity = 0;
    m_canGrow = true;
    m_size = m_position = 0;
}

void CMemFile::Abort() { Close(); }
