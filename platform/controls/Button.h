/*
 * Gives a button window a typed interface. The object declares no fields, so check, highlight and
 * images are asked of the window, mostly by BM_ messages whose parameters and replies are cast
 * here. Drawing comes the other way: the parent's notification arrives in OnChildNotify, and
 * DrawItem is the hook for derived classes.
 */
#pragma once
// CButton: the class library's button object (push, check, radio, group
// box, owner-drawn). Owner-drawn buttons draw in DrawItem, which the
// parent hands back to the button (WM_DRAWITEM reflection).

#include "platform/controls/WinControls.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/Wnd.h"

class CBitmap;

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton() = default;
    ~CButton() override;

    virtual BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    // Taken from the window style rather than by a message; the mask keeps the low 16 bits, where
    // button styles lie, so 0x50010003 gives 3.
    UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFFu); }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE)
    {
        SendMessage(BM_SETSTYLE, nStyle, static_cast<LPARAM>(bRedraw));
    }
    // Shares BM_SETIMAGE with SetBitmap; wParam alone tells the window which kind of handle lParam
    // carries.
    HICON SetIcon(HICON hIcon)
    {
        return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON)); }
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
    void Click() { SendMessage(BM_CLICK); }

    // Owner-drawn buttons override this.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
