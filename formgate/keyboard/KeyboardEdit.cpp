/*
 * Splits the keys of the input edit: editing keys go on to the edit control, the others to the
 * wizard as a message flagged as a virtual key. Typed characters still reach the edit, because
 * they arrive as separate messages.
 */
#include "formgate/keyboard/KeyboardEdit.h"

#include "formgate/keyboard/KeyboardMessages.h"
#include "formgate/keyboard/WndKeyboard.h"

BEGIN_MESSAGE_MAP(CKeyboardEdit, CPymEdit)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BOOL CKeyboardEdit::PreTranslateMessage(MSG* pMsg)
{
    // Without TranslateMessage no WM_CHAR would follow the key. TRUE tells the caller that the
    // message is done with, so it is not dispatched twice.
    if (pMsg->hwnd == m_hWnd && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP)) {
        ::TranslateMessage(pMsg);
        ::DispatchMessageA(pMsg);
        return TRUE;
    }
    if (pMsg->message == WM_SYSCHAR)
        return TRUE;
    return CPymEdit::PreTranslateMessage(pMsg);
}

void CKeyboardEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar) {
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_DELETE:
        CPymEdit::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    case VK_BACK:
        // Backspace in an empty edit leaves the wizard instead of deleting.
        if (GetWindowTextLength() == 0) {
            if (m_wizard)
                m_wizard->LeaveToReceiver();
            return;
        }
        CPymEdit::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    default:
        break;
    }
    if (m_wizard)
        m_wizard->SendMessage(WM_KEYBOARD_CHAR, nChar | kKeyboardVirtualKey, reinterpret_cast<LPARAM>(this));
    if (nChar == VK_RETURN) {
        // The character the Enter key made must not reach the edit.
        MSG next;
        ::PeekMessageA(&next, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE);
    }
}
