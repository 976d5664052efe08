/*
 * Turns the links, keys and menu commands of an embedded web page into actions of the program. A
 * link passes OnBeforeNavigate2, which classifies it and either lets the browser follow it or
 * cancels it, queues the command and posts kRunLinks; OnRunLinks later hands the queue to RunLink.
 * Chart links, report links and main-menu commands all end in OpenRecordOnPage, with a stock
 * record saying what to show. A host dialog changes the start page, the key handling and the fate
 * of links, so it has to be set before the view's initial update.
 */
#include "web/QKHtmlView.h"

#include <cstdlib>

#include "blocks/DlgSelectStock.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/FrameDefs.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"
#include "pages/PageTemplates.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/ViewCutPage.h"

namespace {

// Posted by OnBeforeNavigate2 to this same window; the commands travel in m_pendingLinks, not in
// the message.
constexpr UINT kRunLinks = WM_APP + 0x142;
// kBackCommand (30219) lies inside this range, so the one range handler receives it too and
// OnPageCommand has to single it out.
constexpr UINT kFirstPageCommand = 30004;
constexpr UINT kLastPageCommand = 30504;
constexpr UINT kBackCommand = 30219;
constexpr UINT kConnectInfoCommand = 30244;
constexpr int kTechnicalTemplate = -1;
constexpr int kReportTemplate = 26201;
constexpr int kMultiChartTemplate = 30066;

CQKBaseView* ActivePageView()
{
    CPageFrameBase* frame = GetActivePageFrame();
    // Null also when the active view is of another class, so callers test the result before using
    // it.
    return frame && ::IsWindow(frame->m_hWnd) ? dynamic_cast<CQKBaseView*>(frame->GetActiveView()) : nullptr;
}

// The page of a template, opened or brought forward, and its page view.
CQKBaseView* OpenTemplateView(int templateId)
{
    CPageFrameBase* frame = OpenPageByTemplateId(templateId, TRUE);
    auto* view = frame && ::IsWindow(frame->m_hWnd) ? dynamic_cast<CQKBaseView*>(frame->GetActiveView()) : nullptr;
    // The window is checked as well as the pointer: callers get either a view with a live window
    // or null.
    return view && ::IsWindow(view->m_hWnd) ? view : nullptr;
}

// What a chart or report link leaves on its page: the record shown, laid
// out and asked for.
void ShowRecordOn(CQKBaseView* view, const PageStockRecord& record)
{
    // The record comes first, then the layout, then the data request, so that the request is made
    // for the new record and not for the one shown before. The frame is activated last, when the
    // page is already set up.
    view->ChangeStock(&record, 1, 1, 0, 0);
    // Only cut pages have this layout step; other page views go straight on to the data request.
    if (auto* page = dynamic_cast<CViewCutPage*>(view))
        page->LayoutContent(RECT{}, -1);
    view->RequestData();
    if (CFrameWnd* frame = view->GetParentFrame())
        frame->ActivateFrame(-1);
}

bool IsFunctionKey(WPARAM key) { return key >= VK_F1 && key <= VK_F12; }

}  // namespace

void OpenRecordOnPage(int templateId, const PageStockRecord& record)
{
    // When the page can't be opened the record is dropped without a message.
    if (CQKBaseView* view = OpenTemplateView(templateId))
        ShowRecordOn(view, record);
}

IMPLEMENT_DYNCREATE(CQKHtmlView, CHtmlView)

BEGIN_MESSAGE_MAP(CQKHtmlView, CHtmlView)
    ON_COMMAND_RANGE(kFirstPageCommand, kLastPageCommand, OnPageCommandRange)
    ON_MESSAGE(kRunLinks, OnRunLinks)
END_MESSAGE_MAP()

BOOL CQKHtmlView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // WS_BORDER is masked out whatever the caller's style says, so the browser reaches the edge of
    // the window.
    return CHtmlView::Create(lpszClassName, lpszWindowName, dwStyle & ~WS_BORDER, rect, pParentWnd, nID, pContext);
}

CString CQKHtmlView::HomeAddress()
{
    CWinApp* app = AfxGetApp();
    // Without an application object the profile can't be read, and the empty result leads to the
    // same fallback as an unset entry.
    CString home = app ? app->GetProfileString("首页超文本", "首页超文本", "") : CString();
    if (home.IsEmpty())
        home.Format("%swebmenu.htm", GetFolderPath(FOLDER_SELF_MENU).GetString());
    return home;
}

void CQKHtmlView::ShowAddress(const CString& address)
{
    if (address.IsEmpty())
        return;
    // A scheme ("http:", "file:", "about:") is at least two letters; the
    // rest is a path of the program's, which the browser takes natively.
    const int colon = address.Find(':');
    Navigate2(colon > 1 ? address.GetString() : ToNativePath(address.GetString()).c_str());
}

void CQKHtmlView::OnInitialUpdate()
{
    CHtmlView::OnInitialUpdate();
    // In a dialog just the start address counts: an empty one leaves the browser blank instead of
    // falling back to the home page, and m_bHomeShown stays 0.
    if (m_pHostDlg) {
        ShowAddress(m_strStartUrl);
        return;
    }
    ShowAddress(m_strStartUrl.IsEmpty() ? HomeAddress() : m_strStartUrl);
    // Set for a view without a host dialog even if it showed a start address instead of the home
    // page.
    m_bHomeShown = 1;
}

void CQKHtmlView::SetMainMenuTitle()
{
    if (CDocument* doc = GetDocument())
        doc->SetTitle("主菜单");
}

void CQKHtmlView::FocusBrowser()
{
    // OnInitialUpdate may not have run or the browser may be gone, so its window is tested before
    // it is given the focus.
    if (::IsWindow(m_wndBrowser.m_hWnd))
        m_wndBrowser.SetFocus();
}

void CQKHtmlView::OnTitleChange(LPCSTR lpszText)
{
    // Kept before the base class is told, with null stored as an empty title.
    m_strTitle = lpszText ? lpszText : "";
    CHtmlView::OnTitleChange(lpszText);
}

void CQKHtmlView::OnDocumentComplete(LPCSTR lpszURL)
{
    CHtmlView::OnDocumentComplete(lpszURL);
    // The message number in wParam tells the host that the document is complete. A clicked link
    // uses the same message with wParam 0 and the address in lParam, see OnBeforeNavigate2.
    if (m_pHostDlg)
        if (CWnd* host = m_pHostDlg->GetHostWindow(); host && ::IsWindow(host->m_hWnd))
            host->SendMessage(RWM_HTML_MSG_CLICKURL, RWM_HTML_MSG_CLICKURL, RWM_HTML_MSG_CLICKURL);
}

void CQKHtmlView::OnCommandStateChange(long nCommand, BOOL bEnable)
{
    // The browser reports here whether it has a previous page; HandleEscape relies on this flag
    // and doesn't ask the browser itself.
    if (nCommand == CSC_NAVIGATEBACK)
        m_bCanGoBack = bEnable != FALSE;
    CHtmlView::OnCommandStateChange(nCommand, bEnable);
}

// ---------------------------------------------------------------------------
// Keys

void CQKHtmlView::HandleEscape()
{
    if (m_bCanGoBack) {
        GoBack();
        return;
    }
    // Nothing to go back to in the browser: Esc does what it does on any
    // page. A side panel hands it to the page it stands in; a page of its
    // own lets the page behind it come forward.
    CQKBaseView* page = ActivePageView();
    // True when the active page is another window that contains this view, that is, when the view
    // is its side panel. The key is then sent straight to the page's window and doesn't pass this
    // view's PreTranslateMessage again.
    if (page && page != static_cast<CView*>(this) && !IsChild(page) && page->IsChild(this)) {
        page->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        return;
    }
    OnPageCommand(kBackCommand);
}

BOOL CQKHtmlView::PreTranslateMessage(MSG* pMsg)
{
    const UINT message = pMsg->message;
    // Tested ahead of the host dialog and the browser, so neither sees a forwarded key. If there
    // is no other active page, the key goes on through the ordinary handling below.
    if (m_bForwardFunctionKeys && message == WM_KEYDOWN && IsFunctionKey(pMsg->wParam)) {
        if (CQKBaseView* page = ActivePageView(); page && page != static_cast<CView*>(this)) {
            page->SetActiveWindow();
            page->SendMessage(message, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
    }
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP)
        return TRUE;  // no browser context menu
    if (m_pHostDlg) {
        // The web dialog's forms take what is typed; Esc closes the dialog.
        if (message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
            // The host is closed through its own cancel command, as if its Cancel button had been
            // pressed. Esc is used up even if the host has no window.
            if (CWnd* host = m_pHostDlg->GetHostWindow(); host && ::IsWindow(host->m_hWnd))
                host->SendMessage(WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        return CHtmlView::PreTranslateMessage(pMsg);
    }
    if (message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
        case VK_ESCAPE:
            HandleEscape();
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            // The arrows step through the page's links as Tab does.
            const bool backwards = pMsg->wParam == VK_LEFT || pMsg->wParam == VK_UP;
            // The browser reads Shift from the thread's keyboard state, so a backward step has to
            // fake it there. For the left arrow, state[VK_SHIFT] becomes 0x80 and the dispatched
            // Tab counts as Shift+Tab.
            BYTE state[256] = {};
            ::GetKeyboardState(state);
            // The true Shift byte is saved so that it can be put back after the Tab; otherwise
            // Shift would seem held for the keys that follow.
            const BYTE shift = state[VK_SHIFT];
            if (backwards) {
                state[VK_SHIFT] = 0x80;
                ::SetKeyboardState(state);
            }
            // A copy is changed because the caller still owns the original message. It is
            // dispatched directly, so it doesn't come back through this method.
            MSG tab = *pMsg;
            tab.wParam = VK_TAB;
            ::DispatchMessageA(&tab);
            if (backwards) {
                state[VK_SHIFT] = shift;
                ::SetKeyboardState(state);
            }
            return TRUE;
        }
        default: break;
        }
    } else if (message == WM_CHAR) {
        const WPARAM c = pMsg->wParam;
        // These codes, Enter (13) and Esc (27) among them, stay with the browser and don't reach
        // the keyboard wizard.
        if (c == 13 || c == 27 || (c >= 37 && c <= 40))
            return CHtmlView::PreTranslateMessage(pMsg);
        // What is typed on the page is a code for the keyboard wizard.
        if (CPageFrameBase* frame = GetActivePageFrame())
            frame->SendMessage(WM_CHAR, c, pMsg->lParam);
        // The character is used up even when no page frame is there to take it, so it never
        // reaches the browser.
        return TRUE;
    }
    return CHtmlView::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------
// Commands

void CQKHtmlView::OnPageCommand(UINT id)
{
    CPageFrameBase* active = GetActivePageFrame();
    if (!active)
        return;
    if (id == kBackCommand) {
        // The parent of a page frame is the MDI client; with wParam 0 it moves on from its active
        // child.
        if (HWND client = ::GetParent(active->m_hWnd))
            ::SendMessage(client, WM_MDINEXT, 0, 0);
        // The active frame is fetched again because WM_MDINEXT has just changed it; the pointer in
        // active is the page that was left.
        if (CPageFrameBase* now = GetActivePageFrame())
            now->RequestAllCells();
        return;
    }
    // Any other command is meant for the technical-analysis page, which is opened or brought
    // forward before it receives the command.
    CPageFrameBase* chart = OpenPageByTemplateId(kTechnicalTemplate, TRUE);
    if (chart && ::IsWindow(chart->m_hWnd))
        chart->SendMessage(WM_COMMAND, id, 0);
}

void CQKHtmlView::RunMenuCommand(const CString& command)
{
    if (command.IsEmpty() || !GetActivePageFrame())
        return;
    // "36;20" splits into code 36 and argument 20, while "36" has no argument and takes the
    // default of its case. A semicolon with nothing after it counts as an argument of 0.
    const int semicolon = command.Find(';');
    const CString first = semicolon < 0 ? command : command.Left(semicolon);
    const bool hasArg = semicolon >= 0;
    const int arg = hasArg ? std::atoi(command.Mid(semicolon + 1).GetString()) : 0;
    PageStockRecord record{};
    const int code = std::atoi(first.GetString());
    record.m_nPageKind = code;
    // Stays 0 for commands that already know what to show; a nonzero mode makes the stock dialog
    // appear before the page opens.
    uint16_t pickerMode = 0;
    int templateId = kTechnicalTemplate;
    bool clearCode = false;
    switch (code) {
    case 36:
    case 96:
    case 105:
        record.m_nParam = static_cast<int16_t>(hasArg ? arg : 48);
        pickerMode = CDlgSelectStock::kReturnCode;
        break;
    case 80:
        // This command has no default and no dialog, so without an argument there is nothing to
        // show.
        if (!hasArg)
            return;
        record.m_nParam = arg;
        break;
    case 130:
    case 256:
        // The argument is combined with the flag bit 0x8000: "130;5" gives 0x8005, and no argument
        // gives 0x8100.
        record.m_nParam = hasArg ? (arg | 0x8000) : 0x8100;
        record.m_code.m_wMarket = 0x1101;
        pickerMode = CDlgSelectStock::kRange;
        templateId = code == 130 ? kReportTemplate : kMultiChartTemplate;
        clearCode = code == 256;
        break;
    case 272:
        record.m_nParam = hasArg ? (arg | 0x100) : 0x140;
        record.m_code.m_wMarket = 0x1101;
        pickerMode = CDlgSelectStock::kRange;
        // The low byte picks the page. Argument 74 gives 0x14A, whose low byte 0x4A opens the
        // multi-chart page; the default 0x140 has 0x40 and opens the report.
        templateId = (record.m_nParam & 0xFF) == 0x4A ? kMultiChartTemplate : kReportTemplate;
        break;
    default:
        // Codes 16 to 34 are themselves the key of a stock. Any other code, or a key without a
        // stock, ends the command with nothing opened.
        if (code < 16 || code > 34)
            return;
        if (CStockInfo* stock = FindStockByKey(code))
            record.m_code = stock->m_code;
        else
            return;
        break;
    }
    if (pickerMode) {
        CDlgSelectStock picker(this);
        picker.m_wMode = pickerMode;
        // The dialog works on this very record, so it must be filled with the defaults before
        // DoModal. Cancelling drops the whole command.
        picker.m_pLink = &record;
        if (picker.DoModal() != IDOK)
            return;
    }
    // Has to follow the dialog: for command 256 the code is cleared whatever stands in the record
    // by then, and the page gets the remaining fields.
    if (clearCode)
        record.m_code = StockCode{};
    m_linkInfo = record;
    OpenRecordOnPage(templateId, record);
}

// ---------------------------------------------------------------------------
// Links

void CQKHtmlView::OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName,
                                    CByteArray& baPostedData, LPCSTR lpszHeaders, BOOL* pbCancel)
{
    // The base class goes first, so the decision made below about pbCancel is the one that stands.
    CHtmlView::OnBeforeNavigate2(lpszURL, nFlags, lpszTargetFrameName, baPostedData, lpszHeaders, pbCancel);
    HtmlLinkCommand link = ClassifyHtmlLink(lpszURL ? lpszURL : "", m_strStartUrl, m_pHostDlg != nullptr);
    if (link.reportToHost) {
        CWnd* host = m_pHostDlg->GetHostWindow();
        const CString address = lpszURL;
        // A nonzero answer means the host has dealt with the link itself, so it is cancelled and
        // not queued. With zero the link goes on to be treated like any other. The text is sent,
        // not posted, because it is a local copy.
        if (host && ::IsWindow(host->m_hWnd) &&
            host->SendMessage(RWM_HTML_MSG_CLICKURL, 0, reinterpret_cast<LPARAM>(address.GetString())) != 0) {
            if (pbCancel)
                *pbCancel = TRUE;
            return;
        }
    }
    if (!link.Cancels()) {
        if (pbCancel)
            *pbCancel = FALSE;
        return;
    }
    if (pbCancel)
        *pbCancel = TRUE;
    // The command runs once the browser has returned: it may open a modal
    // dialog or take this page away.
    m_pendingLinks.push_back(link);
    PostMessage(kRunLinks);
}

LRESULT CQKHtmlView::OnRunLinks(WPARAM, LPARAM)
{
    std::vector<HtmlLinkCommand> links;
    // The queue is emptied before anything runs. A command may open a modal dialog whose message
    // loop delivers new links, and these must neither disturb this loop nor repeat the commands
    // already taken.
    links.swap(m_pendingLinks);
    // Held in a local because a command may destroy the view. After that just locals are touched,
    // and the loop stops at the window test.
    const HWND self = m_hWnd;
    for (const HtmlLinkCommand& link : links) {
        if (!::IsWindow(self))
            break;
        RunLink(link);
    }
    return 0;
}

void CQKHtmlView::RunLink(const HtmlLinkCommand& link)
{
    switch (link.kind) {
    case HtmlLinkCommand::Chart:
        // The record is remembered before the page opens, since opening it may take this view
        // away.
        m_linkInfo = link.record;
        OpenRecordOnPage(kTechnicalTemplate, link.record);
        break;
    case HtmlLinkCommand::Report:
        m_linkInfo = link.record;
        OpenRecordOnPage(kReportTemplate, link.record);
        break;
    case HtmlLinkCommand::Page:
        CQKChildFrame::OpenPage(link.text, TRUE);
        break;
    case HtmlLinkCommand::OpenFile: {
        CPageFrameBase* frame = GetActivePageFrame();
        if (!frame)
            break;
        DragDataRecord record;
        record.Reset();
        record.code = link.frameKind;
        // Kind 1 names a file relative to the program folder; for other kinds the text is passed
        // on unchanged.
        record.SetText(link.frameKind == 1 ? GetProgramFolder() + link.text : link.text);
        tidemark::window::SendPayload<drag::OpenLinkPlain>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
        break;
    }
    case HtmlLinkCommand::LocalPage:
        if (!CQKChildFrame::OpenPageDialog(link.text, TRUE))
            ::MessageBoxA(m_hWnd, (link.text + " 不存在").GetString(), "", MB_OK);
        break;
    case HtmlLinkCommand::Express:
        // Server commands belong to the web dialog; in a page or a side panel they do nothing.
        if (m_pHostDlg)
            m_pHostDlg->OnExpressCommand(link.text);
        break;
    case HtmlLinkCommand::AddUser:
        // An empty text is dropped here, unlike for the express command above, which passes it on.
        if (m_pHostDlg && !link.text.IsEmpty())
            m_pHostDlg->OnAddUserCommand(link.text);
        break;
    case HtmlLinkCommand::HttpConnect:
        if (CPageFrameBase* frame = GetActivePageFrame())
            frame->SendMessage(WM_COMMAND, kConnectInfoCommand, 0);
        break;
    case HtmlLinkCommand::Ignored:
    case HtmlLinkCommand::Navigate:
        break;
    }
}

// Must be called before the main-menu page is to be shown as a web page, as it registers the three
// hooks that connect that page with this view.
void InstallMainMenuWebPage()
{
    SetPageViewCondition("CQKHtmlView", [] {
        const CString home = CQKHtmlView::HomeAddress();
        // An address with "://" is accepted without being tried, whereas a local home page must
        // exist as a file. The test is made anew at each call, so a changed profile entry counts
        // at once.
        return home.Find("://") > 0 || ::GetFileAttributesA(home.GetString()) != INVALID_FILE_ATTRIBUTES;
    });
    SetMainMenuPageNavigator([](CWnd* view, const CString& address) {
        // The hooks receive a plain window, and one that is not this view is left alone.
        if (auto* page = dynamic_cast<CQKHtmlView*>(view))
            page->ShowAddress(address);
    });
    SetMainMenuPagePresenter([](CWnd* view) {
        if (auto* page = dynamic_cast<CQKHtmlView*>(view)) {
            page->SetMainMenuTitle();
            page->FocusBrowser();
        }
    });
}
