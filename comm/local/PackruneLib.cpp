/*
 * Binds a compression library at run time and unpacks archives with it; the two file-type tests
 * work without the library. A single instance lives in a function static: UnzipFile reaches it
 * through GetPackruneLib, which creates and loads it on the first call, and FreePackruneLib drops
 * it. A call after that would create and load it again.
 */
#include "comm/local/PackruneLib.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/base/CString.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Library.h"

namespace {

std::unique_ptr<CPackruneLib>& Instance()
{
    static std::unique_ptr<CPackruneLib> instance;
    return instance;
}

}  // namespace

CPackruneLib::~CPackruneLib()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
}

BOOL CPackruneLib::Load()
{
    if (m_hModule)
        return TRUE;
    m_hModule = LoadLibraryA("Packrune.dll");
    if (!m_hModule)
        return FALSE;
    // A missing export does not make Load fail, so each pointer needs its own null check before
    // use, as UnZip does.
    m_pZip = GetProcAddress(m_hModule, "Zip");
    m_pUnZip = reinterpret_cast<ZipFn>(GetProcAddress(m_hModule, "UnZip"));
    m_pZipMultiFiles = GetProcAddress(m_hModule, "ZipMultiFiles");
    m_pPymZipup = GetProcAddress(m_hModule, "PymZipup");
    m_pPymUnzip = GetProcAddress(m_hModule, "PymUnzip");
    m_pPymSZipup = GetProcAddress(m_hModule, "PymSZipup");
    m_pPymSUnzip = GetProcAddress(m_hModule, "PymSUnzip");
    return TRUE;
}

int CPackruneLib::UnZip(const char* archive, const char* folder)
{
    return m_pUnZip ? m_pUnZip(archive, folder) : 0;
}

CPackruneLib* GetPackruneLib()
{
    if (!Instance()) {
        Instance() = std::make_unique<CPackruneLib>();
        Instance()->Load();  // a missing library is not tried again
    }
    return Instance().get();
}

void FreePackruneLib() { Instance().reset(); }

int UnzipFile(const char* archive, const char* folder)
{
    if (!archive || !archive[0] || !folder || !folder[0])
        return 0;
    // Mode 4 asks for read permission on the archive, mode 0 only whether the folder path exists.
    if (_access(archive, 4) != 0 || _access(folder, 0) != 0)
        return 0;
    try {
        return GetPackruneLib()->UnZip(archive, folder);
    } catch (const std::exception&) {
        return 0;
    }
}

int IsZipFile(const char* path)
{
    // Reading is all the test needs, so a read-only archive is recognised too.
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return 0;
    uint8_t head[4] = {};
    UINT got = 0;
    try {
        got = file.Read(head, sizeof(head));
    } catch (const CException&) {
        return 0;
    }
    static const uint8_t kSignature[4] = {0x50, 0x4B, 0x03, 0x04};
    // A file shorter than four bytes fails on got. An archive without entries starts with another
    // signature and also gives 0.
    return got == 4 && std::memcmp(head, kSignature, 4) == 0 ? 1 : 0;
}

int HasExtension(const char* path, const char* extension)
{
    // A null path becomes empty text and ends at the missing dot. "a.tar.ZIP " with "zip" gives 1;
    // for "x.y\file" the tail is "y\file", which matches no ordinary extension.
    CString text = path ? path : "";
    int dot = text.ReverseFind('.');
    if (dot < 0)
        return 0;
    CString tail = text.Mid(dot + 1);
    tail.Trim(' ');
    return tail.CompareNoCase(extension ? extension : "") == 0 ? 1 : 0;
}
