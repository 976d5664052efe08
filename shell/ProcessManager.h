#pragma once
// The process manager: the processes of this user on this machine (id and
// executable file name) and bringing a process's main window to the front.
// A program that is already running is activated instead of being started
// a second time.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CProcessEntry {
public:
    CProcessEntry(uint32_t id, CString name) : m_id(id), m_name(std::move(name)) {}
    virtual ~CProcessEntry() = default;

    uint32_t Id() const { return m_id; }
    // The executable's file name without its folder.
    const CString& Name() const { return m_name; }

private:
    uint32_t m_id;
    CString m_name;
};

class CProcessList {
public:
    virtual ~CProcessList() = default;
    // Lists the processes anew (the cursor back at the first); false when
    // the system's list cannot be read.
    virtual bool Enumerate();
    // The next entry, NULL after the last (the cursor stays at the end).
    virtual CProcessEntry* GetNext();

protected:
    // Reads the processes from the process file system below the root.
    bool EnumerateFrom(const char* root);

    std::vector<std::unique_ptr<CProcessEntry>> m_entries;
    size_t m_cursor = 0;
};

// A list of the running processes (the caller owns it).
std::unique_ptr<CProcessList> CreateProcessList();
// The same read from another process folder (tests).
std::unique_ptr<CProcessList> CreateProcessListAt(const char* root);

class CProcessManager {
public:
    CProcessManager() = default;
    virtual ~CProcessManager() = default;

    // Restores (when minimised) and activates the first visible, titled,
    // parentless top-level window of the process; false when it has none.
    bool ActivateProcessWindow(uint32_t processId);
    // The system's text for the error code, false when there is none.
    static bool FormatErrorText(DWORD code, CString* text);
    // The text, a line break and the system's text for the code (or
    // "Unknown error."), in an error box.
    virtual void ShowError(DWORD code, const char* text);
};

// Activates a running copy of the program whose file path contains (case
// aside) a process's executable name: the first such process of the list
// (NULL: the running processes) answers; true when a window was activated.
bool ActivateRunningProgram(const char* filePath, CProcessList* list = nullptr);
