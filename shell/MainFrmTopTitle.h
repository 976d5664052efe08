#pragma once
// CMainFrmTopTitle: a dialog bar in one of two modes. In the first it shows
// the button groups "Left" and "Right" of a button file (and loads
// "Middle", which it never places) and runs their buttons; in the second it
// hosts an information page as a hypertext strip. The status bar host makes
// one in the second mode above the status window when the option file
// switches the strip on; the page window comes from the same maker as the
// main dialog bar's page, so without the browser control the strip stays
// empty.

#include "platform/base/CString.h"
#include "controls/DialogBarBase.h"
#include "shell/TopToolButton.h"

constexpr UINT IDD_TOP_TITLE_HYPERTEXT = 30884;
constexpr UINT TOP_TITLE_BAR_STYLE = 0x2830;

// A command link of the hosted page, sent to the bar with
// "HTML_MSG_CLICKURL" as lParam: the link's whole text, and for a tool-bar
// link ("<any>&工具条&<kind>&<value>") its kind and value texts.
struct TopTitleLink {
    CString kind;
    CString value;
    CString text;
};
// The kind of the chart-period link: its value (dots for commas) is the
// period the active page frame selects, as typed in the keyboard wizard.
constexpr int TOP_TITLE_LINK_PERIOD = -104;

class CMainFrmTopTitle : public CDialogBarBase {
    DECLARE_DYNAMIC(CMainFrmTopTitle)
public:
    enum Mode { kButtonGroups = 0, kHypertext = 1 };
    // mode, orientation (1 horizontal) and the text: the button file of the
    // groups, or the address of the page in the hypertext mode.
    CMainFrmTopTitle(int mode, int orientation, const char* text);
    ~CMainFrmTopTitle() override;

    int Mode() const { return m_mode; }
    const CString& Text() const { return m_text; }
    // The hosted page window, NULL when there is none.
    CWnd* InfoPage() const { return m_infoPage; }
    TopToolButtonGroup& LeftGroup() { return m_left; }
    TopToolButtonGroup& RightGroup() { return m_right; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnClickUrl(WPARAM wParam, LPARAM lParam);
    // The hosted page is closed as the bar goes.
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void LayoutPage();
    void LayoutGroups();
    void PaintBackground(CDC& dc, const CRect& client);

    int m_mode;
    int m_orientation;
    CString m_text;
    const TopToolbarSettings* m_settings;
    TopToolButtonGroup m_left;
    TopToolButtonGroup m_middle;
    TopToolButtonGroup m_right;
    CWnd* m_infoPage = nullptr;
};
