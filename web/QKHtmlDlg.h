#pragma once
// CQKHtmlDlg: the modeless web dialog (one for the program) with a tab strip
// over one web view. Its first tab is the built-in account form, whose
// submission becomes an add-user request (0x0B30); express links send a
// batch of texts; files the server sends back are stored in the program's
// temporary folder and shown.

#include <memory>

#include "platform/controls/TabCtrl.h"
#include "controls/PymBaseDialog.h"
#include "web/QKHtmlView.h"

struct HtmlTabItem {
    uint16_t nFlags = 0;  // 0x40 resource page (0x100: an HTML resource id), 0x10 download-index page
    CString strCaption;
    CString strValue;
};

class CQKHtmlDlg : public CPymBaseDialog, public IHtmlViewHost {
public:
    static constexpr UINT IDD = 10044;
    static constexpr UINT kTab = 10163;

    explicit CQKHtmlDlg(CWnd* parent = nullptr);
    ~CQKHtmlDlg() override;

    // Opens the one dialog (parent: the main window) or shows it again.
    static CQKHtmlDlg* ShowHtmlDialog(int nCmdShow);
    static CQKHtmlDlg* Instance();

    CWnd* GetHostWindow() override { return this; }
    void OnExpressCommand(const CString& text) override;
    void OnAddUserCommand(const CString& text) override;
    CQKHtmlView* GetView() const { return m_pView; }
    // Runs the current tab's page; the argument replaces an address tab's own.
    void RunTabAction(const CString& argument);

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnServerFiles(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClickUrl(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Sends a request to the information site through the active page
    // frame's information route; FALSE without a page frame.
    BOOL SendRequest(const std::vector<uint8_t>& request);
    CRect TabDisplayArea();

    CQKHtmlDlg** m_ppSelf = nullptr;
    CQKHtmlView* m_pView = nullptr;  // a view: deletes itself when its window goes
    CTabCtrl m_wndTab;
    std::vector<std::unique_ptr<HtmlTabItem>> m_items;
};

// The account form's page (resource 10045).
const char* AccountFormHtml();

// Command 30021 of the page frames opens the dialog.
void InstallHtmlDialogCommand();
