/*
 * Copies page records and matches a record's open types against a market type.
 */
#include "pages/PageInfo.h"

void PageInfo::CopyFrom(const PageInfo* other)
{
    if (!other)
        return;
    // Copies the inherited array of open types; the named fields follow one by one, so a new field
    // needs its own line here.
    Copy(*other);
    m_nTemplateId = other->m_nTemplateId;
    m_strName = other->m_strName;
    m_strHotKey = other->m_strHotKey;
    m_strDescription = other->m_strDescription;
    m_nMenuId = other->m_nMenuId;
    m_nMainMenuId = other->m_nMainMenuId;
    m_nToolBarId = other->m_nToolBarId;
    m_nShowInMainMenu = other->m_nShowInMainMenu;
    m_strOpenCode = other->m_strOpenCode;
    m_nNoResize = other->m_nNoResize;
    m_nAutoZoom = other->m_nAutoZoom;
    m_nGroup = other->m_nGroup;
    m_nNotOverwritable = other->m_nNotOverwritable;
    m_nStyleMask = other->m_nStyleMask;
    m_nMinWidth = other->m_nMinWidth;
    m_nMinHeight = other->m_nMinHeight;
    m_strFixedTabName = other->m_strFixedTabName;
}

BOOL PageInfo::AppliesToMarket(int marketType) const
{
    if (GetSize() == 0)
        return TRUE;
    // Each of the three parts is tested separately: entry 0x1100 has a zero low byte and fits
    // 0x1101, but not 0x1201, whose middle part differs.
    auto partFits = [marketType](int entry, int mask) {
        return (entry & mask) == 0 || (entry & mask) == (marketType & mask);
    };
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        int entry = GetAt(i);
        if (partFits(entry, 0xF000) && partFits(entry, 0x0F00) && partFits(entry, 0x00FF))
            return TRUE;
    }
    return FALSE;
}
