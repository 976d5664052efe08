#include "info/InfoAttachmentFile.h"

#include <algorithm>
#include <cctype>
#include <iterator>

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
    CWnd* main = AfxGetMainWnd();
    ShellExecuteA(main ? main->GetSafeHwnd() : nullptr, nullptr, target, nullptr, nullptr, SW_SHOWNORMAL);
    path = target;
    return path;
}
