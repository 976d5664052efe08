/*
 * Edits one hot-key entry in place: data exchange fills the fields from the entry when the dialog
 * opens and parses them back into it when OK validates. Key presses are caught before dispatch, so
 * a chord lands in the edit as text for the same parse. Without an entry the exchange stops early
 * and no field is filled or stored.
 */
#include "settings/sheet/KeySet.h"

#include "platform/window/WinUser.h"
#include "pages/HotKeys.h"

IMPLEMENT_DYNAMIC(CKeySet, CPymBaseDialog)

CKeySet::CKeySet(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CKeySet::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    if (!m_pEntry)
        return;
    // Loading the members before the DDX calls puts the entry on screen; storing runs after them,
    // once DDX has read the controls.
    if (!pDX->m_bSaveAndValidate) {
        m_strKey = HotKeyToText(m_pEntry->hotKey);
        m_strWord = m_pEntry->word;
    }
    DDX_Text(pDX, kCaption, m_strCaption);
    DDX_Text(pDX, kKeyEdit, m_strKey);
    DDX_Text(pDX, kWordEdit, m_strWord);
    if (pDX->m_bSaveAndValidate) {
        m_pEntry->hotKey = ParseHotKeyText(m_strKey.GetString());
        m_pEntry->word = m_strWord;
    }
}

BOOL CKeySet::PreTranslateMessage(MSG* pMsg)
{
    // A key pressed with Ctrl or Shift in the key edit becomes its text;
    // anything else is typed as usual.
    const bool keyDown = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN;
    CWnd* edit = GetDlgItem(kKeyEdit);
    if (keyDown && edit && ::GetFocus() == edit->m_hWnd) {
        const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
        const bool shift = ::GetKeyState(VK_SHIFT) < 0;
        const bool alt = ::GetKeyState(VK_MENU) < 0;
        const CString name = KeyCodeToText(static_cast<uint16_t>(pMsg->wParam));
        // Alt alone does not start a chord, but it is added to one: Ctrl, Alt and F5 give
        // "Ctrl+Alt+F5".
        if ((ctrl || shift) && !name.IsEmpty()) {
            CString text;
            if (ctrl)
                text += "Ctrl+";
            if (shift)
                text += "Shift+";
            if (alt)
                text += "Alt+";
            edit->SetWindowText(text + name);
            // TRUE ends the handling here, so the edit does not also process the key over the new
            // text.
            return TRUE;
        }
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CKeySet::OnOK()
{
    if (UpdateData(TRUE))
        CPymBaseDialog::OnOK();
}
