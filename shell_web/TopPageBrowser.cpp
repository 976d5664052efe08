#include "shell_web/TopPageBrowser.h"

#include <fstream>
#include <iterator>
#include <string>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PercentDecode.h"
#include "platform/base/PathMap.h"
#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "shell/InfoPageLink.h"
#include "shell/MainDialogBar.h"
#include "shell/MainFrmTopTitle.h"
#include "shell/SkinBitmaps.h"
#include "pages/PageFrameBase.h"
#include "platform/gdi/DC.h"

namespace {

constexpr UINT kPageId = 10275;
constexpr UINT kRunLinks = WM_APP + 0x141;
constexpr const char* kLoadingPicture = "快捷菜单下半部背景.bmp";
constexpr const char* kLoadingText = "数据装载中...";
constexpr COLORREF kLoadingTextColour = RGB(255, 0, 0);

// The browser control inside the view.
HWND BrowserWindow(HWND view) { return ::GetDlgItem(view, AFX_IDW_PANE_FIRST); }

// A ".bmp" of the face folder, only when the whole file reads and it is a
// bitmap file; null otherwise. The caller deletes it.
HBITMAP LoadLoadingPicture()
{
    const CString path = GetFaceImagePath(kLoadingPicture, 1);
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || bytes.compare(0, 2, "BM") != 0)
        return nullptr;
    return static_cast<HBITMAP>(::LoadImageA(nullptr, path.GetString(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

CWnd* MakeTopPageBrowser(CWnd* bar, CWnd** ownerSlot, const char* page)
{
    if (!bar || !bar->m_hWnd)
        return nullptr;
    // A page of the face folder that is not there would show an empty browser.
    const std::string address = CTopPageBrowser::PageAddress(page);
    if (address.find("://") == std::string::npos &&
        ::GetFileAttributesA(CTopPageBrowser::PagePath(page).GetString()) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    auto* view = new CTopPageBrowser(ownerSlot);
    CRect client;
    bar->GetClientRect(&client);
    client.bottom = client.top + MAIN_DIALOG_BAR_HEIGHT;
    if (!view->Create(nullptr, page, WS_CHILD | WS_VISIBLE, client, bar, kPageId)) {
        // A browser that cannot start destroys the window it made; the
        // object stays the maker's until the window is made for good.
        delete view;
        return nullptr;
    }
    view->DeleteWithWindow();
    view->Navigate(address.c_str());
    return view;
}

// A value put into an address cannot change the address around it.
CString EncodeAddressValue(const CString& value) { return CString(PercentEncode(value.GetString()).c_str()); }

}  // namespace

CString CTopPageBrowser::LinkText(const char* address)
{
    const std::string decoded = PercentDecode(address ? address : "");
    const size_t slash = decoded.find_last_of('/');
    return CString(decoded.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
}

BEGIN_MESSAGE_MAP(CTopPageBrowser, CHtmlView)
    ON_MESSAGE(kRunLinks, OnRunLinks)
END_MESSAGE_MAP()

BOOL CTopPageBrowser::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                             CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    if (!CHtmlView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    // Until the page has loaded the browser stays out of sight, so the
    // loading picture shows instead of a blank page.
    if (HWND browser = BrowserWindow(m_hWnd); browser && !m_loaded)
        ::ShowWindow(browser, SW_HIDE);
    return TRUE;
}

void CTopPageBrowser::OnDocumentComplete(LPCSTR lpszURL)
{
    CHtmlView::OnDocumentComplete(lpszURL);
    if (m_loaded)
        return;
    m_loaded = true;
    if (HWND browser = BrowserWindow(m_hWnd))
        ::ShowWindow(browser, SW_SHOWNA);
}

void CTopPageBrowser::OnDraw(CDC* pDC)
{
    if (m_loaded || !pDC)
        return;
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
    if (HBITMAP picture = LoadLoadingPicture()) {
        BITMAP info{};
        ::GetObjectA(picture, sizeof info, &info);
        CDC memory;
        memory.CreateCompatibleDC(pDC);
        const HGDIOBJ old = ::SelectObject(memory.GetSafeHdc(), picture);
        pDC->StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(memory.GetSafeHdc(), old);
        ::DeleteObject(picture);
    }
    const int mode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF colour = pDC->SetTextColor(kLoadingTextColour);
    pDC->DrawText(kLoadingText, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetTextColor(colour);
    pDC->SetBkMode(mode);
}

BOOL CTopPageBrowser::PreTranslateMessage(MSG* pMsg)
{
    // A key typed on the bar's page is the page the user works in's key as
    // well: that page gets it first, then the browser as usual.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
        if (CPageFrameBase* frame = GetActivePageFrame(); frame && ::IsWindow(frame->m_hWnd))
            if (CView* page = frame->GetActiveView(); page && page != this && ::IsWindow(page->m_hWnd)) {
                page->SetActiveWindow();
                page->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
            }
    return CHtmlView::PreTranslateMessage(pMsg);
}

BOOL CTopPageBrowser::ParseCommandLink(const char* address, CString* kind, CString* value)
{
    const CStringArray fields = SplitInfoPageLink(LinkText(address));
    if (fields.GetSize() < 3)
        return FALSE;
    const bool toolBar = fields[1] == "工具条";
    if (kind)
        *kind = toolBar ? fields[2] : CString();
    if (value)
        *value = toolBar && fields.GetSize() > 3 ? fields[3] : CString();
    return TRUE;
}

void CTopPageBrowser::OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName,
                                        CByteArray& baPostedData, LPCSTR lpszHeaders, BOOL* pbCancel)
{
    CHtmlView::OnBeforeNavigate2(lpszURL, nFlags, lpszTargetFrameName, baPostedData, lpszHeaders, pbCancel);
    TopTitleLink link;
    if (!ParseCommandLink(lpszURL, &link.kind, &link.value))
        return;
    link.text = LinkText(lpszURL);
    if (pbCancel)
        *pbCancel = TRUE;
    m_pendingLinks.push_back(link);
    PostMessage(kRunLinks);
}

LRESULT CTopPageBrowser::OnRunLinks(WPARAM, LPARAM)
{
    // A link may take this window away (a close, a page that replaces the
    // bar): nothing of it is touched once the first one has run.
    std::vector<TopTitleLink> links;
    links.swap(m_pendingLinks);
    CWnd* parent = GetParent();
    const HWND host = parent ? parent->m_hWnd : nullptr;
    for (TopTitleLink& link : links) {
        if (!host || !::IsWindow(host))
            break;
        ::SendMessageA(host, RWM_HTML_MSG_CLICKURL, 0, reinterpret_cast<LPARAM>(&link));
    }
    return 0;
}

CString CTopPageBrowser::PagePath(const char* page) { return GetFaceFolder(1) + (page ? page : ""); }

std::string CTopPageBrowser::PageAddress(const char* page)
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

std::string CTopPageBrowser::PageAddress(const char* page, const CString& user, const CString& password)
{
    CString lower = page ? page : "";
    lower.MakeLower();
    const bool web = lower.Find("http://") == 0 || lower.Find("https://") == 0 || lower.Find("www.") == 0;
    if (!web)
        return ToNativePath(PagePath(page).GetString());
    CString address = page;
    address.Replace("%username%", EncodeAddressValue(user));
    address.Replace("%password%", EncodeAddressValue(password));
    // A web address may come without its scheme.
    if (lower.Find("www.") == 0)
        address = "http://" + address;
    return address.GetString();
}

void CTopPageBrowser::PostNcDestroy()
{
    if (m_ownerSlot && *m_ownerSlot == this)
        *m_ownerSlot = nullptr;
    if (m_deleteWithWindow)
        CHtmlView::PostNcDestroy();
}

void InstallTopPageBrowser()
{
    SetTopPageMaker(&MakeTopPageBrowser);
}
