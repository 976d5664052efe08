#pragma once
// CMemFile: a CFile held in memory, for archives built or read without a
// file on disk (packing an archive before compressing it, tests).

#include <vector>

#include "platform/base/File.h"
#include "platform/base/WinTypes.h"

class CMemFile : public CFile {
public:
    // An empty file in memory that grows as it is written. nGrowBytes is the
    // class library's growth step; the storage grows on its own here.
    explicit CMemFile(UINT nGrowBytes = 1024);
    // A file over the caller's buffer, which stays the caller's: reads and
    // writes go to it in place. With nGrowBytes 0 it cannot grow past
    // nBufferSize (a write beyond throws CFileException diskFull); otherwise
    // its content moves into storage of the file's own when it must grow.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    // The position may go past the end; a write there fills the gap with zeros.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetPosition() const override;
    void Flush() override {}
    // Empties the file (and lets go of an attached buffer).
    void Close() override;
    void Abort() override;

    // The bytes of the file (GetLength of them), valid until the next write.
    const BYTE* GetData() const;

private:
    BYTE* Storage();
    void EnsureSize(size_t size);

    std::vector<BYTE> m_own;
    BYTE* m_external = nullptr;  // attached caller buffer, not owned
    size_t m_externalCapacity = 0;
    bool m_canGrow = true;
    size_t m_size = 0;
    size_t m_position = 0;
};
