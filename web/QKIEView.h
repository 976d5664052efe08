#pragma once
// CQKIEView: one browser tab of the browser manager page. Before the browser
// follows an address the view filters it: blocked addresses are dropped,
// stock links open the stock's page, "LOCAL:POPOOL" and "CLOSEWINDOW" are
// commands; anything else loads.

#include "platform/web/HtmlView.h"
#include "web/QKHtmlLink.h"

struct IEAddressRule {
    enum Kind {
        Navigate,   // loads
        Blocked,    // listed under "过滤地址": never loaded
        Stock,      // "STOCK:": the stock's page
        StockPool,  // "LOCAL:POPOOL": command 40625 to the main window
        CloseTab,   // "CLOSEWINDOW" inside a manager: the tab closes
    };
    Kind kind = Navigate;
    StockCode code{};
};

// `blocked` is the profile's value under "过滤地址" for the address.
IEAddressRule ClassifyIEAddress(const CString& address, int blocked, bool inManager);

class CQKIEView : public CHtmlView {
    DECLARE_DYNCREATE(CQKIEView)
public:
    CQKIEView() = default;
    CString GetPageTitle() const { return GetLocationName(); }
    void OnDraw(CDC* pDC) override { CHtmlView::OnDraw(pDC); }
    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;

protected:
    afx_msg LRESULT OnRunRule(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    IEAddressRule m_pending;
};
