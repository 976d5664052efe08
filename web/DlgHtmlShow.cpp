/*
 * Hosts one web page in a dialog: creating the window runs OnInitDialog, which puts the browser in
 * the place of a static, and until that has succeeded Navigate does nothing.
 */
#include "web/DlgHtmlShow.h"

IMPLEMENT_DYNCREATE(CDlgHtmlShow, CPymBaseDialog)

namespace {
constexpr UINT kBrowserPlace = 10433;
constexpr UINT kTemplate = 10313;
}  // namespace

CDlgHtmlShow::CDlgHtmlShow(CWnd* parent) : CPymBaseDialog(kTemplate, parent) {}

CDlgHtmlShow::~CDlgHtmlShow()
{
    // The browser goes before the dialog it sits on.
    if (::IsWindow(m_browser.m_hWnd))
        m_browser.DestroyWindow();
}

BOOL CDlgHtmlShow::CreateHidden(CWnd* parent) { return Create(kTemplate, parent); }

BOOL CDlgHtmlShow::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_browser.CreateFromStatic(kBrowserPlace, this);
    return TRUE;
}

void CDlgHtmlShow::Navigate(const char* address)
{
    if (address && ::IsWindow(m_browser.m_hWnd))
        m_browser.Navigate(address);
}

BOOL CDlgHtmlShow::PreTranslateMessage(MSG* pMsg)
{
    // Messages for the browser's own child windows pass here first, so the press is dropped before
    // the page sees it.
    if (pMsg->message == WM_RBUTTONDOWN || pMsg->message == WM_RBUTTONDBLCLK)
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}
