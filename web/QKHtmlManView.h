#pragma once
// CQKHtmlManView: the page of the built-in browser: a tab manager whose tab
// holds a browser view, with an address bar above it (display mode 1) and
// a named address template (the association) in which "%s" stands for the
// current stock's code. The information view embeds it as its browser pane.

#include <memory>
#include <string>

#include "ui/pages/AddressBar.h"
#include "ui/pages/QKTabManagerView.h"
#include "web/BrowserPane.h"

class CQKIEView;

// Texts of a user-menu record.
inline constexpr int kMenuRecordAddress = 0;
inline constexpr int kMenuRecordAssocName = 256;
inline constexpr int kMenuRecordAssocString = 384;
inline constexpr int kMenuRecordSize = 640;
// Height of the address bar.
inline constexpr int kAddressBarHeight = 30;

class CQKHtmlManView : public CQKTabManagerView, public IBrowserPane, public CAddressTarget {
    DECLARE_DYNCREATE(CQKHtmlManView)
public:
    CQKHtmlManView();
    ~CQKHtmlManView() override;

    // --- the browser pane -----------------------------------------------------
    void SetDisplayMode(int mode) override;
    int GetDisplayMode() const override { return m_nDisplayMode; }
    void NavigateTo(const char* address) override;
    void LoadFromRecord(const char* record) override;
    CString GetAssocString() const override { return m_strAssocString; }
    void SetHelpKey(const char* key) override { m_strHelpKey = key ? key : ""; }
    CString GetLocation() const override;
    void Navigate(const char* address) override { GoToAddress(address); }

    // The active browser, or a new one.
    CQKIEView* GetBrowser(bool create);
    void GoToAddress(const char* address);
    // Puts an address into the address box and recognises the association.
    void SetAddressText(const char* address, const char* stockCode);
    const CString& GetAssocName() const { return m_strAssocName; }
    void SetAssociation(const char* name, const char* value);
    CAddressBar* GetAddressBar() { return m_pAddressBar.get(); }

    // The address as NavigateTo loads it: "%S" (else "%s") becomes the
    // current stock's code; without a stock the address stays as it is.
    static CString ExpandAddress(const CString& address, const CString& stockCode);
    // The user-centre login page ("/default.aspx?username="): the address
    // posted to and the form body that carries the login, so that the
    // password never stands in an address. FALSE for any other address.
    static BOOL UserCentreLogin(const CString& address, const CString& user, const CString& password,
                                CString* postAddress, std::string* body);
    // The code of the stock the program shows now (the active page's).
    static CString CurrentStockCode();
    void Layout();

    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void Serialize(CArchive& ar) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // A tab's "CLOSEWINDOW" link: the page keeps its one tab, which goes blank.
    afx_msg LRESULT OnClickUrl(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CAddressBar> m_pAddressBar;
    CQKIEView* m_pBrowser = nullptr;  // a view: deletes itself when its window goes
    int m_nDisplayMode = 1;
    CString m_strAssocName;
    CString m_strAssocString;
    CString m_strHelpKey;
};
