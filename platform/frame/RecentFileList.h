#pragma once
// CRecentFileList: the most recently used files, kept in the program
// profile (section "Recent File List", entries "File1", "File2", ...) and
// shown in the File menu as commands ID_FILE_MRU_FILE1 and up.

#include <vector>

#include "platform/base/CString.h"

class CCmdUI;

class CRecentFileList {
public:
    CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize, int nMaxDispLen = 40);
    virtual ~CRecentFileList() = default;

    int GetSize() const { return static_cast<int>(m_arrNames.size()); }
    CString& operator[](int nIndex) { return m_arrNames[static_cast<size_t>(nIndex)]; }
    // Puts the path first (an entry of the same path, ignoring case, moves up).
    virtual void Add(LPCSTR lpszPathName);
    virtual void Remove(int nIndex);
    virtual void ReadList();
    virtual void WriteList();
    // Replaces the menu item of the update with one item per file.
    virtual void UpdateMenu(CCmdUI* pCmdUI);

    UINT m_nStart;
    CString m_strSectionName;
    CString m_strEntryFormat;
    int m_nMaxDisplayLength;

private:
    std::vector<CString> m_arrNames;
};
