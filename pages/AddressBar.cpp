/*
 * Places an address box beside the bar's button and passes the typed text to the page that owns
 * the bar. The button and the Return key both end in GoToTypedAddress, which finds the page by
 * casting the parent window, so the parent must implement CAddressTarget. Methods that can run
 * before Create has made the box test its window handle first.
 */
#include "pages/AddressBar.h"

IMPLEMENT_DYNAMIC(CAddressBar, CDialogBarBase)

BEGIN_MESSAGE_MAP(CAddressBar, CDialogBarBase)
    ON_WM_SIZE()
    ON_COMMAND(CAddressBar::kGoButton, OnGo)
END_MESSAGE_MAP()

namespace {

// A visible drop-down box that scrolls its text sideways.
constexpr DWORD kAddressBoxStyle = WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL;

}  // namespace

BOOL CAddressBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    if (!CDialogBarBase::Create(pParentWnd, nIDTemplate, nStyle, nID))
        return FALSE;
    // The template may already carry the box; then it is taken over rather
    // than doubled.
    if (CWnd* fromTemplate = GetDlgItem(kAddressBox))
        return m_address.SubclassWindow(fromTemplate->m_hWnd);
    if (!m_address.Create(kAddressBoxStyle, CRect(0, 0, 10, 120), this, kAddressBox))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    // Any size message sent while the base class was creating the bar found no box, so the first
    // layout is run by hand.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

void CAddressBar::OnSize(UINT nType, int cx, int cy)
{
    CDialogBarBase::OnSize(nType, cx, cy);
    CWnd* go = GetDlgItem(kGoButton);
    if (!::IsWindow(m_address.m_hWnd) || !go)
        return;
    CRect button;
    go->GetWindowRect(&button);
    ScreenToClient(&button);
    CRect client;
    GetClientRect(&client);
    // The box starts 10 pixels right of the button and stops 1 pixel short of the client edge:
    // with the button ending at 60 and a client 500 wide, it gets left 70 and width 429.
    m_address.MoveWindow(button.right + 10, button.top, client.right - 1 - (button.right + 10), button.Height());
}

CString CAddressBar::TypedAddress()
{
    CString text;
    if (::IsWindow(m_address.m_hWnd))
        m_address.GetWindowText(text);
    return text;
}

CAddressTarget* CAddressBar::Page() { return dynamic_cast<CAddressTarget*>(GetParent()); }

BOOL CAddressBar::GoToTypedAddress()
{
    CAddressTarget* page = Page();
    const CString address = TypedAddress();
    if (!page || address.IsEmpty())
        return FALSE;
    page->Navigate(address);
    return TRUE;
}

void CAddressBar::OnGo() { GoToTypedAddress(); }

BOOL CAddressBar::IsInAddressBox(HWND hwnd) const
{
    // In a drop-down box the typing focus sits in an inner edit window, so key messages carry that
    // child's handle.
    return ::IsWindow(m_address.m_hWnd) && (hwnd == m_address.m_hWnd || ::IsChild(m_address.m_hWnd, hwnd));
}

BOOL CAddressBar::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && IsInAddressBox(pMsg->hwnd)) {
        // Return is the box's "转到"; outside a browser page it does nothing,
        // and an empty box lets the key through.
        if (!Page())
            return TRUE;
        if (TypedAddress().IsEmpty())
            return CDialogBarBase::PreTranslateMessage(pMsg);
        GoToTypedAddress();
        return TRUE;
    }
    return CDialogBarBase::PreTranslateMessage(pMsg);
}
