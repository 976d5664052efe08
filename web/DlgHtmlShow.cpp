#include "web/DlgHtmlShow.h"

#include "platform/web/HtmlView.h"

IMPLEMENT_DYNCREATE(CDlgHtmlShow, CPymBaseDialog)

namespace {
constexpr UINT kBrowserPlace = 10433;
constexpr UINT kTemplate = 10313;
}  // namespace

CDlgHtmlShow::CDlgHtmlShow(CWnd* parent) : CPymBaseDialog(kTemplate, parent) {}

CDlgHtmlShow::~CDlgHtmlShow()
{
    if (m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd))
        m_pBrowser->DestroyWindow();
}

BOOL CDlgHtmlShow::CreateHidden(CWnd* parent) { return Create(kTemplate, parent); }

BOOL CDlgHtmlShow::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CWnd* place = GetDlgItem(kBrowserPlace);
    CRect rect;
    if (place) {
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        place->ShowWindow(SW_HIDE);
    } else {
        GetClientRect(&rect);
    }
    auto* browser = new CHtmlView;
    if (browser->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, kBrowserPlace + 1))
        m_pBrowser = browser;
    return TRUE;
}

void CDlgHtmlShow::Navigate(const char* address)
{
    if (m_pBrowser && address)
        m_pBrowser->Navigate(address);
}

BOOL CDlgHtmlShow::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_RBUTTONDOWN || pMsg->message == WM_RBUTTONDBLCLK)
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}
