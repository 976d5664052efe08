#pragma once
// CDateTimeCtrl: the class library's date and time picker object. Times are
// CTime (64-bit, so 2038 and later work) or SYSTEMTIME; a null CTime* or
// GDT_NONE means "no date" (DTS_SHOWNONE).

#include "platform/base/Time.h"
#include "platform/controls/CommCtrl.h"
#include "platform/window/Wnd.h"

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    CDateTimeCtrl() = default;
    ~CDateTimeCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Display format: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, h hh H HH,
    // m mm, s ss, t tt and 'literal' text; null restores the default.
    BOOL SetFormat(LPCSTR pstrFormat) { return static_cast<BOOL>(SendMessage(DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(pstrFormat))); }

    BOOL SetTime(const CTime* pTimeNew);
    BOOL SetTime(const CTime& timeNew) { return SetTime(&timeNew); }
    BOOL SetTime(const SYSTEMTIME* pTimeNew = nullptr);
    DWORD GetTime(CTime& timeDest) const;
    DWORD GetTime(LPSYSTEMTIME pTimeDest) const
    {
        return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
    }

    BOOL SetRange(const CTime* pMinRange, const CTime* pMaxRange);
    BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange);
    DWORD GetRange(CTime* pMinRange, CTime* pMaxRange) const;
    DWORD GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const;

    // The drop-down calendar while it is open, else null.
    CWnd* GetMonthCalCtrl() const;
    COLORREF SetMonthCalColor(int iColor, COLORREF ref)
    {
        return static_cast<COLORREF>(SendMessage(DTM_SETMCCOLOR, static_cast<WPARAM>(iColor), static_cast<LPARAM>(ref)));
    }
    COLORREF GetMonthCalColor(int iColor) const
    {
        return static_cast<COLORREF>(SendMessage(DTM_GETMCCOLOR, static_cast<WPARAM>(iColor)));
    }
    void SetMonthCalFont(HFONT hFont, BOOL bRedraw = TRUE)
    {
        SendMessage(DTM_SETMCFONT, reinterpret_cast<WPARAM>(hFont), static_cast<LPARAM>(bRedraw));
    }
    CFont* GetMonthCalFont() const;
};
