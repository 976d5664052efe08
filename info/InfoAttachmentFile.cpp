#include "info/InfoAttachmentFile.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>
#include <vector>

#include "core/RunLog.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShownPath.h"
#include "platform/frame/Shell.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"

namespace {

bool IsPlainExtension(const CString& extension)
{
    const int n = extension.GetLength();
    if (n < 2 || n > 9 || extension[0] != '.')
        return false;
    for (int i = 1; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

// Only documents go to the desktop's viewer: a server's attachment is never
// started as a program, and a list of what runs can never be complete
// (scripts, launchers, packages), so the types that are shown are named.
bool IsDocumentExtension(CString extension)
{
    extension.MakeLower();
    static constexpr const char* kDocuments[] = {".txt", ".htm", ".html", ".mht",  ".mhtml", ".pdf", ".doc",
                                                 ".docx", ".xls", ".xlsx", ".ppt", ".pptx", ".rtf", ".csv",
                                                 ".jpg", ".jpeg", ".png", ".gif", ".bmp"};
    return std::any_of(std::begin(kDocuments), std::end(kDocuments),
                       [&](const char* document) { return extension == document; });
}

// The files written for the viewer in this run; the viewer may still hold
// them while the program runs, so they go when it ends.
std::mutex g_writtenMutex;
std::vector<CString> g_written;

void KeepForRemoval(const CString& path)
{
    const std::lock_guard<std::mutex> lock(g_writtenMutex);
    g_written.push_back(path);
}

}  // namespace

CString AttachmentExtension(const CString& fileName)
{
    const int dot = fileName.ReverseFind('.');
    if (dot < 0)
        return CString();
    const CString extension = fileName.Mid(dot);
    return IsPlainExtension(extension) ? extension : CString();
}

CString OpenInfoAttachment(CString& path, const void* data, uint32_t length, const CString& extension)
{
    path.Empty();
    if (!extension.IsEmpty() && !IsPlainExtension(extension)) {
        WriteRunLog("附件扩展名无效, 未打开: " + extension);
        return CString();
    }
    if (!IsDocumentExtension(extension)) {
        WriteRunLog("附件不是可查看的文档类型, 未打开: " + extension);
        return CString();
    }
    char folder[MAX_PATH + 1] = {};
    const DWORD size = GetTempPathA(sizeof folder, folder);
    if (size == 0 || size > MAX_PATH)
        return CString();
    char name[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder, "attach", 0, name) == 0)
        return CString();
    const CString target = CString(name) + extension;
    // The name was reserved by an empty file; the attachment is written
    // beside it under the name with the extension, so the reservation goes.
    DeleteFileA(name);
    if (!ReplaceFileContent(target, data, length)) {
        WriteRunLog("无法写入附件文件: " + ShownPath(target));
        return CString();
    }
    KeepForRemoval(target);
    CWnd* main = AfxGetMainWnd();
    ShellExecuteA(main ? main->GetSafeHwnd() : nullptr, nullptr, target, nullptr, nullptr, SW_SHOWNORMAL);
    path = target;
    return path;
}

CString WriteTemporaryInfoPage(const CString& folder, const char* prefix, const CString& extension, const void* data,
                               size_t length)
{
    if (folder.IsEmpty() || !IsPlainExtension(extension))
        return CString();
    CreateDirectoryA(folder, nullptr);
    // The system reserves a name no file of the folder has; the page takes
    // that name with its extension, and the reservation stays beside it
    // until both go, so no later page can be given the same name.
    char reserved[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder, prefix, 0, reserved) == 0)
        return CString();
    KeepForRemoval(reserved);
    const CString target = CString(reserved) + extension;
    if (!ReplaceFileContent(target, data, length)) {
        WriteRunLog("无法写入资讯页面文件: " + ShownPath(target));
        return CString();
    }
    KeepForRemoval(target);
    return target;
}

CString NewTemporaryInfoFile(const char* prefix, const CString& extension)
{
    if (!IsPlainExtension(extension))
        return CString();
    char folder[MAX_PATH + 1] = {};
    const DWORD size = GetTempPathA(sizeof folder, folder);
    if (size == 0 || size > MAX_PATH)
        return CString();
    char reserved[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder, prefix, 0, reserved) == 0)
        return CString();
    KeepForRemoval(reserved);
    const CString target = CString(reserved) + extension;
    KeepForRemoval(target);
    return target;
}

void RemoveTemporaryInfoFiles()
{
    std::vector<CString> written;
    {
        const std::lock_guard<std::mutex> lock(g_writtenMutex);
        written.swap(g_written);
    }
    for (const CString& path : written)
        DeleteFileA(path);
}
