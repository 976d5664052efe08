/*
 * Runs one cell edit from its starting key to a single report of the result. Ending goes through
 * the focus: Finish stores the key and gives the parent the focus, the focus loss reaches
 * OnKillFocus, and EndEdit sends the text, cell and key to the owner before it posts the close.
 */
#include "controls/InPlaceEdit.h"

#include <algorithm>

#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

BEGIN_MESSAGE_MAP(CInPlaceEdit, CPymEdit)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {

bool IsNavigationKey(UINT key) { return key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN); }

}  // namespace

CInPlaceEdit::CInPlaceEdit(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int column,
                           const std::string& text, UINT startKey)
    : m_row(row), m_column(column), m_initial(text), m_exitOnArrows(startKey != VK_LBUTTON)
{
    Create(style | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, parent, id);
    if (CFont* font = parent->GetFont())
        SetFont(font);
    SetWindowText(text.c_str());
    SetFocus();
    const int end = static_cast<int>(text.size());
    if (startKey == VK_LBUTTON || startKey == VK_RETURN) {
        SetSel(end, end);
    } else if (startKey == VK_BACK) {
        // The caret must stand at the end first: the backspace then turns "abc" into "ab".
        SetSel(end, end);
        SendMessage(WM_CHAR, startKey);
    } else if (startKey >= VK_SPACE && startKey <= VK_DOWN) {
        SetSel(0, -1);
    } else {
        // With all text selected, the replayed character replaces it, and OnChar widens the edit
        // if needed.
        SetSel(0, -1);
        SendMessage(WM_CHAR, startKey);
    }
    SendMessage(EM_SCROLLCARET);
}

// Keys go straight to the edit so dialog navigation and accelerators never see them.
BOOL CInPlaceEdit::PreTranslateMessage(MSG* pMsg)
{
    // TranslateMessage must still run here, since it produces the WM_CHAR that OnChar waits for.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
        ::TranslateMessage(pMsg);
        ::DispatchMessageA(pMsg);
        return TRUE;
    }
    if (pMsg->message == WM_SYSCHAR)
        return TRUE;
    return CPymEdit::PreTranslateMessage(pMsg);
}

void CInPlaceEdit::Finish(UINT key)
{
    // Stored before the focus moves, because SetFocus runs OnKillFocus, and so EndEdit, before it
    // returns.
    m_key = key;
    if (CWnd* parent = GetParent())
        parent->SetFocus();
}

void CInPlaceEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // After a mouse start the arrows move the caret, unless Ctrl is held.
    if (IsNavigationKey(nChar) && (m_exitOnArrows || ::GetKeyState(VK_CONTROL) < 0)) {
        Finish(nChar);
        return;
    }
    if (nChar == VK_ESCAPE) {
        // Restored before Finish, so EndEdit reports the original text together with VK_ESCAPE.
        SetWindowText(m_initial.c_str());
        Finish(nChar);
        return;
    }
    CPymEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInPlaceEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_TAB || nChar == VK_RETURN || nChar == VK_ESCAPE) {
        Finish(nChar);
        return;
    }
    CPymEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CInPlaceEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CPymEdit::OnChar(nChar, nRepCnt, nFlags);
    Grow();
}

// Wider text widens the edit to the right, up to the parent's right edge.
void CInPlaceEdit::Grow()
{
    CString text;
    GetWindowText(text);
    CWindowDC dc(this);
    CFont* old = dc.SelectObject(GetFont());
    const int needed = dc.GetTextExtent(text).cx + 5;
    if (old)
        dc.SelectObject(old);
    CRect rect;
    GetWindowRect(&rect);
    if (needed <= rect.Width())
        return;
    CWnd* parent = GetParent();
    parent->ScreenToClient(&rect);
    CRect client;
    parent->GetClientRect(&client);
    // With left 100, needed 90 and a client edge at 170, right becomes 170 and not 190.
    rect.right = std::min<LONG>(rect.left + needed, client.right);
    MoveWindow(&rect);
}

void CInPlaceEdit::OnKillFocus(CWnd* pNewWnd)
{
    CPymEdit::OnKillFocus(pNewWnd);
    EndEdit();
}

void CInPlaceEdit::EndEdit()
{
    if (m_ended)
        return;
    // Set before the owner is told, so a further focus loss during its handler does not report
    // twice.
    m_ended = true;
    CString text;
    GetWindowText(text);
    GV_DISPINFO info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = static_cast<UINT>(GVN_ENDLABELEDIT);
    info.item.mask = GVIF_TEXT | GVIF_PARAM;
    info.item.row = m_row;
    info.item.col = m_column;
    info.item.strText = text;
    // The key is 0 when the focus left without Finish.
    info.item.lParam = static_cast<LPARAM>(m_key);
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    if (owner)
        owner->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    // Posted, not sent: destroying the window now would delete this object while its handler still
    // runs.
    PostMessage(WM_CLOSE);
}

void CInPlaceEdit::PostNcDestroy() { delete this; }
