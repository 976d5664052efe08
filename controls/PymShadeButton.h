#pragma once
// CPymShadeButton: the flat owner-drawn push button that replaces the plain
// push buttons of the program's dialogs, pages and sheets. A one-pixel
// black frame; the window colour under the mouse, the tooltip background
// when focused, the button face otherwise; the pushed look follows the
// mouse while the button is held; the button's tip from DialogTip.cfg shows
// while the mouse moves over it.

#include "platform/controls/Button.h"
#include "platform/window/MessageMap.h"

class CPymShadeButton : public CButton {
    DECLARE_DYNAMIC(CPymShadeButton)
public:
    // Kinds of DrawFrame.
    static constexpr int kFramePlain = 0;
    static constexpr int kFrameHover = 1;
    static constexpr int kFrameFocus = 2;

    CPymShadeButton();
    ~CPymShadeButton() override;

    // Subclasses the button and makes it owner-drawn; the subclassing result.
    BOOL AttachShadeButton(HWND button);

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    // Fills the rectangle by kind and frames it in black; FALSE without a DC.
    virtual BOOL DrawFrame(HDC dc, RECT rect, int kind);

    bool IsHover() const { return m_hover != 0; }
    bool IsPressed() const { return m_pressed != 0; }
    const CString& GetTipText() const { return m_tipText; }
    void SetTipText(const CString& text) { m_tipText = text; }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    // The pushed look follows the pointer while the button holds the
    // capture; true when the state changed (the change repaints).
    bool FollowPointer(POINT screenPoint);

    BYTE m_hover = 0;
    BYTE m_pressed = 0;
    CString m_tipText;
    COLORREF m_textColor;
};
