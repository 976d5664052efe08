#include "web/QKHtmlManView.h"

#include <cctype>
#include <cstring>
#include <string>

#include "comm/CommChannel.h"
#include "core/startup/RegisteredMessages.h"
#include "comm/CommDataManager.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "frames/QKBaseView.h"
#include "ui/pages/PageFrameBase.h"
#include "platform/base/Archive.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/DC.h"
#include "web/QKIEView.h"

IMPLEMENT_DYNCREATE(CQKHtmlManView, CQKTabManagerView)

BEGIN_MESSAGE_MAP(CQKHtmlManView, CQKTabManagerView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_REGISTERED_MESSAGE(RWM_HTML_MSG_CLICKURL, OnClickUrl)
END_MESSAGE_MAP()

namespace {

constexpr const char* kWaitCaption = "请稍候……";
constexpr UINT kBrowserTabId = 0xE900;
constexpr const char* kUserCentreLogin = "/default.aspx?username=";

// A form value as a browser posts it: unreserved bytes as they are, blanks
// as "+", every other byte percent-encoded.
std::string FormEncode(const CString& value)
{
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

CString RecordText(const char* record, int offset, int size)
{
    return CString(ReadGbkField(record + offset, static_cast<size_t>(size)));
}

}  // namespace

CQKHtmlManView::CQKHtmlManView() = default;

CQKHtmlManView::~CQKHtmlManView() = default;

int CQKHtmlManView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CQKTabManagerView::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (m_nDisplayMode != 0) {
        m_pAddressBar = std::make_unique<CAddressBar>();
        if (!m_pAddressBar->Create(this))
            m_pAddressBar.reset();
    }
    return 0;
}

void CQKHtmlManView::OnInitialUpdate()
{
    // The page scrolls nothing; its browser fills it.
}

void CQKHtmlManView::OnDraw(CDC* pDC)
{
    if (m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    CPublicData* data = GetPublicData();
    CColorItem* background = data ? data->GetColorItem(0) : nullptr;
    pDC->FillSolidRect(&client, background ? background->m_crColor : RGB(0, 0, 0));
}

CQKIEView* CQKHtmlManView::GetBrowser(bool create)
{
    if (m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd))
        return m_pBrowser;
    if (!create || !::IsWindow(m_hWnd))
        return nullptr;
    auto* browser = new CQKIEView;
    CRect rect;
    GetClientRect(&rect);
    // A view deletes itself when its window goes, also when creation fails.
    if (!browser->Create(nullptr, kWaitCaption, WS_CHILD | WS_VISIBLE, rect, this, kBrowserTabId))
        return nullptr;
    m_pBrowser = browser;
    m_hosted.assign(1, m_pBrowser);
    m_pActiveWnd = m_pBrowser;
    m_nActiveIndex = 0;
    Layout();
    return m_pBrowser;
}

CString CQKHtmlManView::GetLocation() const
{
    return m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd) ? m_pBrowser->GetLocationURL() : CString();
}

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

CString CQKHtmlManView::CurrentStockCode()
{
    CPageFrameBase* frame = GetActivePageFrame();
    auto* view = frame ? dynamic_cast<CQKBaseView*>(frame->GetActiveView()) : nullptr;
    CStockInfo* stock = view && ::IsWindow(view->m_hWnd) ? view->GetCurStockInfo(0) : nullptr;
    return stock ? stock->m_code.GetCode() : CString();
}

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
    if (target.CompareNoCase(current) == 0)
        return;
    CString postAddress;
    std::string body;
    const CCommChannel* channel = GetCommDataManager()->GetChannel(1);
    if (channel && UserCentreLogin(target, channel->GetSite().GetUserId(), channel->GetSite().GetPassword(),
                                   &postAddress, &body)) {
        browser->Navigate2(postAddress, 0, nullptr, "Content-Type: application/x-www-form-urlencoded\r\n",
                           body.data(), static_cast<DWORD>(body.size()));
    } else {
        browser->Navigate2(ExpandAddress(target, CurrentStockCode()));
    }
    SetAddressText(target, nullptr);
}

void CQKHtmlManView::GoToAddress(const char* address)
{
    if (CQKIEView* browser = GetBrowser(true); browser && address && *address)
        browser->Navigate2(address);
}

void CQKHtmlManView::SetAddressText(const char* address, const char* stockCode)
{
    if (!address || !m_pAddressBar || !::IsWindow(m_pAddressBar->m_hWnd))
        return;
    CString text = address;
    m_pAddressBar->GetAddressBox().SetWindowText(text);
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

void CQKHtmlManView::SetDisplayMode(int mode)
{
    m_nDisplayMode = mode;
    if (mode == 0 && m_pAddressBar) {
        if (::IsWindow(m_pAddressBar->m_hWnd))
            m_pAddressBar->DestroyWindow();
        m_pAddressBar.reset();
    }
    if (::IsWindow(m_hWnd))
        Layout();
}

void CQKHtmlManView::Layout()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rect;
    GetClientRect(&rect);
    if (m_pAddressBar && ::IsWindow(m_pAddressBar->m_hWnd)) {
        m_pAddressBar->MoveWindow(rect.left, rect.top, rect.Width(), kAddressBarHeight);
        rect.top += kAddressBarHeight;
    }
    if (m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd)) {
        rect.InflateRect(1, 0);
        m_pBrowser->MoveWindow(&rect);
        m_pBrowser->ShowWindow(SW_SHOW);
    }
}

LRESULT CQKHtmlManView::OnClickUrl(WPARAM wParam, LPARAM)
{
    if (wParam != RWM_HTML_MSG_CLICKURL)
        return 1;  // other links: the tab cancels its own navigation
    if (CQKIEView* browser = GetBrowser(false))
        browser->Navigate2("about:blank");
    return 0;
}

void CQKHtmlManView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    Layout();
}

void CQKHtmlManView::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << GetLocation() << m_strAssocName << m_strAssocString;
    } else {
        CString location;
        ar >> location >> m_strAssocName >> m_strAssocString;
        if (!m_strAssocString.IsEmpty())
            NavigateTo(m_strAssocString);
    }
}
