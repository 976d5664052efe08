#pragma once
// CQKDataTip: the program's one floating tip window, a borderless popup
// with a title band and a read-only text body. It shows near the resting
// mouse (free tips, 800 ms), at an anchor (250 ms) or at once and pinned
// (caption help), and hides on keys and on the mouse moving away.
// ShowDataTip is the entry of dialogs, buttons and the drawing library;
// control tips come from DialogTip.cfg.

#include <map>
#include <memory>

#include "platform/controls/Edit.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"

class CPymButton;

// Show flags.
constexpr DWORD DATATIP_PINNED = 0x10000;
constexpr DWORD DATATIP_CONTROL_TIP = 0x40000;
constexpr DWORD DATATIP_STICKY = 0x1000000;
constexpr DWORD DATATIP_ANCHORED = 0x2000000;
constexpr DWORD DATATIP_H_START = 0x4000000;
constexpr DWORD DATATIP_H_END = 0x8000000;
constexpr DWORD DATATIP_H_CENTRE = 0x10000000;
constexpr DWORD DATATIP_V_BELOW = 0x20000000;
constexpr DWORD DATATIP_V_ABOVE = 0x40000000;
constexpr DWORD DATATIP_V_CENTRE = 0x80000000;

// The body: read-only multi-line edit that drags the tip.
class CDataTipEdit : public CEdit {
public:
    static constexpr UINT kId = 10001;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point) {}
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

class CQKDataTip : public CWnd {
    DECLARE_DYNCREATE(CQKDataTip)
public:
    static constexpr UINT kPinButton = 4097;
    static constexpr UINT kCloseButton = 4098;
    static constexpr int kTitleHeight = 15;
    static constexpr int kButtonSize = 14;
    static constexpr int kMinWidth = 130;
    static constexpr int kMaxLines = 8;

    // Body lines before the scroll bar, and the show delays (the main frame
    // replaces them from its options).
    static int s_maxLines;
    static UINT s_freeDelay;
    static UINT s_anchoredDelay;

    CQKDataTip();
    ~CQKDataTip() override;

    virtual BOOL Create(CWnd* pParent, DWORD flags);
    virtual void SetStyle(CFont* textFont, CFont* titleFont, COLORREF* background, COLORREF* text,
                          COLORREF* titleBackground, COLORREF* titleText);
    virtual void Reposition(int x, int y);
    virtual COLORREF& GetBackColor();
    virtual COLORREF& GetTextColor();
    virtual COLORREF& GetTitleBackColor();
    virtual COLORREF& GetTitleTextColor();
    virtual CWnd* CreateButton(UINT id);
    virtual void DeleteButtons();
    virtual void OnButton(UINT id);
    BOOL DestroyWindow() override;

    void Show(int x, int y, const CString& title, const CString& text, CWnd* owner, DWORD flags);
    void Hide();
    void ShowNow();

    bool IsPinned() const { return (m_flags & DATATIP_PINNED) != 0; }
    DWORD GetFlags() const { return m_flags; }
    const CString& GetTitle() const { return m_title; }
    const CString& GetText() const { return m_text; }
    CSize GetBodySize() const { return {m_width, m_height}; }
    UINT_PTR GetShowTimer() const { return m_showTimer; }
    CEdit& GetBody() { return m_body; }
    // Runs the pending show now, as its timer would (tests drive time this way).
    void FireShowTimer();

    // The currently shown tip, or null.
    static CQKDataTip* Current();

protected:
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point) {}
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnButtonCommand(UINT id) { OnButton(id); }
    afx_msg LRESULT OnOpenDataTip(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int m_offsetX = 14;
    int m_offsetY = 14;
    int m_pointX = 0;
    int m_pointY = 0;
    BOOL m_created = FALSE;
    UINT_PTR m_showTimer = 0;
    CString m_title;
    CString m_text;
    CRect m_client;
    int m_width = kMinWidth;
    int m_height = 0;
    std::unique_ptr<CFont> m_titleFont;
    std::unique_ptr<CFont> m_textFont;
    CDataTipEdit m_body;
    std::map<UINT, std::unique_ptr<CPymButton>> m_buttons;
    BOOL m_pinToggle = FALSE;
    DWORD m_flags = 0;
    CBrush m_bodyBrush;
    CWnd* m_owner = nullptr;

    bool IsAnchored() const { return (m_flags & DATATIP_ANCHORED) && m_pointX >= 1; }
    void Measure();
    void SetPinned(bool pinned);
    void DecideFlip(CWnd* owner);
    void LayoutBody();
    friend LRESULT DataTipMouseHook(int, WPARAM, LPARAM);
};

// Shows (or, with hide, hides) the program's data tip. Flag 0x40000 takes
// the text from DialogTip.cfg for the control `window`. NULL when hidden,
// when the tip cannot be made or when the control has no tip.
CQKDataTip* ShowDataTip(int x, int y, CString caption, CString text, DWORD flags, CWnd* window, BOOL hide);
void SetDataTipStyle(CFont* textFont, CFont* titleFont, COLORREF* background, COLORREF* text,
                     COLORREF* titleBackground, COLORREF* titleText);
// The one tip, made on first use (remade when its window is gone) by the GUI
// thread, whichever thread asks; null when it cannot be made.
CQKDataTip* GetDataTip();
// Forwards to the tip's style setter when the tip exists; nothing otherwise.
void ShowDataTipAt(CFont* textFont, CFont* titleFont, COLORREF* background, COLORREF* text,
                   COLORREF* titleBackground, COLORREF* titleText);
// Deletes the tip (program end, library unload).
void DestroyDataTip();
