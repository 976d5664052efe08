#pragma once
// The in-memory record of one page: its properties from the page settings
// file and the market types it opens for (the integer array it derives from).

#include "platform/base/Array.h"
#include "platform/base/CString.h"

class PageInfo : public CArray<int, int> {
public:
    PageInfo() = default;
    PageInfo(const PageInfo& other) : CArray<int, int>() { CopyFrom(other); }
    PageInfo& operator=(const PageInfo& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // Copies every field, the open types included; a NULL source leaves the
    // record as it is (a frame given no record keeps its defaults).
    void CopyFrom(const PageInfo* other);
    void CopyFrom(const PageInfo& other) { CopyFrom(&other); }

    int GetTemplateId() const { return m_nTemplateId; }
    // An empty list fits every market; a zero part of an entry is a wildcard.
    BOOL AppliesToMarket(int marketType) const;

    int m_nTemplateId = 26043;
    CString m_strName;
    CString m_strHotKey;
    CString m_strDescription;
    int m_nMenuId = 0;
    int m_nMainMenuId = 0;
    int m_nToolBarId = 0;
    int m_nShowInMainMenu = 1;
    CString m_strOpenCode;
    int m_nNoResize = 0;
    int m_nAutoZoom = 1;
    int m_nGroup = 0;
    int m_nNotOverwritable = 0;
    int m_nStyleMask = 0xFFFF;
    int m_nMinWidth = 600;
    int m_nMinHeight = 400;
    CString m_strFixedTabName;
};
