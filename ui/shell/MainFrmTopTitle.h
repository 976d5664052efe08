#pragma once
// CMainFrmTopTitle: the dialog bar that hosts an information page as a
// hypertext strip (its second mode). The status bar host makes one above
// the status window when the option file switches the strip on; the page
// window comes from the same maker as the main dialog bar's page, so
// without the browser control the strip stays empty.

#include "platform/base/CString.h"
#include "ui/controls/DialogBarBase.h"

constexpr UINT IDD_TOP_TITLE_HYPERTEXT = 30884;
constexpr UINT TOP_TITLE_BAR_STYLE = 0x2830;

class CMainFrmTopTitle : public CDialogBarBase {
    DECLARE_DYNAMIC(CMainFrmTopTitle)
public:
    enum Mode { kButtonGroups = 0, kHypertext = 1 };
    // mode, orientation (1 horizontal) and the text: the address of the
    // page in the hypertext mode.
    CMainFrmTopTitle(int mode, int orientation, const char* text);
    ~CMainFrmTopTitle() override;

    int Mode() const { return m_mode; }
    const CString& Text() const { return m_text; }
    // The hosted page window, NULL when there is none.
    CWnd* InfoPage() const { return m_infoPage; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void LayoutPage();

    int m_mode;
    int m_orientation;
    CString m_text;
    CWnd* m_infoPage = nullptr;
};
