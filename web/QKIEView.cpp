/*
 * Runs one browser tab: it filters addresses, keeps the tab text, address box and history in step
 * with the page, and maps keys to tab actions. OnBeforeNavigate2 turns an address into a rule by
 * ClassifyIEAddress; a rule that needs action is kept in the view and carried out by RunRule from
 * a posted message, after the browser's event has returned. The parent window is the tab manager,
 * found anew at each use, and a dialog above that manager changes how Esc, the right button and
 * new windows behave.
 */
#include "web/QKIEView.h"

#include <cstring>
#include <string>

#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/FunctionCommands.h"
#include "info/InfoLinkHooks.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileSystem.h"
#include "platform/base/OleVariant.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "controls/PymBaseDialog.h"
#include "pages/PageFrameBase.h"
#include "web/FavoritesStore.h"
#include "web/QKHtmlManView.h"
#include "web/QKHtmlView.h"
#include "web/TukReplaceText.h"

namespace {

constexpr UINT kRunRule = WM_APP + 0x143;
constexpr UINT kStockPoolCommand = 40625;
constexpr int kTechnicalAction = 105;
constexpr int kDayPeriod = 6;
constexpr int kTabTextBytes = 20;
// The manager's request for a new tab; wParam 1 also brings the tab forward, and the answer is the
// new view.
constexpr UINT kNewTabMessage = WM_USER + 20;

// The high bit of the key state means that the key is down; the low bit is the toggle state and is
// left out.
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Runs `action` with the keyboard state put back afterwards: a new tab or
// a closed one must not leave Ctrl or Shift held for the browser.
template <typename F>
void KeepingKeyboardState(F action)
{
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    action();
    ::SetKeyboardState(state);
}

}  // namespace

namespace {

// The web pages' file links are fetched with the program's HTTP transfer.
int FetchLinkedFile(const CString& url, const CString& path, HWND progress, const std::atomic<bool>* stop)
{
    // The transfer answers with a text, and exactly "1" counts as success; the hook expects 1 or
    // 0.
    return GetFromWeb(url, path, FALSE, progress, FALSE, stop) == "1" ? 1 : 0;
}

// The fetcher is registered while the program's static objects are initialised. The comma
// expression just gives the constant a value.
const bool g_linkedFileFetcher = (SetInfoHttpFetcher(&FetchLinkedFile), true);

}  // namespace

IEAddressRule ClassifyIEAddress(const CString& address, int blocked, bool inManager)
{
    IEAddressRule rule;
    // A blocked address ends here, before its text is looked at, so blocking wins over the command
    // words too.
    if (blocked != 0) {
        rule.kind = IEAddressRule::Blocked;
        return rule;
    }
    // The words are matched in an upper-case copy, so their case in the link doesn't matter, and
    // they may stand anywhere in the address. The first match decides.
    CString upper = address;
    upper.MakeUpper();
    if (upper.Find("STOCK:") >= 0) {
        rule.kind = IEAddressRule::Stock;
        // "stock:sh.123456" gives market 0x1100 and code "123456". With neither "SH." nor "SZ."
        // the market is 0. The code is simply the last six characters, so nothing may follow it in
        // the link.
        const uint16_t market = upper.Find("SH.") >= 0 ? 0x1100 : upper.Find("SZ.") >= 0 ? 0x1200 : 0;
        rule.code.Set(market, address.Right(6).GetString());
        return rule;
    }
    if (upper.Find("LOCAL:POPOOL") >= 0) {
        rule.kind = IEAddressRule::StockPool;
        return rule;
    }
    // Without a tab manager there is no tab to close, and the address goes on to the tests below.
    if (upper.Find("CLOSEWINDOW") >= 0 && inManager) {
        rule.kind = IEAddressRule::CloseTab;
        return rule;
    }
    if (upper.Find("QUENLORQKURL") >= 0)
        rule.kind = IEAddressRule::InfoText;
    else if (upper.Find("QUENLORATTATCH") >= 0 || upper.Find("QUENLORQUICKUPDATE") >= 0 ||
             upper.Find("QUENLORRESERVATION") >= 0)
        rule.kind = IEAddressRule::InfoCommand;
    return rule;
}

CString TabTextOfTitle(const CString& title)
{
    // The text is UTF-8, but its width is counted in GBK bytes, where a Chinese character takes
    // two and a Latin letter one. Twelve Chinese characters would need 24: ten fill the 20 bytes,
    // the eleventh would make 22, so the first ten are kept and "..." is added.
    const std::string text = title.GetString();
    size_t bytes = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t next = at + 1;
        // Skips the continuation bytes (binary 10xxxxxx), so a cut never falls inside a character.
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        const size_t width = GbkByteLength(std::string_view(text).substr(at, next - at));
        if (bytes + width > kTabTextBytes)
            return CString(text.substr(0, at).c_str()) + "...";
        bytes += width;
        at = next;
    }
    // A title of up to 20 bytes comes back unchanged.
    return title;
}

IMPLEMENT_DYNCREATE(CQKIEView, CMoreHtmlView)

BEGIN_MESSAGE_MAP(CQKIEView, CMoreHtmlView)
    ON_MESSAGE(kRunRule, OnRunRule)
    ON_REGISTERED_MESSAGE(RWM_ON_TITLE_CHANGE, OnShowErrorPage)
    ON_COMMAND(16130, OnBack)
    ON_COMMAND(16131, OnForward)
    ON_COMMAND(16132, OnStop)
    ON_COMMAND(16133, OnRefresh)
    ON_COMMAND(33161, OnNothing)
    ON_COMMAND(33162, OnNothing)
    ON_COMMAND(33165, OnNothing)
    ON_UPDATE_COMMAND_UI(16130, OnUpdateBack)
    ON_UPDATE_COMMAND_UI(16131, OnUpdateForward)
END_MESSAGE_MAP()

CQKHtmlManView* CQKIEView::GetManager() const { return dynamic_cast<CQKHtmlManView*>(GetParent()); }

CWnd* CQKIEView::GetHostDialog() const
{
    CQKHtmlManView* manager = GetManager();
    if (!manager)
        return nullptr;
    // The search starts above the manager, at any depth, since the dialog need not be its direct
    // parent.
    for (CWnd* w = manager->GetParent(); w; w = w->GetParent())
        if (dynamic_cast<CPymBaseDialog*>(w))
            return w;
    return nullptr;
}

CString CQKIEView::ReadUrlFile(const char* path)
{
    char buffer[2048] = {};
    // BASEURL is preferred over the URL entry of the shortcut. A file with neither gives an empty
    // string.
    GetPrivateProfileStringA("DEFAULT", "BASEURL", "", buffer, sizeof buffer, path);
    if (buffer[0])
        return CString(buffer);
    GetPrivateProfileStringA("InternetShortcut", "URL", "", buffer, sizeof buffer, path);
    return CString(buffer);
}

CString CQKIEView::ErrorPagePath()
{
    // Kept in its own case: file names on this system are case-sensitive.
    static const CString path = GetFolderPath(FOLDER_SETTING) + "default.htm";
    return path;
}

CString CQKIEView::PrintPage()
{
    char folder[MAX_PATH] = {};
    ::GetTempPathA(sizeof folder, folder);
    CString file;
    // The tick count in the name keeps successive printouts apart. The file is not removed here;
    // the caller gets its path, or an empty string if printing failed.
    file.Format("%stidemark-print-%lu.pdf", folder, static_cast<unsigned long>(::GetTickCount()));
    COleVariant target(file.GetString());
    if (!m_pBrowserApp || FAILED(m_pBrowserApp->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DODEFAULT, target, nullptr)))
        return CString();
    return file;
}

void CQKIEView::OnInitialUpdate()
{
    CMoreHtmlView::OnInitialUpdate();
    if (!GetOffline())
        SetOffline(TRUE);
}

void CQKIEView::OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName,
                                  CByteArray& baPostedData, LPCSTR lpszHeaders, BOOL* pbCancel)
{
    CMoreHtmlView::OnBeforeNavigate2(lpszURL, nFlags, lpszTargetFrameName, baPostedData, lpszHeaders, pbCancel);
    const CString address = lpszURL ? lpszURL : "";
    CWinApp* app = AfxGetApp();
    // The whole address is the key in the filter section, and any nonzero value blocks it. An
    // empty address is not looked up.
    const int blocked = app && !address.IsEmpty() ? static_cast<int>(app->GetProfileInt("过滤地址", address, 0)) : 0;
    CQKHtmlManView* manager = GetManager();
    IEAddressRule rule = ClassifyIEAddress(address, blocked, manager != nullptr);
    if (rule.kind == IEAddressRule::InfoCommand) {
        // The information-mine browser that holds this page takes its words;
        // without one the address loads.
        CWnd* owner = GetParent();
        // Climbs from the direct parent until a window is recognised as the information browser or
        // the chain ends.
        while (owner && !IsInfoBrowser(owner))
            owner = owner->GetParent();
        // A nonzero answer means that the owner has taken the command, and Blocked then cancels
        // the navigation with nothing more to do. It is sent, not posted, as the answer is needed
        // now and the address is a local string.
        if (owner && owner->SendMessage(RWM_HTML_MSG_CLICKURL, 0, reinterpret_cast<LPARAM>(address.GetString())))
            rule.kind = IEAddressRule::Blocked;
        else
            rule.kind = IEAddressRule::Navigate;
    }
    if (rule.kind == IEAddressRule::Navigate) {
        // A page aimed at a named frame brings its tab forward.
        if (manager && lpszTargetFrameName && *lpszTargetFrameName) {
            manager->ActivateBrowser(this);
            manager->Layout();
        }
        // pbCancel is left as the base class set it.
        return;
    }
    if (pbCancel)
        *pbCancel = TRUE;
    if (rule.kind == IEAddressRule::Blocked)
        return;
    // Acted on once the browser has returned: the tab may close.
    m_pending = rule;
    // The address is kept beside the rule because the posted message carries neither, and the
    // information text rule needs it in full.
    m_pendingAddress = address;
    PostMessage(kRunRule);
}

LRESULT CQKIEView::OnRunRule(WPARAM, LPARAM)
{
    RunRule(m_pending, m_pendingAddress);
    return 0;
}

void CQKIEView::RunRule(const IEAddressRule& rule, const CString& address)
{
    switch (rule.kind) {
    case IEAddressRule::Stock: {
        // The technical-analysis page on the stock; a stock the market of
        // the link does not hold is found by its code alone.
        PageStockRecord record{};
        // The record asks for action 105 with period 6; template -1 is the technical-analysis
        // page.
        record.m_nPageKind = kTechnicalAction;
        record.m_nParam = kDayPeriod;
        record.m_code = rule.code;
        OpenRecordOnPage(-1, record);
        break;
    }
    case IEAddressRule::StockPool:
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, kStockPoolCommand, 0);
        break;
    case IEAddressRule::CloseTab:
        if (CWnd* manager = GetManager())
            manager->PostMessage(RWM_HTML_MSG_CLICKURL, RWM_HTML_MSG_CLICKURL, 0);
        break;
    case IEAddressRule::InfoText:
        // A link that names a file kind downloads the file and opens it;
        // any other the manager fetches as the service's text file and
        // shows. The address is never loaded as it stands.
        if (CQKHtmlManView* manager = GetManager(); !OpenInfoFileLink(address) && manager)
            manager->SendMessage(RWM_HTML_MSG_CLICKURL, 0, reinterpret_cast<LPARAM>(address.GetString()));
        break;
    case IEAddressRule::InfoCommand:
    case IEAddressRule::Blocked:
    case IEAddressRule::Navigate:
        break;
    }
}

void CQKIEView::OnNavigateComplete2(LPCSTR strURL)
{
    // A tab loading in the background must not overwrite the address box, which belongs to the
    // active tab.
    if (CQKHtmlManView* manager = GetManager(); manager && manager->GetActiveBrowser() == this)
        manager->SetAddressText(GetLocationURL(), CQKHtmlManView::CurrentStockCode());
    RecordVisit();
    CMoreHtmlView::OnNavigateComplete2(strURL);
}

void CQKIEView::RecordVisit()
{
    // The local error page is no page the user went to.
    const CString location = GetLocationURL();
    CString errorPage = ErrorPagePath();
    // The location is written with forward slashes, so the path has to be brought into the same
    // form before it can be found in it.
    errorPage.Replace("\\", "/");
    if (GetManager() && location.Find(errorPage) < 0)
        RecordHistory(location, m_strTitle);
}

void CQKIEView::OnStatusTextChange(LPCSTR lpszText)
{
    m_strStatus = lpszText ? lpszText : "";
    // Texts that say the page is done or being opened, or that repeat the title, are dropped,
    // which leaves the status empty.
    if (m_strStatus.Find("完毕") >= 0 || m_strStatus.Find("正在打开网页") >= 0 ||
        m_strStatus.CompareNoCase(m_strTitle) == 0)
        m_strStatus.Empty();
}

void CQKIEView::OnCommandStateChange(long nCommand, BOOL bEnable)
{
    // These flags enable the back and forward commands through the two update handlers below.
    if (nCommand == CSC_NAVIGATEFORWARD)
        m_bCanGoForward = bEnable ? 1 : 0;
    else if (nCommand == CSC_NAVIGATEBACK)
        m_bCanGoBack = bEnable ? 1 : 0;
}

void CQKIEView::OnTitleChange(LPCSTR lpszText)
{
    m_strTitle = lpszText ? lpszText : "";
    RecordVisit();
    if (CQKHtmlManView* manager = GetManager()) {
        // The tab gets the shortened text, while the window above the manager gets the full title.
        // That pointer leads to a member of this view and is meant for the duration of the call.
        manager->SetTabText(this, TabTextOfTitle(m_strTitle));
        if (CWnd* above = manager->GetParent())
            above->SendMessage(RWM_ON_TITLE_CHANGE, 0, reinterpret_cast<LPARAM>(&m_strTitle));
    }
    CMoreHtmlView::OnTitleChange(lpszText);
}

void CQKIEView::OnNewWindow2(LPDISPATCH* ppDisp, BOOL* Cancel)
{
    CQKHtmlManView* manager = GetManager();
    // In a dialog, or without a manager, no tab is added and the base class decides about the
    // window.
    if (!manager || GetHostDialog()) {
        CMoreHtmlView::OnNewWindow2(ppDisp, Cancel);
        return;
    }
    // wParam 0 adds the tab without bringing it forward.
    auto* tab = reinterpret_cast<CWnd*>(manager->SendMessage(kNewTabMessage, 0, 0));
    auto* view = dynamic_cast<CQKIEView*>(tab);
    if (view && ::IsWindow(view->m_hWnd) && view->m_pBrowserApp && ppDisp) {
        // The browser that receives the pointer will release it, so a reference is added for it;
        // without this the new tab's browser would be released once too often.
        view->m_pBrowserApp->AddRef();
        *ppDisp = view->m_pBrowserApp;
    }
    if (Cancel)
        *Cancel = FALSE;
}

void CQKIEView::OnNavigateError(LPCSTR lpszURL, LPCSTR lpszFrame, DWORD dwError, BOOL* pbCancel)
{
    // Other errors keep the browser's normal handling; just an unreachable address gets the local
    // error page.
    if (!IsUnreachableStatus(dwError)) {
        CMoreHtmlView::OnNavigateError(lpszURL, lpszFrame, dwError, pbCancel);
        return;
    }
    if (pbCancel)
        *pbCancel = TRUE;
    // Posted to this view itself, where it means showing the error page once the browser's event
    // has returned. The same message sent upwards from OnTitleChange carries a title instead.
    PostMessage(RWM_ON_TITLE_CHANGE, 0, 0);
}

LRESULT CQKIEView::OnShowErrorPage(WPARAM, LPARAM)
{
    const CString path = ErrorPagePath();
    // Without the local page the browser stays where it is, and 0 reports that nothing was shown.
    if (!PathFileExistsA(path))
        return 0;
    Navigate2(path);
    return 1;
}

void CQKIEView::OnUpdateBack(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bCanGoBack); }
void CQKIEView::OnUpdateForward(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bCanGoForward); }

void CQKIEView::OpenInNewTab()
{
    // Read before the new tab exists, as creating and activating it changes which page is in
    // front. An empty address leaves the new tab without a navigation.
    const CString location = GetLocationURL();
    KeepingKeyboardState([&] {
        CWnd* parent = GetParent();
        auto* tab = parent ? reinterpret_cast<CWnd*>(parent->SendMessage(kNewTabMessage, 1, 0)) : nullptr;
        if (auto* view = dynamic_cast<CQKIEView*>(tab); view && !location.IsEmpty())
            view->Navigate(location);
    });
}

BOOL CQKIEView::PreTranslateMessage(MSG* pMsg)
{
    const UINT message = pMsg->message;
    CQKHtmlManView* manager = GetManager();
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) {
        // The page's menu stands in for the browser's own.
        if (message == WM_RBUTTONUP && manager && !GetHostDialog()) {
            CPoint cursor;
            ::GetCursorPos(&cursor);
            manager->ShowContextMenu(0, cursor.x, cursor.y);
        }
        return TRUE;
    }
    // Lets everything outside the keyboard messages 0x100 to 0x109 through at once; the tests
    // below deal with keys and characters.
    if (message < WM_KEYDOWN || message > 0x109)
        return CMoreHtmlView::PreTranslateMessage(pMsg);
    const WPARAM key = pMsg->wParam;
    if (key == VK_ESCAPE && (message == WM_KEYDOWN || message == WM_CHAR)) {
        // A dialog around the page is cancelled. Otherwise the manager handles the key press
        // alone, and an Esc that arrives as WM_CHAR is merely used up.
        if (CWnd* host = GetHostDialog())
            host->SendMessage(WM_COMMAND, IDCANCEL, 0);
        else if (message == WM_KEYDOWN && manager)
            manager->HandleEscape();
        return TRUE;
    }
    // Shift is excluded here and required for Ctrl+Shift+X below, so the two shortcuts can't be
    // mistaken for other combinations.
    if (message == WM_KEYDOWN && key == 'N' && KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT)) {
        OpenInNewTab();
        return TRUE;
    }
    if (message == WM_KEYDOWN && key == 'X' && KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT)) {
        if (manager)
            KeepingKeyboardState([&] { manager->CloseCurrentTab(); });
        // Closing the tab may have destroyed this view, so the method returns without touching a
        // member again.
        return TRUE;
    }
    // What is typed outside the page's text fields is a code for the
    // keyboard wizard. Control characters stay with their keys (Enter
    // follows the focused link).
    if (message == WM_CHAR && key >= 0x20 && !tidemark::web::IsTextFieldFocused(m_pBrowserApp)) {
        if (CPageFrameBase* frame = GetActivePageFrame())
            frame->SendMessage(WM_CHAR, key, pMsg->lParam);
        // Used up even without an active page frame, so the browser doesn't act on a character
        // typed outside a field.
        return TRUE;
    }
    return CMoreHtmlView::PreTranslateMessage(pMsg);
}
