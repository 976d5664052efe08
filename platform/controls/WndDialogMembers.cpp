// The CWnd members that belong to dialogs, data exchange, menus and message
// boxes: declared with CWnd, defined here beside the things they use.

#include <string>

#include "platform/controls/DataExchange.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinDialogs.h"

// Gives CWnd its dialog, menu and message box calls, mostly by passing m_hWnd to the global
// function of the same purpose and wrapping returned handles with FromHandle. Data exchange is the
// exception: UpdateData builds a CDataExchange for this window and hands it to DoDataExchange,
// whose empty body here transfers nothing, so UpdateData then returns TRUE.
void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // Only CUserException turns into FALSE; other exceptions pass to the caller. Values
    // transferred before the throw are not rolled back here.
    try {
        DoDataExchange(&dx);
        return TRUE;
    } catch (CUserException&) {
        return FALSE;  // the user has been told and the control has the focus
    }
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so a missing item yields an empty string and length 0 instead of the caller's
    // old text.
    rString.Empty();
    if (HWND item = ::GetDlgItem(m_hWnd, nID))
        CWnd::FromHandle(item)->GetWindowText(rString);
    return rString.GetLength();
}

// The leading :: is needed because the bare name would find this member, which takes no window
// handle.
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton)
{
    // The range includes both ends and ids without a control are skipped. With 100 to 103 and 102
    // checked, the loop queries 100 and 101, then returns 102.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (HWND button = ::GetDlgItem(m_hWnd, id); button && ::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return id;
    // Zero means none is checked, so a button with id 0 would be indistinguishable from that.
    return 0;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

BOOL CWnd::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageA(m_hWnd, lpMsg); }

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

// A null pMenu is passed on as a null handle, which takes the menu off the window.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }

void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}
