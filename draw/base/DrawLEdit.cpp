/*
 * Each way of finishing meets in EndEdit, which passes the text to the owner and then hides the
 * window, so the same box serves the next edit.
 */
#include "draw/base/DrawLEdit.h"

#include "platform/window/WinUser.h"

IMPLEMENT_DYNCREATE(CDrawLEdit, CEdit)

BEGIN_MESSAGE_MAP(CDrawLEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CDrawLEdit::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        UINT key = static_cast<UINT>(pMsg->wParam);
        bool modifier = ::GetKeyState(VK_CONTROL) != 0 || ::GetKeyState(VK_SHIFT) != 0 || ::GetKeyState(VK_TAB) != 0;
        if (key == VK_RETURN || key == VK_ESCAPE || key == VK_DELETE || modifier) {
            bool multiLine = (GetStyle() & ES_MULTILINE) != 0;
            // Esc in a multi-line box is swallowed: without TranslateMessage no WM_CHAR follows,
            // so OnChar doesn't see the key and the edit goes on.
            if (!(key == VK_ESCAPE && multiLine)) {
                ::TranslateMessage(pMsg);
                ::DispatchMessage(pMsg);
            }
            return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(pMsg);
}

void CDrawLEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN || nChar == VK_ESCAPE)
        EndEdit();
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CDrawLEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    EndEdit();
}

void CDrawLEdit::EndEdit()
{
    // Hiding the box moves the focus away, which ends the edit once more.
    if (m_bEnding)
        return;
    m_bEnding = true;
    // Without an owner the text is dropped, but the box is still hidden.
    if (m_pOwner) {
        CString text;
        GetWindowText(text);
        m_pOwner->OnTextEdited(text, GetParent());
    }
    ShowWindow(SW_HIDE);
    m_bEnding = false;
}
