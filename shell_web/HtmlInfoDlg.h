#pragma once
// CHtmlInfoDlg: a borderless child dialog carrying one web view whose page's
// links are program commands (open a page, a web address, a menu command of
// the main window, a menu, an information column's titles). The information
// tree bar shows the information menu page ("leftInfo.htm") in one. Until
// the page has loaded the panel shows the face's loading picture and
// "数据装载中...".

#include "formula/engine/SharedRecords.h"
#include "controls/PymBaseDialog.h"
#include "web/QKHtmlView.h"

class CHtmlInfoDlg : public CPymBaseDialog, public IHtmlViewHost {
    DECLARE_DYNAMIC(CHtmlInfoDlg)
public:
    static constexpr UINT IDD = 10275;
    static constexpr UINT kViewId = 10163;

    // Makes the panel's window as a child of parent and shows it; the
    // panel deletes itself when its window goes and clears *ownerSlot then.
    // Without a window (IsMade() false) the object stays the caller's.
    CHtmlInfoDlg(CWnd* parent, CWnd** ownerSlot, const CString& page);
    bool IsMade() const { return m_hWnd != nullptr; }

    // The address of a page text: a web address (beginning "http://" or
    // "www.", in any case) with "%username%" and "%password%" replaced by
    // the login's; any other text names a file of the first face folder.
    static CString PageAddress(const CString& page, const CString& user, const CString& password);
    // Shows the page of the text (the address rule above), the browser
    // asked to refresh what has expired first.
    void Navigate(const CString& page);
    // The view, made on first call.
    CQKHtmlView* GetHtmlView();
    const CString& GetAddress() const { return m_strUrl; }
    bool IsLoaded() const { return m_bLoaded != 0; }

    CWnd* GetHostWindow() override { return this; }
    void OnExpressCommand(const CString&) override {}
    void OnAddUserCommand(const CString&) override {}

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The view goes with the panel.
    void ClosePanel();

protected:
    // A panel is no dialog to be ended by Enter or Esc.
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg LRESULT OnClickUrl(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRunLinks(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetAddress(const CString& page);

    CQKHtmlView* m_pView = nullptr;  // deletes itself when its window goes
    CString m_strUrl;
    DragDataRecord m_dragData{};
    int m_bLoaded = 0;
    std::vector<CString> m_pendingLinks;
};

// The information tree bar's page panel is this dialog from now on.
void InstallHtmlInfoPanel();
