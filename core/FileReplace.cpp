#include "core/FileReplace.h"

#include <atomic>

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Thread.h"

namespace {

CString TemporaryNameFor(const char* path)
{
    static std::atomic<unsigned> counter{0};
    CString name;
    name.Format("%s.~%lu-%u", path, static_cast<unsigned long>(GetCurrentProcessId()), counter.fetch_add(1));
    return name;
}

}  // namespace

BOOL ReplaceFileContent(const char* path, const void* data, size_t size)
{
    if (!path || !path[0] || (size > 0 && !data) || size > 0xFFFFFFFFu)
        return FALSE;
    CString temporary = TemporaryNameFor(path);
    CFile file;
    if (!file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareExclusive))
        return FALSE;
    try {
        if (size > 0)
            file.Write(data, static_cast<UINT>(size));
        file.Close();
    } catch (const CException&) {
        file.Abort();
        DeleteFileA(temporary);
        return FALSE;
    }
    if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary);
        return FALSE;
    }
    return TRUE;
}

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
