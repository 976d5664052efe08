/*
 * Reads files whole or record by record, and replaces files from content that is complete in
 * memory beforehand. Both replacing functions reach ReplaceFileContent only after their source was
 * read or their writer finished, so a failure before that point never touches the target. The
 * readers turn file exceptions into FALSE; the callbacks of the record reader run inside the same
 * try block, so a CException thrown by one ends the same way.
 */
#include "core/FileReplace.h"

#include <algorithm>
#include <exception>

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/MemFile.h"

BOOL ReadWholeFileBytes(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes)
{
    out.clear();
    if (!path || !path[0])
        return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return FALSE;
    try {
        uint64_t length = file.GetLength();
        // The second bound keeps the length within the 32-bit count passed to Read, whatever
        // maxBytes the caller gives.
        if (length > maxBytes || length > 0xFFFFFFFFu)
            return FALSE;
        out.resize(static_cast<size_t>(length));
        // An empty file succeeds with an empty vector; a short read fails and leaves out empty,
        // not half filled.
        if (length > 0 && file.Read(out.data(), static_cast<UINT>(length)) != length) {
            out.clear();
            return FALSE;
        }
        file.Close();
    } catch (const CException&) {
        file.Abort();
        out.clear();
        return FALSE;
    }
    return TRUE;
}

BOOL ReadFileRecords(const char* path, size_t headerSize, size_t recordSize,
                     const std::function<void(uint64_t)>& begin, const std::function<void(const uint8_t*)>& record)
{
    if (!path || !path[0] || recordSize == 0)
        return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return FALSE;
    constexpr size_t kSlice = 64 * 1024;
    // As for a file read whole: a table file beyond this is not one.
    constexpr uint64_t kLargestFile = 1ull << 31;
    try {
        const uint64_t length = file.GetLength();
        if (length > kLargestFile)
            return FALSE;
        // With a header of 8 and records of 166 bytes, a 350-byte file gives 342 / 166 = 2 records
        // and 10 bytes are ignored. A file no longer than its header gives 0 records and still
        // succeeds.
        uint64_t records = length > headerSize ? (length - headerSize) / recordSize : 0;
        if (begin)
            begin(records);
        file.Seek(static_cast<LONGLONG>(headerSize), CFile::begin);
        // Records of 166 bytes go 394 to a slice (65404 bytes); a record larger than kSlice gets a
        // slice of its own size.
        const size_t perSlice = std::max<size_t>(1, kSlice / recordSize);
        std::vector<uint8_t> slice(perSlice * recordSize);
        while (records > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(records, perSlice));
            const auto want = static_cast<UINT>(n * recordSize);
            // Records of earlier slices have already been handed over by now, so on FALSE the
            // caller must discard what it collected.
            if (file.Read(slice.data(), want) != want)
                return FALSE;
            for (size_t i = 0; i < n; ++i)
                record(slice.data() + i * recordSize);
            records -= n;
        }
        file.Close();
    } catch (const CException&) {
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

BOOL ReplaceFileWithCopy(const char* target, const char* source)
{
    std::vector<uint8_t> bytes;
    return ReadWholeFileBytes(source, bytes) && ReplaceFileContent(target, bytes);
}

BOOL ReplaceFileWithArchive(const char* path, const std::function<void(CArchive&)>& write)
{
    CMemFile memory;
    try {
        // With bNoFlushOnDelete the destructor writes nothing when write throws, so on success the
        // explicit Close must come before the length of memory is taken.
        CArchive ar(&memory, CArchive::store | CArchive::bNoFlushOnDelete);
        write(ar);
        ar.Close();
    } catch (const CException&) {
        return FALSE;
    } catch (const std::exception&) {
        return FALSE;
    }
    return ReplaceFileContent(path, memory.GetData(), static_cast<size_t>(memory.GetLength()));
}
