#pragma once
// CMaindialogbar: the thin bar across the top of the main frame that hosts
// the information page "top.htm". The page window (the information page
// dialog, which runs the page's links) comes from a maker the program
// installs where the browser control is available; without one the bar
// stays empty.

#include "controls/DialogBarBase.h"

constexpr UINT IDD_MAIN_DIALOG_BAR = 30875;
constexpr UINT MAIN_DIALOG_BAR_STYLE = 0x2830;
constexpr int MAIN_DIALOG_BAR_HEIGHT = 55;
constexpr const char* MAIN_DIALOG_BAR_PAGE = "top.htm";

// Makes the page window as a child of the bar showing the page; the window
// clears *ownerSlot when it is destroyed. NULL when it cannot be made.
using TopPageMaker = CWnd* (*)(CWnd* bar, CWnd** ownerSlot, const char* page);
void SetTopPageMaker(TopPageMaker maker);
TopPageMaker GetTopPageMaker();

class CMaindialogbar : public CDialogBarBase {
    DECLARE_DYNAMIC(CMaindialogbar)
public:
    ~CMaindialogbar() override;
    // Makes the bar in the main frame.
    BOOL CreateIn(CFrameWnd* mainFrame);
    // The hosted page window, NULL when there is none.
    CWnd* InfoPage() const { return m_infoPage; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // The page is closed as the bar goes.
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_infoPage = nullptr;
};
