/*
 * Runs the edit box that lies over one grid cell while its text is being changed. The constructor
 * makes the window, loads the text and acts on the key or click that began the edit; WindowProc
 * then handles typing, widening and the keys that end it. Those keys record themselves in
 * m_nLastChar and give the focus to the parent, and the loss of focus leads into EndEdit. That
 * method sends the owner the final text and posts WM_CLOSE, after which PostNcDestroy deletes the
 * object.
 */
#include "platform/controls/GridCtrl.h"

#include <algorithm>
#include <string>

#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"

CGridInPlaceEdit::CGridInPlaceEdit(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                                   const CString& sInitText, UINT nFirstChar)
    : m_nRow(nRow), m_nColumn(nColumn), m_sInitText(sInitText), m_bExitOnArrows(nFirstChar != VK_LBUTTON), m_rect(rect)
{
    if (!pParent || !Create(dwStyle | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, pParent, nID)) {
        m_ended = true;  // no window: the maker frees the object
        return;
    }
    SetFont(pParent->GetFont());
    SetWindowText(sInitText);
    SetFocus();
    switch (nFirstChar) {
    case VK_LBUTTON:
    case VK_RETURN:
        SetSel(-1, -1);  // the caret at the end
        break;
    case VK_BACK:
        SetSel(-1, -1);
        // The message passes through WindowProc to the edit control, which deletes the character
        // before the caret: "abc" opens as "ab".
        SendMessage(WM_CHAR, VK_BACK, 0);
        break;
    default:
        if (nFirstChar >= VK_SPACE && nFirstChar <= VK_DOWN) {
            SetSel(0, -1);
        } else {
            // The first character typed replaces the text.
            SetSel(0, -1);
            SendMessage(WM_CHAR, nFirstChar, 0);
        }
        break;
    }
    SendMessage(EM_SCROLLCARET);
}

CGridInPlaceEdit::~CGridInPlaceEdit() = default;

BOOL CGridInPlaceEdit::PreTranslateMessage(MSG* pMsg)
{
    // Keys go straight to the editor: no dialog navigation or accelerator sees them.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
        ::TranslateMessage(pMsg);
        ::DispatchMessageA(pMsg);
        return TRUE;
    }
    if (pMsg->message == WM_SYSCHAR)
        return TRUE;
    return CEdit::PreTranslateMessage(pMsg);
}

LRESULT CGridInPlaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | CEdit::WindowProc(message, wParam, lParam);
    case WM_KEYDOWN: {
        const UINT key = static_cast<UINT>(wParam);
        const bool paging = key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN);
        // An edit opened by a click has m_bExitOnArrows false, so plain arrows move the caret and
        // Ctrl is needed to leave the cell.
        if (paging && (m_bExitOnArrows || ::GetKeyState(VK_CONTROL) < 0)) {
            // Stored before SetFocus, which sends WM_KILLFOCUS at once; EndEdit runs inside that
            // call and reads the key.
            m_nLastChar = key;
            GetParent()->SetFocus();
            return 0;
        }
        if (key == VK_ESCAPE) {
            SetWindowText(m_sInitText);  // back to the text the cell had
            m_nLastChar = key;
            GetParent()->SetFocus();
            return 0;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
    case WM_KEYUP: {
        const UINT key = static_cast<UINT>(wParam);
        if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) {
            m_nLastChar = key;
            GetParent()->SetFocus();
            return 0;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
    case WM_CHAR: {
        if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE)
            return 0;  // they end the edit on key up
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        // Grow to the right with the text, never past the grid's client area.
        CString text;
        GetWindowText(text);
        CDC* dc = GetDC();
        HGDIOBJ old = ::SelectObject(dc->GetSafeHdc(), reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
        SIZE size{};
        const std::string value = std::string(text.GetString()) + " ";
        ::GetTextExtentPoint32A(dc->GetSafeHdc(), value.c_str(), static_cast<int>(value.size()), &size);
        ::SelectObject(dc->GetSafeHdc(), old);
        ReleaseDC(dc);
        CRect rect;
        GetWindowRect(&rect);
        GetParent()->ScreenToClient(&rect);
        CRect parentClient;
        GetParent()->GetClientRect(&parentClient);
        // With a left edge of 100, a width of 70 and a measured 80, wanted is 85 and the right
        // edge becomes 185, or 180 if the client area ends there.
        const int wanted = size.cx + 5;
        if (wanted > rect.Width()) {
            rect.right = std::min<LONG>(rect.left + wanted, parentClient.right);
            MoveWindow(&rect);
        }
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        EndEdit();
        return result;
    }
    default:
        return CEdit::WindowProc(message, wParam, lParam);
    }
}

void CGridInPlaceEdit::EndEdit()
{
    if (m_ended || !GetSafeHwnd())
        return;
    m_ended = true;  // the notice goes once
    CString text;
    GetWindowText(text);
    GV_DISPINFO info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = GVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.row = m_nRow;
    info.item.col = m_nColumn;
    info.item.strText = text;
    info.item.lParam = static_cast<LPARAM>(m_nLastChar);
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    // The owner's handler may destroy the window, and with it this object, so the check after the
    // call uses a local copy of the handle.
    const HWND self = m_hWnd;
    if (owner)
        owner->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    // Posted, not sent: EndEdit still runs inside WM_KILLFOCUS, and the object must outlive that
    // call.
    if (::IsWindow(self))
        ::PostMessageA(self, WM_CLOSE, 0, 0);
}

// The last call on the object, so it must come from new, and nothing may touch a member after the
// delete.
void CGridInPlaceEdit::PostNcDestroy()
{
    CEdit::PostNcDestroy();
    delete this;
}
