/*
 * Wraps the scroll bar messages in typed methods. The range, page and position live in the
 * control's window and are asked for on each call, so the window must be created before they are
 * used.
 */
#pragma once
// CScrollBar: the class library's scroll bar control object.

#include "platform/controls/WinControls.h"
#include "platform/window/Wnd.h"

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    CScrollBar() = default;
    ~CScrollBar() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetScrollPos() const { return static_cast<int>(SendMessage(SBM_GETPOS)); }
    // Returns the previous position, not the new one.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE)
    {
        return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(nPos), static_cast<LPARAM>(bRedraw)));
    }
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const
    {
        SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
    }
    // Whether to redraw is carried by the choice of message, because both parameters are taken up
    // by the ends of the range.
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE)
    {
        SendMessage(bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), static_cast<LPARAM>(nMaxPos));
    }
    void ShowScrollBar(BOOL bShow = TRUE) { ShowWindow(bShow ? SW_SHOW : SW_HIDE); }
    BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH)
    {
        return static_cast<BOOL>(SendMessage(SBM_ENABLE_ARROWS, nArrowFlags));
    }
    // The message returns the scroll position, which may rightly be 0, so it isn't passed on as a
    // success value.
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        SendMessage(SBM_SETSCROLLINFO, static_cast<WPARAM>(bRedraw), reinterpret_cast<LPARAM>(lpScrollInfo));
        return TRUE;
    }
    // Overwrites the caller's fMask with nMask, so fields to be read are chosen by the argument.
    // The pointer must not be null.
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL)
    {
        lpScrollInfo->fMask = nMask;
        return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpScrollInfo)));
    }
    int GetScrollLimit();
};
