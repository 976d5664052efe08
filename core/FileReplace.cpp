#include "core/FileReplace.h"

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
        if (length > maxBytes || length > 0xFFFFFFFFu)
            return FALSE;
        out.resize(static_cast<size_t>(length));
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

BOOL ReplaceFileWithCopy(const char* target, const char* source)
{
    std::vector<uint8_t> bytes;
    return ReadWholeFileBytes(source, bytes) && ReplaceFileContent(target, bytes);
}

BOOL ReplaceFileWithArchive(const char* path, const std::function<void(CArchive&)>& write)
{
    CMemFile memory;
    try {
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
