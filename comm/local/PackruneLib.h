#pragma once
// The binding of the outside compression library "Packrune.dll", bound by
// name on first use, and the unpacking and file-type tests built on it.
// Only UnZip (archive path, destination folder) is called; a missing
// library or export makes every call return 0.

#include "platform/base/WinTypes.h"

class CPackruneLib {
public:
    CPackruneLib() = default;
    virtual ~CPackruneLib();
    CPackruneLib(const CPackruneLib&) = delete;
    CPackruneLib& operator=(const CPackruneLib&) = delete;

    // 1 when already loaded; else loads the library and looks up every
    // export (a missing one stays null): 1, or 0 when the library is missing.
    BOOL Load();
    // UnZip of the library, or 0 while it is missing.
    int UnZip(const char* archive, const char* folder);
    bool IsLoaded() const { return m_hModule != nullptr; }

    using ZipFn = int (*)(const char*, const char*);

    HMODULE m_hModule = nullptr;
    // The exports, in the library's order.
    FARPROC m_pZip = nullptr;
    ZipFn m_pUnZip = nullptr;
    FARPROC m_pZipMultiFiles = nullptr;
    FARPROC m_pPymZipup = nullptr;
    FARPROC m_pPymUnzip = nullptr;
    FARPROC m_pPymSZipup = nullptr;
    FARPROC m_pPymSUnzip = nullptr;
};

// The one instance, created on first use, which then tries Load once.
CPackruneLib* GetPackruneLib();
// Deletes the instance (freeing the library); at program clean-up.
void FreePackruneLib();

// Unpacks the archive into the existing folder: the result of UnZip, or 0
// when a path is empty, the archive is not readable, the folder does not
// exist or the call fails.
int UnzipFile(const char* archive, const char* folder);
// 1 when the file starts with the ZIP local-header signature "PK\3\4".
int IsZipFile(const char* path);
// 1 when the text after the path's last '.', trimmed of blanks, equals the
// extension (without dot) ignoring case; 0 otherwise and without a '.'.
int HasExtension(const char* path, const char* extension);
