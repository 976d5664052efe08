/*
 * Lists the user's running processes from the process file system and brings one of their windows
 * to the front. ActivateRunningProgram ties the parts together: it enumerates a list, walks it,
 * matches each executable name against a path and passes the matching id on to the window search.
 * Enumerate has to run before GetNext, since it fills the entries and resets the cursor that
 * GetNext advances. The list owns its entries, so a pointer from GetNext is good only until the
 * next enumeration or the list's end.
 */
#include "shell/ProcessManager.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

constexpr const char* kProcRoot = "/proc";

// Only the processes this user runs: they are the ones whose windows the
// user can be shown.
bool OwnedByThisUser(const std::string& folder)
{
    // A process can end between the folder read and this call; stat then fails and the process
    // counts as not the user's.
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && info.st_uid == ::getuid();
}

CString ExecutableName(const std::string& folder)
{
    char target[PATH_MAX] = {};
    // readlink writes no terminating zero, so the returned length alone marks the end of the path.
    const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    std::string path;
    if (length > 0) {
        path.assign(target, static_cast<size_t>(length));
        // A replaced executable reads "... (deleted)".
        const std::string deleted = " (deleted)";
        // "/opt/app (deleted)" becomes "/opt/app". The path must be longer than the suffix, so the
        // cut never leaves it empty.
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
    } else {
        // Kernel threads and processes without an executable: their command name.
        FILE* comm = std::fopen((folder + "/comm").c_str(), "rb");
        if (!comm)
            return CString();
        char name[64] = {};
        const size_t read = std::fread(name, 1, sizeof name - 1, comm);
        std::fclose(comm);
        path.assign(name, read);
        // The kernel ends the command name with a line feed, which would otherwise stay in the
        // name and spoil the match.
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return CString(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
}

struct WindowSearch {
    DWORD processId = 0;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId)
        search->windows.push_back(window);
    // TRUE keeps the enumeration going, so all windows of the process are gathered before one is
    // chosen.
    return TRUE;
}

}  // namespace

bool CProcessList::Enumerate() { return EnumerateFrom(kProcRoot); }

bool CProcessList::EnumerateFrom(const char* root)
{
    // Cleared before the folder is opened, so a failed read leaves an empty list and not the
    // previous one.
    m_entries.clear();
    m_cursor = 0;
    DIR* folder = ::opendir(root);
    if (!folder)
        return false;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(entry->d_name, &end, 10);
        // Only names that are wholly a number are processes: "1234" passes, while "self" and "12a"
        // stop at a letter and "0" is refused.
        if (!end || *end != '\0' || id == 0 || id > UINT32_MAX)
            continue;
        const std::string path = std::string(root) + "/" + entry->d_name;
        if (!OwnedByThisUser(path))
            continue;
        CString name = ExecutableName(path);
        // No name means that neither the link nor the command name gave one, for instance because
        // the process has just ended.
        if (!name.IsEmpty())
            m_entries.push_back(std::make_unique<CProcessEntry>(static_cast<uint32_t>(id), std::move(name)));
    }
    ::closedir(folder);
    return true;
}

CProcessEntry* CProcessList::GetNext()
{
    if (m_cursor >= m_entries.size())
        return nullptr;
    return m_entries[m_cursor++].get();
}

namespace {

class CProcFolderList : public CProcessList {
public:
    explicit CProcFolderList(std::string root) : m_root(std::move(root)) {}
    bool Enumerate() override { return EnumerateFrom(m_root.c_str()); }

private:
    // A copy, so the caller's string need not outlive the list.
    std::string m_root;
};

}  // namespace

std::unique_ptr<CProcessList> CreateProcessList() { return std::make_unique<CProcessList>(); }

std::unique_ptr<CProcessList> CreateProcessListAt(const char* root)
{
    return std::make_unique<CProcFolderList>(root ? root : kProcRoot);
}

bool CProcessManager::ActivateProcessWindow(uint32_t processId)
{
    WindowSearch search;
    search.processId = processId;
    ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.windows) {
        char title[1024] = {};
        // Child and owned windows have a parent here, and untitled or hidden ones are helpers the
        // user could not recognise.
        if (::GetParent(window) || ::GetWindowTextA(window, title, sizeof title - 1) <= 0 ||
            !::IsWindowVisible(window))
            continue;
        if (::IsIconic(window))
            ::ShowWindow(window, SW_RESTORE);
        ::SetForegroundWindow(window);
        ::SetActiveWindow(window);
        ::SetFocus(window);
        return true;
    }
    return false;
}

bool CProcessManager::FormatErrorText(DWORD code, CString* text)
{
    if (code == 0)
        return false;
    const char* message = std::strerror(static_cast<int>(code));
    // The C library answers unknown codes with "Unknown error" and the number; the 13 characters
    // compared are that prefix. The caller's text stays unchanged on false.
    if (!message || !*message || std::strncmp(message, "Unknown error", 13) == 0)
        return false;
    *text = message;
    return true;
}

void CProcessManager::ShowError(DWORD code, const char* text)
{
    CString system;
    if (!FormatErrorText(code, &system))
        system = "Unknown error.";
    CString message(text ? text : "");
    message += "\r\n";
    message += system;
    AfxMessageBox(message.GetString(), MB_ICONERROR);
}

bool ActivateRunningProgram(const char* filePath, CProcessList* list)
{
    if (!filePath)
        return false;
    CString path(filePath);
    path.MakeLower();
    // Keeps the default list alive for the whole function, as the loop uses pointers into it.
    std::unique_ptr<CProcessList> running;
    if (!list) {
        running = CreateProcessList();
        list = running.get();
    }
    if (!list->Enumerate())
        return false;
    CProcessManager manager;
    while (CProcessEntry* entry = list->GetNext()) {
        CString name = entry->Name();
        name.MakeLower();
        // Both sides are in lower case by now. The first match settles the result, even when its
        // process has no window to show.
        if (!name.IsEmpty() && path.Find(name.GetString()) >= 0)
            return manager.ActivateProcessWindow(entry->Id());
    }
    return false;
}
