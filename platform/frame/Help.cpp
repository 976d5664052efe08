/*
 * Both help calls come down to one job: cut the name to its file part, check that a regular file
 * is there, and pass the native path to the installed opener or, without one, to the desktop. They
 * differ in how they report the outcome, and the opener is shared by all threads under
 * g_openerLock.
 */
#include "platform/frame/Help.h"

#include <sys/stat.h>

#include <mutex>

#include "platform/base/PathMap.h"
#include "platform/frame/Shell.h"

namespace {

std::mutex g_openerLock;
tidemark::frame::HelpOpener g_opener;

bool OpenWithDesktop(const std::string& path)
{
    // ShellExecute reports success with a value above 32, so 33 counts as opened and 2 does not.
    return reinterpret_cast<intptr_t>(::ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) >
           32;
}

// Opens the help file; false (and the last error) when it does not exist or nothing took it.
bool OpenHelpFile(std::string file)
{
    // "file.chm::/topic.htm>window": only the file counts.
    if (const size_t topic = file.find("::"); topic != std::string::npos)
        file.resize(topic);
    if (const size_t window = file.find('>'); window != std::string::npos)
        file.resize(window);
    if (file.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string path = ToNativePath(file);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    tidemark::frame::HelpOpener opener;
    {
        // The opener is copied and the lock released before the call, so an opener that itself
        // calls SetHelpOpener does not deadlock.
        std::lock_guard guard(g_openerLock);
        opener = g_opener;
    }
    const bool opened = opener ? opener(path) : OpenWithDesktop(path);
    // Set last, so that it replaces whatever the opener left; HtmlHelpA has no other way to report
    // the outcome.
    SetLastError(opened ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return opened;
}

}  // namespace

BOOL WinHelpA(HWND, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR)
{
    if (uCommand == HELP_QUIT)
        return TRUE;
    if (!lpszHelp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return OpenHelpFile(lpszHelp) ? TRUE : FALSE;
}

HWND HtmlHelpA(HWND, LPCSTR pszFile, UINT uCommand, DWORD_PTR)
{
    if (uCommand == HH_CLOSE_ALL) {
        SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    if (!pszFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    OpenHelpFile(pszFile);
    return nullptr;
}

namespace tidemark::frame {

void SetHelpOpener(HelpOpener opener)
{
    std::lock_guard guard(g_openerLock);
    g_opener = std::move(opener);
}

}  // namespace tidemark::frame
