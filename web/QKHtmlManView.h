#pragma once
// CQKHtmlManView: the page of the built-in browser: a tab manager whose tabs
// each hold a browser view, with an address bar above them (display mode 1),
// the browser menu (back, forward, zoom, print, save), the favourites, and
// a named address template (the association) in which "%s" stands for the
// current stock's code. The information view embeds it as its browser pane.

#include <memory>
#include <string>

#include "platform/controls/Static.h"
#include "pages/AddressBar.h"
#include "pages/QKTabManagerView.h"
#include "web/BrowserPane.h"

class CQKIEView;
class CMenu;
class CToolBar;

// Texts of a user-menu record.
inline constexpr int kMenuRecordAddress = 0;
inline constexpr int kMenuRecordAssocName = 256;
inline constexpr int kMenuRecordAssocString = 384;
inline constexpr int kMenuRecordSize = 640;
// Height of the address bar.
inline constexpr int kAddressBarHeight = 30;

// Commands of the browser menu.
enum BrowserMenuCommand : int {
    kBrowserBack = 1,
    kBrowserForward = 2,
    kBrowserStop = 3,
    kBrowserRefresh = 4,
    kBrowserPrint = 6,
    kBrowserSaveAs = 7,
    kBrowserClose = 10,
    kBrowserZoomLargest = 11,  // 11..15: zoom 4..0
    kBrowserZoomSmallest = 15,
    kBrowserActivateNew = 16,
    kBrowserCopy = 17,
};
// The item of the page's context menu that opens the association dialog.
inline constexpr UINT kAssociationItem = 100;

// An information-service text link ("...QUENLORQKURL...&name"): the address
// of the text (before the word, without its last character) and the file
// name (the last "&" piece). FALSE for any other address or a name that is
// not a plain file name.
BOOL ParseInfoTextLink(const CString& address, CString* textAddress, CString* fileName);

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

    // The active tab's browser, or (create) a new tab's.
    CQKIEView* GetBrowser(bool create);
    CQKIEView* GetActiveBrowser() const;
    int GetTabCount() const { return static_cast<int>(m_hosted.size()); }
    // A new browser tab (caption "请稍候……"), made the active one when asked.
    CQKIEView* AddBrowserTab(bool activate);
    void ActivateBrowser(CQKIEView* browser);
    void CloseCurrentTab();
    void GoToAddress(const char* address);
    // Puts an address into the address box and recognises the association.
    void SetAddressText(const char* address, const char* stockCode);
    const CString& GetAssocName() const { return m_strAssocName; }
    void SetAssociation(const char* name, const char* value);
    CAddressBar* GetAddressBar() { return m_pAddressBar.get(); }
    // The enclosing page's Esc.
    void HandleEscape();

    // The page's context menu (right click in a tab, command 33166).
    void ShowContextMenu(int code, int x, int y);
    // The browser menu; runs the chosen command.
    void ShowBrowserMenu(int x, int y);
    void RunBrowserCommand(int command);
    // The favourites as a menu; the chosen one is shown.
    void ShowFavoritesMenu();
    void AddToFavorites();
    // The favourites and history pane (command 4096).
    void ShowFavoritesPane();
    // The Favorites folder (made when missing) opened in the desktop's file
    // manager, where the user moves, renames and deletes the shortcuts.
    void OrganizeFavorites();
    // The association dialog on the page's association.
    void EditAssociation();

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
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnTabSelChange(int index, int code) override;
    int CloseActiveTab() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // Links reported by the tabs: "CLOSEWINDOW" and information text files.
    afx_msg LRESULT OnClickUrl(WPARAM wParam, LPARAM lParam);
    // WM_USER+20: a new tab; wParam nonzero activates it.
    afx_msg LRESULT OnNewTab(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStripRightUpHere(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBrowserCommand(UINT id);
    afx_msg void OnUpdateBack(CCmdUI* pCmdUI);
    afx_msg void OnUpdateForward(CCmdUI* pCmdUI);
    afx_msg void OnFavoritesMenu() { ShowFavoritesMenu(); }
    afx_msg void OnAddFavorite() { AddToFavorites(); }
    afx_msg void OnGoTyped();
    afx_msg void OnContextCommand() { ShowContextMenu(0, 0, 0); }
    afx_msg void OnFavoritesPane() { ShowFavoritesPane(); }
    afx_msg void OnUpdateAlways(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    // Shows an information-service text file: fetched into OutTxt of the
    // settings folder and shown; FALSE when nothing came.
    BOOL ShowInfoText(const CString& address);
    // The association's name becomes the tab text of the page that holds
    // this browser.
    void ShowAssocNameOnPageTab();
    int IndexOf(const CWnd* window) const;
    void SelectTab(int index);
    void FillBrowserMenu(CMenu& menu, CQKIEView* view);

    std::unique_ptr<CAddressBar> m_pAddressBar;
    std::unique_ptr<CToolBar> m_pToolBar;
    CStatic m_wndFavLabel;  // a click adds the page to the favourites
    int m_nDisplayMode = 1;
    CString m_strAssocName;
    CString m_strAssocString;
    CString m_strHelpKey;
};
