#include "shell_web/HtmlInfoDlg.h"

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
#include "shell_web/TopPageBrowser.h"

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

// The link's text in the address the browser was sent to: what follows the
// last "/" (the page's own folder goes before it), escapes undone. Pages
// write "//" inside a link as "||" for that reason.

}  // namespace

IMPLEMENT_DYNAMIC(CHtmlInfoDlg, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CHtmlInfoDlg, CPymBaseDialog)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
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

CString CHtmlInfoDlg::PageAddress(const CString& page, const CString& user, const CString& password)
{
    CString lower = page;
    lower.MakeLower();
    if (lower.Find("http://") != 0 && lower.Find("www.") != 0)
        return GetFaceFolder(kFace) + page;
    CString address = page;
    address.Replace("%username%", EncodeAddressValue(user));
    address.Replace("%password%", EncodeAddressValue(password));
    return address;
}

void CHtmlInfoDlg::SetAddress(const CString& page)
{
    CString user;
    CString password;
    // The login of the quotes channel is the user's login.
    if (const CCommChannel* quotes = GetCommDataManager()->GetChannel(1)) {
        user = quotes->GetSite().GetUserId();
        password = quotes->GetSite().GetPassword();
    }
    m_strUrl = PageAddress(page, user, password);
}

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
    if (m_pView && ::IsWindow(m_pView->m_hWnd))
        m_pView->DestroyWindow();
    m_pView = nullptr;
    DestroyWindow();
}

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
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kLoadingTextColour);
    dc.DrawText(kLoadingText, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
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
    const CString text = CTopPageBrowser::LinkText(address);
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
    std::vector<CString> links;
    links.swap(m_pendingLinks);
    const HWND self = m_hWnd;
    for (const CString& link : links) {
        if (!::IsWindow(self))
            break;
        RunInfoPageLink(link, this);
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
