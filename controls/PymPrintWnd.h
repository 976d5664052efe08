#pragma once
// CPymPrintWnd: the top-level frame a view opens its print preview in.
// When it goes it tells the opening view ("PYM PRINT ONPRINT"), gives the
// keyboard focus back and clears the opener's pointer to it. It draws the
// opening view, so it goes when that view goes (OpenerGone).

#include "platform/frame/FrameWnd.h"
#include "platform/window/MessageMap.h"

class CView;

class CPymPrintWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CPymPrintWnd)
public:
    // The frame resource (menu "操作" with the preview commands).
    static constexpr UINT kFrameResource = 426;

    CPymPrintWnd();
    CPymPrintWnd(CWnd* focusWindow, CPymPrintWnd** frameSlot, CView* openingView);
    ~CPymPrintWnd() override;

    // The opening view is being destroyed: the frame goes at once and
    // touches neither the view nor its pointer to the frame again.
    void OpenerGone();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    HWND m_focusWindow = nullptr;
    CPymPrintWnd** m_frameSlot = nullptr;
    HWND m_openingView = nullptr;
};
