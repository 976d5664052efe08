/*
 * Runs a page made of browser tabs, with an optional row above them for a tool bar, an address box
 * and a favourites label. m_hosted keeps the tab windows in the order of the strip's items;
 * m_pActiveWnd and m_nActiveIndex name the chosen one, and SelectTab sets the two together.
 * Addresses from menus, records, links and the page file go through NavigateTo or GoToAddress to
 * the active browser, which is created on demand. Layout shares out the client area and has to run
 * after a change of tabs, bars or size. The association string is an address template in which a
 * stock code replaces "%s".
 */
#include "web/QKHtmlManView.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "frames/QKBaseView.h"
#include "platform/base/Archive.h"
#include "platform/base/FileSystem.h"
#include "platform/base/OleVariant.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/Menu.h"
#include "platform/frame/Shell.h"
#include "platform/frame/ToolBar.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"
#include "pages/PymCoolTab.h"
#include "web/DialogFavHis.h"
#include "web/FavoritesStore.h"
#include "web/QKIERelationStrSetDlg.h"
#include "web/QKIEView.h"
#include "web/TukReplaceText.h"

namespace {

const UINT g_managerStripRightUp = CoolTabRightUpMessage();

constexpr const char* kWaitCaption = "请稍候……";
// The last ten characters, "?username=", are what UserCentreLogin cuts off; its fixed 10 has to
// follow a change of this text.
constexpr const char* kUserCentreLogin = "/default.aspx?username=";
constexpr UINT kNewTabMessage = WM_USER + 20;
constexpr UINT kCopyCommand = 0xE122;
constexpr UINT kBackCommand = 30219;
constexpr int kSplitPageTemplate = 26043;
constexpr DWORD kViewStyleBrowserMenu = 0x20000;
// Starts at 1 because TrackPopupMenu with TPM_RETURNCMD answers 0 when nothing was chosen.
constexpr UINT kFavoritesFirstCommand = 1;
constexpr UINT kToolBarId = 7111;
constexpr UINT kFavLabelId = 30879;
constexpr const char* kFavLabelText = "加入收藏";
constexpr int kFavLabelWidth = 64;

// A form value as a browser posts it: unreserved bytes as they are, blanks
// as "+", every other byte percent-encoded.
std::string FormEncode(const CString& value)
{
    // The bytes are read as unsigned char: isalnum needs a non-negative value, and c >> 4 must
    // stay within the sixteen digits. "A b&" becomes "A+b%26", so an "&" or "=" inside a value
    // cannot end its field.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : std::string(value.GetString())) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// Cuts one text field of `size` bytes out of a raw record; the record has to reach at least offset
// + size.
CString RecordText(const char* record, int offset, int size)
{
    return CString(ReadGbkField(record + offset, static_cast<size_t>(size)));
}

// The browser's zoom, 0 (smallest) to 4 (largest); 2 when it cannot be read.
int CurrentZoom(CQKIEView* view)
{
    COleVariant out;
    if (!view || !view->m_pBrowserApp ||
        FAILED(view->m_pBrowserApp->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, out)))
        return 2;
    // The browser may answer with another numeric type. The type is tested again after the
    // conversion, so a value that could not be converted gives the middle size.
    out.ChangeType(VT_I4);
    return out.vt == VT_I4 ? static_cast<int>(out.lVal) : 2;
}

// Fills a menu from the favourites tree; numbers run from `next`.
void AppendFavorites(CMenu& menu, const std::vector<FavoriteEntry>& entries, UINT& next,
                     std::vector<CString>& addresses, std::vector<std::unique_ptr<CMenu>>& subMenus)
{
    // `next` and `addresses` grow together, and folders take no number, so command n belongs to
    // addresses[n - kFavoritesFirstCommand]. An entry A, a folder holding B, then C get 1, 2 and
    // 3, at places 0, 1 and 2.
    for (const FavoriteEntry& entry : entries) {
        if (entry.IsFolder()) {
            auto sub = std::make_unique<CMenu>();
            sub->CreatePopupMenu();
            // The recursion shares `next` and `addresses`, which keeps the numbers unique over the
            // whole tree.
            AppendFavorites(*sub, entry.children, next, addresses, subMenus);
            menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub->GetSafeHmenu()), entry.name);
            // The parent menu holds just the handle; the CMenu object is kept here so that its
            // destructor does not destroy the submenu before the menu is shown.
            subMenus.push_back(std::move(sub));
        } else {
            addresses.push_back(entry.url);
            menu.AppendMenu(MF_STRING, next++, entry.name);
        }
    }
}

// The page's tool bar. Its buttons stay enabled: the page's frame routes
// command states to its own view (the information view), which knows none
// of the page's commands and would grey them all.
class CPageToolBar : public CToolBar {
public:
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
};

}  // namespace

// Splits an info text link into the address to fetch and the name to store it under.
// "a/x?QUENLORQKURL&news" gives "a/x" and "news": the word is found at 4, and Left(3) also drops
// the character before it. Both outputs are written only on success, and either may be null, which
// lets OnClickUrl use this as a plain test.
BOOL ParseInfoTextLink(const CString& address, CString* textAddress, CString* fileName)
{
    // The word is searched in an upper-case copy while the pieces are cut from the address itself,
    // so they keep their case.
    CString upper = address;
    upper.MakeUpper();
    // Below 2 there would be no address left once the separator before the word is dropped; a word
    // that is not found (-1) fails here too.
    const int word = upper.Find("QUENLORQKURL");
    if (word < 2)
        return FALSE;
    const int amp = address.ReverseFind('&');
    if (amp < 0)
        return FALSE;
    const CString name = address.Mid(amp + 1);
    // The name becomes a file of the OutTxt folder: nothing that climbs out.
    if (name.IsEmpty() || name == "." || name == ".." || name.FindOneOf("\\/:*?\"<>|") >= 0)
        return FALSE;
    if (textAddress)
        *textAddress = address.Left(word - 1);
    if (fileName)
        *fileName = name;
    return TRUE;
}

IMPLEMENT_DYNCREATE(CQKHtmlManView, CQKTabManagerView)

BEGIN_MESSAGE_MAP(CQKHtmlManView, CQKTabManagerView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_REGISTERED_MESSAGE(RWM_HTML_MSG_CLICKURL, OnClickUrl)
    ON_REGISTERED_MESSAGE(g_managerStripRightUp, OnStripRightUpHere)
    ON_MESSAGE(kNewTabMessage, OnNewTab)
    ON_COMMAND_RANGE(16130, 16133, OnBrowserCommand)
    ON_UPDATE_COMMAND_UI(16130, OnUpdateBack)
    ON_UPDATE_COMMAND_UI(16131, OnUpdateForward)
    ON_COMMAND(33161, OnFavoritesMenu)
    ON_COMMAND(33162, OnAddFavorite)
    ON_COMMAND(33165, OnGoTyped)
    ON_COMMAND(33166, OnContextCommand)
    ON_COMMAND(4096, OnFavoritesPane)
    ON_COMMAND(33163, OnFavoritesPane)
    ON_UPDATE_COMMAND_UI_RANGE(33161, 33166, OnUpdateAlways)
END_MESSAGE_MAP()

CQKHtmlManView::CQKHtmlManView() = default;

CQKHtmlManView::~CQKHtmlManView() = default;

// The address row is built only here and only for a nonzero m_nDisplayMode, so the mode has to be
// set before the window is created. A bar that fails to create is reset to null, and the page
// works on without it.
int CQKHtmlManView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CQKTabManagerView::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (m_nDisplayMode != 0) {
        m_pAddressBar = std::make_unique<CAddressBar>();
        if (!m_pAddressBar->Create(this))
            m_pAddressBar.reset();
        // The page's own tool bar: its buttons talk to the page, not to
        // the page's frame (whose information view swallows them).
        m_pToolBar = std::make_unique<CPageToolBar>();
        if (m_pToolBar->CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0),
                                 kToolBarId) &&
            m_pToolBar->LoadToolBar(kToolBarId))
            m_pToolBar->SetOwner(this);
        else
            m_pToolBar.reset();
        m_wndFavLabel.Create(kFavLabelText, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY,
                             CRect(0, 0, 0, 0), this, kFavLabelId);
    }
    return 0;
}

void CQKHtmlManView::OnInitialUpdate()
{
    // The page scrolls nothing; its browser fills it.
}

// Paints what no child covers: the address row, and the rest of the client area while there is no
// browser to fill it.
void CQKHtmlManView::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    // The tool bar is lower than the address bar's row: the strips above
    // and below it are the page's own to paint.
    if (m_pToolBar && ::IsWindow(m_pToolBar->m_hWnd)) {
        const CRect row(client.left, client.top, client.right, client.top + kAddressBarHeight);
        pDC->FillSolidRect(&row, ::GetSysColor(COLOR_BTNFACE));
        client.top = row.bottom;
    }
    if (GetActiveBrowser())
        return;
    // Colour item 0 is the background, black when the public data or the item is missing.
    CPublicData* data = GetPublicData();
    CColorItem* background = data ? data->GetColorItem(0) : nullptr;
    pDC->FillSolidRect(&client, background ? background->m_crColor : RGB(0, 0, 0));
}

// --- tabs -----------------------------------------------------------------------

int CQKHtmlManView::IndexOf(const CWnd* window) const
{
    // A window that is not hosted gives -1, which SelectTab ignores.
    const auto it = std::find(m_hosted.begin(), m_hosted.end(), window);
    return it == m_hosted.end() ? -1 : static_cast<int>(it - m_hosted.begin());
}

// Gives null when nothing is active, when the active window is not a browser, and when its window
// no longer exists, so callers need just one test.
CQKIEView* CQKHtmlManView::GetActiveBrowser() const
{
    auto* view = dynamic_cast<CQKIEView*>(m_pActiveWnd);
    return view && ::IsWindow(view->m_hWnd) ? view : nullptr;
}

CQKIEView* CQKHtmlManView::GetBrowser(bool create)
{
    if (CQKIEView* active = GetActiveBrowser())
        return active;
    return create ? AddBrowserTab(true) : nullptr;
}

// Creates a browser as the last tab and gives null when this view or the new browser has no
// window. The browser joins m_hosted before the strip gets its item and before SelectTab runs,
// because SelectTab looks the window up by index. The strip item carries the window as a CWnd
// pointer.
CQKIEView* CQKHtmlManView::AddBrowserTab(bool activate)
{
    if (!::IsWindow(m_hWnd))
        return nullptr;
    auto* browser = new CQKIEView;
    CRect rect;
    GetClientRect(&rect);
    // A view deletes itself when its window goes, also when creation fails.
    if (!browser->Create(nullptr, kWaitCaption, WS_CHILD, rect, this, AFX_IDW_PANE_FIRST + 1 + GetTabCount()))
        return nullptr;
    // Called by hand because the view is created directly here, not through a document template.
    browser->OnInitialUpdate();
    m_hosted.push_back(browser);
    // The tab is selected here, not by the tab manager: the page's frame
    // keeps its own view active, so the page's keys and links stay its own.
    if (GetStrip())
        GetStrip()->InsertItem(TCIF_TEXT | TCIF_PARAM, GetStrip()->GetItemCount(), kWaitCaption, -1,
                               reinterpret_cast<LPARAM>(static_cast<CWnd*>(browser)));
    // The first tab is selected even when activation was not asked for, so that a page with tabs
    // has an active one.
    if (activate || !m_pActiveWnd)
        SelectTab(GetTabCount() - 1);
    else
        browser->ShowWindow(SW_HIDE);
    UpdateTabStrip(kViewStyleTabsShown);
    Layout();
    return browser;
}

// Makes the tab at `index` the active one; an index out of range is ignored. The old window is
// hidden first, and the two active fields are set before Layout, which sizes and shows the active
// browser.
void CQKHtmlManView::SelectTab(int index)
{
    if (index < 0 || index >= GetTabCount())
        return;
    CWnd* window = m_hosted[static_cast<size_t>(index)];
    if (m_pActiveWnd && m_pActiveWnd != window && ::IsWindow(m_pActiveWnd->m_hWnd))
        m_pActiveWnd->ShowWindow(SW_HIDE);
    m_pActiveWnd = window;
    m_nActiveIndex = index;
    // The strip is told only when it shows another item; after a click on a tab it may already
    // stand on this one.
    if (GetStrip() && GetStrip()->GetCurSel() != index)
        GetStrip()->SetCurSel(index);
    if (::IsWindow(window->m_hWnd))
        window->ShowWindow(SW_SHOW);
    Layout();
    // Without a stock code the address box changes but the association string stays as it is.
    if (CQKIEView* view = GetActiveBrowser())
        SetAddressText(view->GetLocationURL(), nullptr);
}

void CQKHtmlManView::ActivateBrowser(CQKIEView* browser) { SelectTab(IndexOf(browser)); }

// Closes the tab on a double click and otherwise selects `index`.
int CQKHtmlManView::OnTabSelChange(int index, int code)
{
    if (code == kCoolTabDoubleClick) {
        // The flag is good for one report: exchange clears it while reading it, so the next double
        // click does close the tab.
        if (std::exchange(m_bClickTail, false))
            return 1;  // the click that chose the tab
        CloseCurrentTab();
        return 1;
    }
    SelectTab(index);
    return 1;
}

// Answers 1 when a tab was closed and 0 when it was not. Closing index 2 of three selects 1;
// closing index 0 selects 0 again, which is then the former second tab.
int CQKHtmlManView::CloseActiveTab()
{
    const int index = m_nActiveIndex;
    if (GetTabCount() < 2 || index < 0)
        return 0;  // the last tab stays; the caller blanks it
    CWnd* window = m_hosted[static_cast<size_t>(index)];
    // Cleared before anything is destroyed: the view deletes itself with its window, and SelectTab
    // below would otherwise test and hide the old pointer.
    m_pActiveWnd = nullptr;
    m_nActiveIndex = -1;
    if (GetStrip())
        GetStrip()->DeleteItem(index);
    // Strip and list lose the same index, or later tabs would stand for the wrong windows.
    // `window` keeps the pointer for the destruction that follows.
    m_hosted.erase(m_hosted.begin() + index);
    if (::IsWindow(window->m_hWnd))
        window->DestroyWindow();
    SelectTab(index > 0 ? index - 1 : 0);
    UpdateTabStrip(kViewStyleTabsShown);
    Layout();
    return 1;
}

void CQKHtmlManView::CloseCurrentTab()
{
    if (!CloseActiveTab())
        if (CQKIEView* view = GetActiveBrowser())
            view->Navigate("about:blank");
}

// Adds a tab for the sender and returns it as a CWnd pointer, or 0 on failure. A nonzero wParam or
// the user's menu option brings the new tab to the front.
LRESULT CQKHtmlManView::OnNewTab(WPARAM wParam, LPARAM)
{
    // Taken before the tab is added, since AddBrowserTab may select the new one. With no active
    // tab it is 0, which is the new tab itself if the list was empty.
    const int remembered = m_nActiveIndex >= 0 ? m_nActiveIndex : 0;
    const bool activate = wParam != 0 || m_bActivateNewTab != 0;
    CQKIEView* view = AddBrowserTab(activate);
    if (!activate)
        SelectTab(remembered);
    return reinterpret_cast<LRESULT>(static_cast<CWnd*>(view));
}

// --- addresses ------------------------------------------------------------------

CString CQKHtmlManView::GetLocation() const
{
    CQKIEView* view = GetActiveBrowser();
    return view ? view->GetLocationURL() : CString();
}

// Puts the stock code in place of the marker: "q?c=%s" with 600000 gives "q?c=600000". If "%S"
// occurs, only that form is replaced and a "%s" beside it stays. An empty code leaves the address
// untouched, marker included.
CString CQKHtmlManView::ExpandAddress(const CString& address, const CString& stockCode)
{
    if (stockCode.IsEmpty())
        return address;
    CString expanded = address;
    if (expanded.Find("%S") >= 0)
        expanded.Replace("%S", stockCode);
    else
        expanded.Replace("%s", stockCode);
    return expanded;
}

// Asks the active page frame's view for its current stock. A missing frame, view or stock gives an
// empty code, with which ExpandAddress changes nothing.
CString CQKHtmlManView::CurrentStockCode()
{
    CPageFrameBase* frame = GetActivePageFrame();
    auto* view = frame ? dynamic_cast<CQKBaseView*>(frame->GetActiveView()) : nullptr;
    CStockInfo* stock = view && ::IsWindow(view->m_hWnd) ? view->GetCurStockInfo(0) : nullptr;
    return stock ? stock->m_code.GetCode() : CString();
}

// Turns a user centre address into a form post. "x/default.aspx?username=abc" is found at 1, and 1
// + 23 - 10 keeps the 14 characters "x/default.aspx"; whatever followed the "=" is dropped. The
// search is case-sensitive, and the outputs are untouched when it fails.
BOOL CQKHtmlManView::UserCentreLogin(const CString& address, const CString& user, const CString& password,
                                     CString* postAddress, std::string* body)
{
    const int at = address.Find(kUserCentreLogin);
    if (at < 0)
        return FALSE;
    // The query's own "username=" goes: the form body carries both values.
    if (postAddress)
        *postAddress = address.Left(at + static_cast<int>(std::strlen(kUserCentreLogin)) - 10);
    if (body)
        *body = "username=" + FormEncode(user) + "&password=" + FormEncode(password);
    return TRUE;
}

// Loads an address in the active browser, creating one if needed. A null or empty address keeps
// the page that is loaded, or opens the home page when there is none.
void CQKHtmlManView::NavigateTo(const char* address)
{
    CQKIEView* browser = GetBrowser(true);
    if (!browser)
        return;
    CString target = address ? address : "";
    const CString current = browser->GetLocationURL();
    if (target.IsEmpty())
        target = current;
    if (target.IsEmpty()) {
        browser->GoHome();
        return;
    }
    // Compared as given, before the stock code goes in, so a template normally differs from the
    // address it led to and is loaded again, for instance for a new stock.
    if (target.CompareNoCase(current) == 0)
        return;
    CString postAddress;
    std::string body;
    const CCommChannel* channel = GetCommDataManager()->GetChannel(1);
    // Without a channel there is no user to log in, and the address is loaded like any other.
    if (channel && UserCentreLogin(target, channel->GetSite().GetUserId(), channel->GetSite().GetPassword(),
                                   &postAddress, &body)) {
        browser->Navigate2(postAddress, 0, nullptr, "Content-Type: application/x-www-form-urlencoded\r\n",
                           body.data(), static_cast<DWORD>(body.size()));
    } else {
        browser->Navigate2(ExpandAddress(target, CurrentStockCode()));
    }
    // The box gets the address as asked for, not the expanded or the posted one.
    SetAddressText(target, nullptr);
}

// Loads the address as it stands: no stock code, no login form, and no check whether it is already
// shown. The browser is fetched before the address is tested, so even an empty address can create
// the first tab.
void CQKHtmlManView::GoToAddress(const char* address)
{
    if (CQKIEView* browser = GetBrowser(true); browser && address && *address)
        browser->Navigate(address);
}

void CQKHtmlManView::OnGoTyped()
{
    if (m_pAddressBar && ::IsWindow(m_pAddressBar->m_hWnd))
        m_pAddressBar->GoToTypedAddress();
}

// Shows an address in the box and, given a stock code, turns that address back into the
// association template.
void CQKHtmlManView::SetAddressText(const char* address, const char* stockCode)
{
    if (!address || !m_pAddressBar || !::IsWindow(m_pAddressBar->m_hWnd))
        return;
    CString text = address;
    // The local error page stands in for a page that failed: its address
    // is not one the user went to.
    CString upper = text;
    upper.Replace("%20", " ");
    upper.MakeUpper();
    CString errorPage = CQKIEView::ErrorPagePath();
    errorPage.Replace("\\", "/");
    errorPage.MakeUpper();
    upper.Replace("\\", "/");
    if (upper.Find(errorPage) >= 0)
        return;
    m_pAddressBar->GetAddressBox().SetWindowText(text);
    // The reverse of ExpandAddress, done only when an association already exists: "q?c=600000&p=1"
    // with 600000 becomes "q?c=%s&p=1". Only the first occurrence is replaced, and an address
    // without the code leaves the old template in force.
    if (!m_strAssocString.IsEmpty() && stockCode && *stockCode) {
        const int at = text.Find(stockCode);
        if (at >= 0)
            m_strAssocString = text.Left(at) + "%s" + text.Mid(at + static_cast<int>(std::strlen(stockCode)));
    }
}

void CQKHtmlManView::SetAssociation(const char* name, const char* value)
{
    m_strAssocName = name ? name : "";
    m_strAssocString = value ? value : "";
}

// Takes the association and the start address from a menu record, whose fields have fixed widths
// of 128, 256 and 256 bytes. The association is replaced even when the address is empty; a null
// record changes nothing.
void CQKHtmlManView::LoadFromRecord(const char* record)
{
    if (!record)
        return;
    m_strAssocName = RecordText(record, kMenuRecordAssocName, 128);
    m_strAssocString = RecordText(record, kMenuRecordAssocString, 256);
    const CString address = RecordText(record, kMenuRecordAddress, 256);
    if (!address.IsEmpty())
        NavigateTo(address);
}

// Works one way: 0 removes the address row, while another mode is merely stored, since OnCreate is
// what builds the row. Each window is destroyed before its object goes; the label is a plain
// member, so just its window is removed.
void CQKHtmlManView::SetDisplayMode(int mode)
{
    m_nDisplayMode = mode;
    if (mode == 0 && m_pAddressBar) {
        if (::IsWindow(m_pAddressBar->m_hWnd))
            m_pAddressBar->DestroyWindow();
        m_pAddressBar.reset();
    }
    if (mode == 0 && m_pToolBar) {
        if (::IsWindow(m_pToolBar->m_hWnd))
            m_pToolBar->DestroyWindow();
        m_pToolBar.reset();
    }
    if (mode == 0 && ::IsWindow(m_wndFavLabel.m_hWnd))
        m_wndFavLabel.DestroyWindow();
    if (::IsWindow(m_hWnd))
        Layout();
}

// Places the children by shrinking `rect` step by step: the address row comes off the top, the tab
// strip off the top or bottom, and the browser gets what is left. The order matters, as each step
// starts from the remainder of the one before.
void CQKHtmlManView::Layout()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rect;
    GetClientRect(&rect);
    if (m_pAddressBar && ::IsWindow(m_pAddressBar->m_hWnd)) {
        // The tool bar on the left of the address bar's row.
        int left = rect.left;
        if (m_pToolBar && ::IsWindow(m_pToolBar->m_hWnd)) {
            const CSize size = m_pToolBar->CalcFixedLayout(FALSE, TRUE);
            // Cuts a tall tool bar to the row and centres a lower one: in a row of 30, a bar of 24
            // would start 3 pixels down.
            const int height = std::min<int>(size.cy, kAddressBarHeight);
            m_pToolBar->MoveWindow(left, rect.top + (kAddressBarHeight - height) / 2, size.cx, height);
            left += size.cx;
        }
        // The favourites label at the right end of the row.
        int right = rect.right;
        if (::IsWindow(m_wndFavLabel.m_hWnd)) {
            // Keeps the label from sliding over the tool bar in a narrow window. With 200 pixels
            // and a tool bar of 150, max(150, 136) leaves the label 50 and the address bar 0.
            right = std::max(left, right - kFavLabelWidth);
            m_wndFavLabel.MoveWindow(right, rect.top, rect.right - right, kAddressBarHeight);
        }
        m_pAddressBar->MoveWindow(left, rect.top, right - left, kAddressBarHeight);
        rect.top += kAddressBarHeight;
    }
    CPymCoolTab* strip = GetStrip();
    if (strip && ::IsWindow(strip->m_hWnd) && (m_dwViewStyle & kViewStyleTabsShown)) {
        const int height = strip->GetIdealHeight();
        if (m_dwViewStyle & kViewStyleTabsTop) {
            strip->MoveWindow(rect.left, rect.top, rect.Width(), height);
            rect.top += height;
        } else {
            strip->MoveWindow(rect.left, rect.bottom - height, rect.Width(), height);
            rect.bottom -= height;
        }
    }
    if (CQKIEView* view = GetActiveBrowser()) {
        // One pixel wider on both sides, so that the browser's left and right edges fall outside
        // the client area and are clipped.
        rect.InflateRect(1, 0);
        view->MoveWindow(&rect);
        view->ShowWindow(SW_SHOW);
    }
}

void CQKHtmlManView::OnSize(UINT nType, int cx, int cy)
{
    // Calls CView directly, past CQKTabManagerView, so that the Layout below decides where the
    // children stand.
    CView::OnSize(nType, cx, cy);
    Layout();
}

void CQKHtmlManView::HandleEscape()
{
    // Esc does what it does on the page the browser stands in.
    for (CWnd* w = GetParent(); w; w = w->GetParent()) {
        // The nearest CQKBaseView above gets the key, with a repeat count of 1. SendMessage goes
        // straight to its window procedure and not through the message loop, so the key does not
        // come back to PreTranslateMessage.
        if (auto* page = dynamic_cast<CQKBaseView*>(w)) {
            page->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
            return;
        }
    }
}

BOOL CQKHtmlManView::PreTranslateMessage(MSG* pMsg)
{
    // The click on the label is taken here, before it is dispatched, and goes no further.
    if (pMsg->message == WM_LBUTTONUP && m_nDisplayMode != 0 && ::IsWindow(m_wndFavLabel.m_hWnd) &&
        pMsg->hwnd == m_wndFavLabel.m_hWnd) {
        AddToFavorites();
        return TRUE;
    }
    // Esc typed in a tab's page leaves the page. Keys sent to this view itself or to a child of
    // the address bar pass on to the base class, so Esc keeps its own meaning while an address is
    // typed.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && pMsg->hwnd != m_hWnd &&
        !(m_pAddressBar && ::IsChild(m_pAddressBar->m_hWnd, pMsg->hwnd))) {
        HandleEscape();
        return TRUE;
    }
    return CQKTabManagerView::PreTranslateMessage(pMsg);
}

// --- menus ----------------------------------------------------------------------

void CQKHtmlManView::ShowContextMenu(int, int x, int y)
{
    // Zero for both coordinates stands for "at the cursor".
    if (x == 0 && y == 0) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        x = cursor.x;
        y = cursor.y;
    }
    CPageFrameBase* frame = GetActivePageFrame();
    // "Bare" is a browser without a page frame, or one in a split page or a multi-view frame. It
    // gets the resource menu with the association item; elsewhere the browser menu comes up if the
    // view style asks for it, or else the resource menu cut to its first item.
    const bool bare = !frame || frame->GetPageInfo().GetTemplateId() == kSplitPageTemplate || frame->IsMultiViewFrame();
    if (!bare && (m_dwViewStyle & kViewStyleBrowserMenu)) {
        ShowBrowserMenu(x, y);
        return;
    }
    CMenu menu;
    if (!menu.LoadMenu(10114))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    if (bare) {
        if (frame && frame->IsMultiViewFrame()) {
            // The two commands go first: the removal by position that follows counts in the menu
            // already shortened.
            popup->RemoveMenu(40508, MF_BYCOMMAND);
            popup->RemoveMenu(40520, MF_BYCOMMAND);
            popup->RemoveMenu(1, MF_BYPOSITION);
        }
        popup->AppendMenu(MF_SEPARATOR);
        popup->AppendMenu(MF_STRING, kAssociationItem, "设置关联字串...");
    } else {
        while (popup->GetMenuItemCount() > 1)
            popup->RemoveMenu(1, MF_BYPOSITION);
    }
    // TPM_RETURNCMD hands the choice back instead of sending it, so the items meant for this view
    // can be picked out before the rest goes to the frame.
    const UINT command = popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, this);
    if (command == 0)
        return;
    if (command == kAssociationItem) {
        EditAssociation();
        return;
    }
    // Back means Esc only outside a bare browser; a bare one passes the command on to its frame,
    // if it has one.
    if (!bare && command == kBackCommand) {
        HandleEscape();
        return;
    }
    if (frame)
        frame->SendMessage(WM_COMMAND, command, 0);
}

// Builds the browser menu for `view`; with a null view, back and forward are greyed and the zoom
// mark stands on the middle size.
void CQKHtmlManView::FillBrowserMenu(CMenu& menu, CQKIEView* view)
{
    menu.AppendMenu(MF_STRING | (view && view->CanGoBack() ? 0 : MF_GRAYED), kBrowserBack, "后退(&B)");
    menu.AppendMenu(MF_STRING | (view && view->CanGoForward() ? 0 : MF_GRAYED), kBrowserForward, "前进(&F)");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kBrowserStop, "停止(&P)");
    menu.AppendMenu(MF_STRING, kBrowserRefresh, "刷新(&R)");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kBrowserCopy, "复制(&C)");
    menu.AppendMenu(MF_STRING, kBrowserPrint, "打印");
    menu.AppendMenu(MF_STRING, kBrowserSaveAs, "另存为(&A)...");
    menu.AppendMenu(MF_SEPARATOR);
    CMenu zoom;
    zoom.CreatePopupMenu();
    static const char* const kZoomTexts[] = {"最小(&A)", "较小(&S)", "中(&M)", "较大(&L)", "最大(&G)"};
    const int current = CurrentZoom(view);
    // The command numbers run downwards: level 3 is kBrowserZoomSmallest - 3. RunBrowserCommand
    // subtracts the same way to get the level back, so the two have to change together.
    for (int level = 0; level <= 4; ++level)
        zoom.AppendMenu(MF_STRING | (level == current ? MF_CHECKED : 0), kBrowserZoomSmallest - level,
                        kZoomTexts[level]);
    // Detach gives the handle to the parent menu; otherwise the destructor of `zoom` would destroy
    // the submenu on return, before the menu is shown.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(zoom.Detach()), "字体大小(&X)");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | (m_bActivateNewTab ? MF_CHECKED : 0), kBrowserActivateNew,
                    "总是激活最后一个窗口(&W)");
    if (m_dwViewStyle & kViewStyleTabsShown) {
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kBrowserClose, "关闭(&C)");
    }
}

void CQKHtmlManView::ShowBrowserMenu(int x, int y)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    FillBrowserMenu(menu, GetActiveBrowser());
    const UINT command = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, this);
    if (command != 0)
        RunBrowserCommand(static_cast<int>(command));
}

// Carries out a choice from the browser menu. The activation option and closing are handled first,
// as they do not depend on the active browser; the other commands need one and are dropped without
// it.
void CQKHtmlManView::RunBrowserCommand(int command)
{
    CQKIEView* view = GetActiveBrowser();
    if (command == kBrowserActivateNew) {
        m_bActivateNewTab = m_bActivateNewTab ? 0 : 1;
        // Written at once, so the profile agrees with the flag after each toggle.
        WritePrivateProfileStringA("PymViewTab", "ActiveNewWnd", m_bActivateNewTab ? "1" : "0",
                                   GetProgramProfilePath());
        return;
    }
    if (command == kBrowserClose) {
        CloseCurrentTab();
        return;
    }
    if (!view)
        return;
    switch (command) {
    case kBrowserBack: view->GoBack(); break;
    case kBrowserForward: view->GoForward(); break;
    case kBrowserStop: view->Stop(); break;
    case kBrowserRefresh: view->Refresh(); break;
    case kBrowserCopy: view->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr); break;
    case kBrowserPrint: view->PrintPage(); break;
    case kBrowserSaveAs: {
        // The dialog just chooses the path, which goes to the browser's own save command as its
        // input.
        CFileDialog dialog(FALSE, "htm", view->GetPageTitle(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                           "网页 (*.htm;*.html)|*.htm;*.html||", this);
        if (dialog.DoModal() == IDOK) {
            COleVariant target(dialog.GetPathName().GetString());
            view->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DODEFAULT, target, nullptr);
        }
        break;
    }
    default:
        // The numbers run down from the smallest size, which makes the largest size the lower
        // bound of the range.
        if (command >= kBrowserZoomLargest && command <= kBrowserZoomSmallest) {
            COleVariant level(static_cast<long>(kBrowserZoomSmallest - command));
            view->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, level, nullptr);
        }
        break;
    }
}

// A nonzero answer from the tab manager ends the matter; on 0 the browser menu opens at the cursor
// and acts on the active tab.
LRESULT CQKHtmlManView::OnStripRightUpHere(WPARAM wParam, LPARAM lParam)
{
    // The tab manager's own handling first (a right click selects its tab).
    if (const LRESULT handled = CQKTabManagerView::OnStripRightUp(wParam, lParam))
        return handled;
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ShowBrowserMenu(cursor.x, cursor.y);
    return 1;
}

// Serves the commands 16130 to 16133; a new number needs a case here and a wider range in the
// message map.
void CQKHtmlManView::OnBrowserCommand(UINT id)
{
    CQKIEView* view = GetActiveBrowser();
    if (!view)
        return;
    switch (id) {
    case 16130: view->GoBack(); break;
    case 16131: view->GoForward(); break;
    case 16132: view->Stop(); break;
    case 16133: view->Refresh(); break;
    default: break;
    }
}

void CQKHtmlManView::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// Serves menus and other command targets; the page's own tool bar does not ask, its OnUpdateCmdUI
// being empty.
void CQKHtmlManView::OnUpdateBack(CCmdUI* pCmdUI)
{
    CQKIEView* view = GetActiveBrowser();
    pCmdUI->Enable(view && view->CanGoBack());
}

void CQKHtmlManView::OnUpdateForward(CCmdUI* pCmdUI)
{
    CQKIEView* view = GetActiveBrowser();
    pCmdUI->Enable(view && view->CanGoForward());
}

// --- favourites -----------------------------------------------------------------

void CQKHtmlManView::ShowFavoritesMenu()
{
    // Read anew each time the menu opens, so changes in the folder show up at once. With no
    // entries there is no menu.
    const std::vector<FavoriteEntry> entries = ReadFavorites(FavoritesFolder());
    if (entries.empty())
        return;
    CMenu menu;
    CMenu tree;
    if (!menu.CreatePopupMenu() || !tree.CreatePopupMenu())
        return;
    UINT next = kFavoritesFirstCommand;
    std::vector<CString> addresses;
    // Keeps the submenu objects alive until the choice has been made.
    std::vector<std::unique_ptr<CMenu>> subMenus;
    AppendFavorites(tree, entries, next, addresses, subMenus);
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(tree.GetSafeHmenu()), "新建");
    CPoint cursor;
    ::GetCursorPos(&cursor);
    const UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, cursor.x, cursor.y, this);
    // Takes the tree out without destroying it. Left inside, its handle would be destroyed with
    // `menu` and again by `tree`.
    menu.RemoveMenu(0, MF_BYPOSITION);
    // A dismissed menu gives 0 and fails the first test; choice 3 opens addresses[2].
    if (chosen >= kFavoritesFirstCommand && chosen - kFavoritesFirstCommand < addresses.size())
        GoToAddress(addresses[chosen - kFavoritesFirstCommand]);
}

void CQKHtmlManView::AddToFavorites()
{
    if (CQKIEView* view = GetActiveBrowser())
        AddFavorite(FavoritesFolder(), view->GetPageTitle(), view->GetLocationURL());
}

void CQKHtmlManView::ShowFavoritesPane() { CQKDialogFavHis::Open(this, FavoritesFolder()); }

void CQKHtmlManView::OrganizeFavorites()
{
    const CString folder = FavoritesFolder();
    if (folder.IsEmpty())
        return;
    ShellExecuteA(m_hWnd, "open", folder, nullptr, nullptr, SW_SHOWNORMAL);
}

// Edits a copy, so that leaving the dialog without OK keeps the old association. A new string is
// stored but not loaded here.
void CQKHtmlManView::EditAssociation()
{
    CString pair[2] = {m_strAssocName, m_strAssocString};
    CQKIERelationStrSetDlg dialog(this);
    dialog.m_pResult = pair;
    if (dialog.DoModal() != IDOK)
        return;
    m_strAssocName = pair[0];
    m_strAssocString = pair[1];
    ShowAssocNameOnPageTab();
}

void CQKHtmlManView::ShowAssocNameOnPageTab()
{
    if (m_strAssocName.IsEmpty() || !::IsWindow(m_hWnd))
        return;
    // The tab that stands for the page holding this browser, in the nearest
    // tab manager above it (a split page's cell).
    for (CWnd* page = GetParent(); page; page = page->GetParent()) {
        // The walk starts at this view's parent because the view is a tab manager itself, and its
        // own browser tabs must keep their captions. A manager that does not host `page` directly
        // is passed over and the search goes on upwards.
        if (auto* tabs = dynamic_cast<CQKTabManagerView*>(page->GetParent())) {
            const auto& hosted = tabs->HostedWindows();
            if (std::find(hosted.begin(), hosted.end(), page) != hosted.end()) {
                tabs->SetTabText(page, m_strAssocName);
                return;
            }
        }
    }
}

// --- links of the tabs ----------------------------------------------------------

BOOL CQKHtmlManView::ShowInfoText(const CString& address)
{
    // Fetches the text behind an info link and shows it as a local file; the name "news" becomes
    // news.txt in the OutTxt folder. Gives FALSE, with the current page left in place, for another
    // kind of link or for a blank text.
    CString textAddress;
    CString name;
    if (!ParseInfoTextLink(address, &textAddress, &name))
        return FALSE;
    const CString folder = GetFolderPath(FOLDER_SETTING) + "OutTxt\\";
    // The result is not checked, since the call also fails when the folder is already there.
    CreateDirectoryA(folder, nullptr);
    const CString file = folder + name + ".txt";
    CString text = GetFromWeb(textAddress, file, FALSE, nullptr, TRUE);
    text.Trim();
    // The returned text serves just as the test for content; what the browser loads is the file.
    if (text.IsEmpty())
        return FALSE;
    NavigateTo(file);
    return TRUE;
}

// Answers the tabs' messages. The message's own number in wParam asks for the current tab to be
// closed, and lParam is not read then; otherwise lParam is the address of the clicked link.
LRESULT CQKHtmlManView::OnClickUrl(WPARAM wParam, LPARAM lParam)
{
    if (wParam == RWM_HTML_MSG_CLICKURL) {
        CloseCurrentTab();
        return 0;
    }
    const auto* address = reinterpret_cast<const char*>(lParam);
    // For an info text link the answer is 1 only if its text could be shown.
    if (address && ParseInfoTextLink(address, nullptr, nullptr))
        return ShowInfoText(address) ? 1 : 0;
    return 1;  // other links: the tab cancels its own navigation
}

// --- the page file --------------------------------------------------------------

void CQKHtmlManView::Serialize(CArchive& ar)
{
    // Loading reads the three strings in the order they are stored; changing one side alone would
    // break saved pages.
    if (ar.IsStoring()) {
        ar << GetLocation() << m_strAssocName << m_strAssocString;
    } else {
        CString location;
        ar >> location >> m_strAssocName >> m_strAssocString;
        // The page opened after loading is the association string, into which NavigateTo puts the
        // current stock code. The stored location is read to keep the archive in step, and an
        // empty association string opens nothing.
        if (!m_strAssocString.IsEmpty())
            NavigateTo(m_strAssocString);
        ShowAssocNameOnPageTab();
    }
}
