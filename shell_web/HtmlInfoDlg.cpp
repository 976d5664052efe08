#include "shell_web/HtmlInfoDlg.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/PathMap.h"
#include "platform/base/PercentDecode.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/InfoPageLink.h"
#include "shell/MainDialogBar.h"
#include "shell/MainFrmTopTitle.h"

namespace {

constexpr UINT kRunLinks = WM_APP + 0x143;
constexpr int kFace = 1;
constexpr const char* kLoadingPicture = "快捷菜单下半部背景.bmp";
constexpr const char* kLoadingText = "数据装载中...";
constexpr COLORREF kLoadingTextColour = RGB(255, 0, 0);

CString FaceImagePath(const char* name)
{
    CString path;
    path.Format("%simages\\%s", GetFaceFolder(kFace).GetString(), name);
    return path;
}

// The face's ".bmp", only when the whole file reads and is a bitmap file;
// null otherwise. The caller deletes it.
HBITMAP LoadLoadingPicture()
{
    const CString path = FaceImagePath(kLoadingPicture);
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || bytes.compare(0, 2, "BM") != 0)
        return nullptr;
    return static_cast<HBITMAP>(::LoadImageA(nullptr, path.GetString(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

// A value put into an address cannot change the address around it.
CString EncodeAddressValue(const CString& value) { return CString(PercentEncode(value.GetString()).c_str()); }

// A link text as a bar's link record: for a tool-bar link ("<any>&工具条&
// <kind>&<value>") its kind and value. FALSE for fewer than three fields.
BOOL ParseLinkText(const CString& text, TopTitleLink* link)
{
    const CStringArray fields = SplitInfoPageLink(text);
    if (fields.GetSize() < 3)
        return FALSE;
    const bool toolBar = fields[1] == "工具条";
    link->kind = toolBar ? fields[2] : CString();
    link->value = toolBar && fields.GetSize() > 3 ? fields[3] : CString();
    link->text = text;
    return TRUE;
}

// The bars' page: "top.htm" in the main dialog bar, the option's page in
// the hypertext strip.
CWnd* MakeTopPagePanel(CWnd* bar, CWnd** ownerSlot, const char* page)
{
    if (!bar || !bar->m_hWnd)
        return nullptr;
    const CString text = page ? page : "";
    // A page of the face folder that is not there would show an empty browser.
    if (CHtmlInfoDlg::PageAddress(text).Find("://") < 0 &&
        ::GetFileAttributesA(CHtmlInfoDlg::PagePath(text).GetString()) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    auto* panel = new CHtmlInfoDlg(bar, ownerSlot, text);
    if (!panel->IsMade()) {
        delete panel;
        return nullptr;
    }
    // In the bar's corner, as high as the main dialog bar and at least as
    // wide as the bar: the template is wider than most screens, so the page
    // still reaches the bar's far end when the frame grows (the bar does not
    // lay its page out again). The strip lays its page out itself.
    CRect client;
    bar->GetClientRect(&client);
    CRect own;
    panel->GetWindowRect(&own);
    panel->MoveWindow(client.left, client.top, std::max(own.Width(), client.Width()), MAIN_DIALOG_BAR_HEIGHT);
    // The strip runs its page's links itself: its period link differs.
    if (dynamic_cast<CMainFrmTopTitle*>(bar))
        panel->SetLinkHost(bar);
    return panel;
}

}  // namespace

IMPLEMENT_DYNAMIC(CHtmlInfoDlg, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CHtmlInfoDlg, CPymBaseDialog)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_REGISTERED_MESSAGE(RWM_HTML_MSG_CLICKURL, OnClickUrl)
    ON_MESSAGE(kRunLinks, OnRunLinks)
END_MESSAGE_MAP()

CHtmlInfoDlg::CHtmlInfoDlg(CWnd* parent, CWnd** ownerSlot, const CString& page) : CPymBaseDialog(IDD, parent)
{
    SetAddress(page);
    if (!Create(IDD, parent))
        return;
    // Only a made window deletes its object.
    SetOwnerLink(ownerSlot);
    AnimatedShowWindow(SW_SHOW);
}

CString CHtmlInfoDlg::PagePath(const CString& page) { return GetFaceFolder(kFace) + page; }

CString CHtmlInfoDlg::PageAddress(const CString& page, const CString& user, const CString& password)
{
    CString lower = page;
    lower.MakeLower();
    const bool www = lower.Find("www.") == 0;
    if (lower.Find("http://") != 0 && lower.Find("https://") != 0 && !www)
        return PagePath(page);
    CString address = page;
    address.Replace("%username%", EncodeAddressValue(user));
    address.Replace("%password%", EncodeAddressValue(password));
    // The browser takes no address without its scheme.
    return www ? "http://" + address : address;
}

CString CHtmlInfoDlg::PageAddress(const CString& page)
{
    CString user;
    CString password;
    // The login of the quotes channel is the user's login.
    if (const CCommChannel* quotes = GetCommDataManager()->GetChannel(1)) {
        user = quotes->GetSite().GetUserId();
        password = quotes->GetSite().GetPassword();
    }
    return PageAddress(page, user, password);
}

CString CHtmlInfoDlg::LinkText(const char* address)
{
    const std::string decoded = PercentDecode(address ? address : "");
    const size_t slash = decoded.find_last_of('/');
    return CString(decoded.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
}

BOOL CHtmlInfoDlg::ParseCommandLink(const char* address, CString* kind, CString* value)
{
    TopTitleLink link;
    if (!ParseLinkText(LinkText(address), &link))
        return FALSE;
    if (kind)
        *kind = link.kind;
    if (value)
        *value = link.value;
    return TRUE;
}

void CHtmlInfoDlg::SetAddress(const CString& page) { m_strUrl = PageAddress(page); }

void CHtmlInfoDlg::Navigate(const CString& page)
{
    SetAddress(page);
    if (!m_pView || !::IsWindow(m_pView->m_hWnd) || m_strUrl.IsEmpty())
        return;
    m_pView->SetStartUrl(m_strUrl);
    m_pView->Refresh2(1);
    m_pView->ShowAddress(m_strUrl);
}

CQKHtmlView* CHtmlInfoDlg::GetHtmlView()
{
    if (m_pView)
        return m_pView;
    auto* view = new CQKHtmlView;
    view->SetHostDialog(this);
    view->SetStartUrl(m_strUrl);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kViewId)) {
        // A view whose browser cannot start has destroyed its window.
        delete view;
        return nullptr;
    }
    m_pView = view;
    m_pView->OnInitialUpdate();
    m_pView->MoveWindow(CRect(0, 0, 0, 0));
    return m_pView;
}

BOOL CHtmlInfoDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    GetHtmlView();
    return TRUE;
}

void CHtmlInfoDlg::ClosePanel()
{
    // The view first, so no page event reaches a panel half gone.
    if (m_pView && ::IsWindow(m_pView->m_hWnd))
        m_pView->DestroyWindow();
    m_pView = nullptr;
    m_pendingLinks.clear();
    DestroyWindow();
}

void CHtmlInfoDlg::OnClose() { ClosePanel(); }

BOOL CHtmlInfoDlg::PreTranslateMessage(MSG* pMsg)
{
    // A key typed on the panel is the working page's key as well: that page
    // gets it first, then the panel as usual.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
        if (CPageFrameBase* frame = GetActivePageFrame(); frame && ::IsWindow(frame->m_hWnd))
            if (CView* page = frame->GetActiveView(); page && ::IsWindow(page->m_hWnd) && !IsChild(page)) {
                page->SetActiveWindow();
                page->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
            }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CHtmlInfoDlg::OnSize(UINT nType, int cx, int cy)
{
    CPymBaseDialog::OnSize(nType, cx, cy);
    if (m_bLoaded && m_pView && ::IsWindow(m_pView->m_hWnd))
        m_pView->MoveWindow(0, 0, cx, cy);
}

BOOL CHtmlInfoDlg::OnEraseBkgnd(CDC*) { return FALSE; }

void CHtmlInfoDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_bLoaded)
        return;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
    if (HBITMAP picture = LoadLoadingPicture()) {
        BITMAP info{};
        ::GetObjectA(picture, sizeof info, &info);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        const HGDIOBJ old = ::SelectObject(memory.GetSafeHdc(), picture);
        dc.StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(memory.GetSafeHdc(), old);
        ::DeleteObject(picture);
    }
    // The text stands in the middle of what the host shows of the panel: a
    // bar's page may reach past the bar's end.
    CRect text = client;
    if (CWnd* host = GetParent()) {
        CRect shown;
        host->GetClientRect(&shown);
        host->ClientToScreen(&shown);
        ScreenToClient(&shown);
        if (CRect visible; visible.IntersectRect(&client, &shown))
            text = visible;
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kLoadingTextColour);
    dc.DrawText(kLoadingText, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CHtmlInfoDlg::OnClickUrl(WPARAM wParam, LPARAM lParam)
{
    if (wParam == RWM_HTML_MSG_CLICKURL && lParam == static_cast<LPARAM>(RWM_HTML_MSG_CLICKURL)) {
        // The page has loaded: the view takes the whole panel.
        if (m_pView && ::IsWindow(m_pView->m_hWnd)) {
            m_bLoaded = 1;
            CRect client;
            GetClientRect(&client);
            m_pView->MoveWindow(&client);
        }
        return 1;
    }
    const auto* address = reinterpret_cast<const char*>(lParam);
    if (!address)
        return 0;
    const CString text = LinkText(address);
    // Fewer than three fields is no command: the browser follows the link.
    if (SplitInfoPageLink(text).GetSize() < 3)
        return 0;
    // The command runs once the browser has returned: it may open a modal
    // dialog or take this panel away.
    m_pendingLinks.push_back(text);
    PostMessage(kRunLinks);
    return 1;
}

LRESULT CHtmlInfoDlg::OnRunLinks(WPARAM, LPARAM)
{
    // A link may take this panel away (a close, a page that replaces its
    // bar): nothing of it is touched once it has gone.
    std::vector<CString> links;
    links.swap(m_pendingLinks);
    const HWND self = m_hWnd;
    const HWND host = m_linkHost ? m_linkHost->m_hWnd : nullptr;
    for (const CString& text : links) {
        if (!::IsWindow(self))
            break;
        TopTitleLink link;
        if (host && ::IsWindow(host) && ParseLinkText(text, &link))
            ::SendMessageA(host, RWM_HTML_MSG_CLICKURL, 0, reinterpret_cast<LPARAM>(&link));
        else if (!host)
            RunInfoPageLink(text, this);
    }
    return 0;
}

void InstallHtmlInfoPanel()
{
    CDlgToolBarInfoTree::SetPagePanel(
        [](CWnd* bar, CWnd** ownerSlot, const CString& page) -> CWnd* {
            auto* panel = new CHtmlInfoDlg(bar, ownerSlot, page);
            if (panel->IsMade())
                return panel;
            delete panel;
            return nullptr;
        },
        [](CWnd* panel, const CString& page) {
            if (auto* dialog = dynamic_cast<CHtmlInfoDlg*>(panel))
                dialog->Navigate(page);
        });
}

void InstallTopPagePanel() { SetTopPageMaker(&MakeTopPagePanel); }
