#pragma once
// Title and line style of a figure or an indicator output: the texts of the
// title and the look of the line, the last five fields shaped like a public
// colour item and copied from one as a unit.

#include <cstdint>

#include "draw/base/PublicData.h"
#include "platform/base/CString.h"

struct IndicatorLineStyle {
    CString m_strName;
    CString m_strDescription;
    CString m_strParamText;
    uint16_t m_wFlags = 0;
    int16_t m_nColorId = -1;
    COLORREF m_crColor = 0xFFFFFF;
    int32_t m_nPenStyle = 0;
    int32_t m_nPenWidth = 0;
    CString m_strColorName;

    void SetColorItem(const CColorItem& item)
    {
        m_nColorId = item.m_nId;
        m_crColor = item.m_crColor;
        m_nPenStyle = item.m_nPenStyle;
        m_nPenWidth = item.m_nPenWidth;
        m_strColorName = item.m_strName;
    }
};
