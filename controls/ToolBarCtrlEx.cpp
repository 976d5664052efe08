/*
 * Builds a tool bar from a caller-filled list of command ids, and answers the notices that its
 * tips and the system's customise dialog send. SetButtons turns the ids into button records and
 * keeps a copy, which OnCustomize later hands to the dialog, so the ids must be in place first.
 * Tip requests come in through OnNotify and end in OnNeedText, while customise notices come back
 * from the parent through OnChildNotify. A left press is hit-tested here and sent as a command to
 * the thread's main window.
 */
#include "controls/ToolBarCtrlEx.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Registry.h"
#include "platform/base/ResourceHandle.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"

BEGIN_MESSAGE_MAP(CToolBarCtrlEx, CToolBarCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

namespace {

// With the terminating zero this exactly fills the 80 characters of szText in a tool tip record.
constexpr int kMaxButtonText = 79;

}  // namespace

CToolBarCtrlEx::CToolBarCtrlEx() = default;

CToolBarCtrlEx::~CToolBarCtrlEx() { ResetButtons(); }

CString CToolBarCtrlEx::GetButtonText(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        return CString();
    // A prompt and a short name are separated by a line feed: the tip is the prompt.
    if (const int feed = text.Find('\n'); feed >= 0)
        text = text.Left(feed);
    if (text.GetLength() > kMaxButtonText)
        text = text.Left(kMaxButtonText);
    return text;
}

void CToolBarCtrlEx::OnLButtonDown(UINT, CPoint point)
{
    Default();
    const int id = HitTest(point.x, point.y);
    if (id != -1)
        SendCommand(static_cast<UINT>(id), 0);
}

void CToolBarCtrlEx::OnLButtonUp(UINT, CPoint) { Default(); }

void CToolBarCtrlEx::OnRButtonDown(UINT, CPoint) { Default(); }

void CToolBarCtrlEx::OnRButtonUp(UINT, CPoint) { Default(); }

void CToolBarCtrlEx::OnButtonText(UINT id) { (void)GetButtonText(id); }

void CToolBarCtrlEx::OnNeedText(UINT id, NMTTDISPINFOA* record)
{
    if (!record)
        return;
    const CString text = GetButtonText(id);
    std::strncpy(record->szText, text.GetString(), sizeof record->szText - 1);
    record->szText[sizeof record->szText - 1] = '\0';
    // The tip reads its text through lpszText; pointing it at the record's own buffer means that
    // no string of ours has to outlive the call.
    record->lpszText = record->szText;
}

BOOL CToolBarCtrlEx::CreateWithButtons(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT bitmapId,
                                       int bitmapWidth, int bitmapHeight, int buttonWidth, int buttonHeight)
{
    const BOOL created = Create(style, rect, parent, id);
    if (created)
        SetButtons(bitmapId, bitmapWidth, bitmapHeight, buttonWidth, buttonHeight);
    return created;
}

BOOL CToolBarCtrlEx::SetButtons(UINT bitmapId, int bitmapWidth, int bitmapHeight, int buttonWidth, int buttonHeight)
{
    SetBitmapSize(CSize(bitmapWidth, bitmapHeight));
    SetButtonSize(CSize(buttonWidth, buttonHeight));
    const int count = static_cast<int>(m_commandIds.GetSize());
    m_bitmap.DeleteObject();
    if (m_bitmap.LoadBitmap(bitmapId))
        AddBitmap(count, &m_bitmap);
    m_buttons = std::make_unique<TBBUTTON[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TBBUTTON& button = m_buttons[static_cast<size_t>(i)];
        button = {};
        button.iBitmap = i;
        button.idCommand = static_cast<int>(m_commandIds[i]);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = TBSTYLE_BUTTON;
        AddButtons(1, &button);
        // The separator is not added here; it is a filled-in record that an override of
        // OnButtonAdded can insert after the button.
        TBBUTTON separator{};
        separator.fsState = TBSTATE_ENABLED;
        separator.fsStyle = TBSTYLE_SEP;
        OnButtonAdded(bitmapId, i, &separator);
    }
    return TRUE;
}

BOOL CToolBarCtrlEx::OnButtonAdded(UINT, int, TBBUTTON*) { return FALSE; }

int CToolBarCtrlEx::HitTest(int x, int y)
{
    const POINT point{x, y};
    const int count = GetButtonCount();
    for (int i = 0; i < count; ++i) {
        RECT rect{};
        TBBUTTON button{};
        // Separators, and items whose rectangle or record cannot be read, never count as hit.
        if (!GetItemRect(i, &rect) || !GetButton(i, &button) || (button.fsStyle & TBSTYLE_SEP))
            continue;
        if (::PtInRect(&rect, point))
            return button.idCommand;
    }
    return -1;
}

LRESULT CToolBarCtrlEx::SendCommand(UINT id, LPARAM lParam)
{
    CWinThread* thread = AfxGetThread();
    CWnd* main = thread ? thread->GetMainWnd() : nullptr;
    if (!main || !main->m_hWnd)
        return 0;
    return main->SendMessage(WM_COMMAND, id, lParam);
}

// Clears the command ids as well, so they must be filled again before the next SetButtons.
void CToolBarCtrlEx::ResetButtons()
{
    m_buttons.reset();
    m_commandIds.RemoveAll();
    m_bitmap.DeleteObject();
}

BOOL CToolBarCtrlEx::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW)) {
        // The window that sent the request gets the first chance to answer; the string resource is
        // used only when it does not.
        if (ReflectLastMsg(header->hwndFrom, pResult))
            return TRUE;
        OnNeedText(static_cast<UINT>(header->idFrom), reinterpret_cast<NMTTDISPINFOA*>(header));
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CToolBarCtrl::OnNotify(wParam, lParam, pResult);
}

// Neither header nor result may be null. Returning true settles the notice and sends the result
// back to the control; on false OnChildNotify drops the result and asks the base class.
bool CToolBarCtrlEx::OnCustomize(NMHDR* header, LRESULT* result)
{
    auto* notice = reinterpret_cast<NMTOOLBARA*>(header);
    const int count = static_cast<int>(m_commandIds.GetSize());
    switch (header->code) {
    case TBN_GETBUTTONINFOA: {
        // The dialog asks for index 0, 1, 2 and so on until it gets FALSE, so the index just past
        // the last button ends its list.
        if (notice->iItem < 0 || notice->iItem >= count || !m_buttons) {
            *result = FALSE;
            return true;
        }
        const TBBUTTON& button = m_buttons[static_cast<size_t>(notice->iItem)];
        CString text;
        text.LoadString(static_cast<UINT>(button.idCommand));
        if (notice->pszText && notice->cchText > 0) {
            // Room for the zero is kept back: with cchText 10 and a text of 11 characters, 9 are
            // copied and the zero goes to index 9.
            const size_t room = static_cast<size_t>(notice->cchText - 1);
            const size_t length = std::min(room, static_cast<size_t>(text.GetLength()));
            std::memcpy(notice->pszText, text.GetString(), length);
            notice->pszText[length] = '\0';
        }
        notice->tbButton = button;
        *result = TRUE;
        return true;
    }
    case TBN_BEGINDRAG:
        *result = 0;
        return false;
    case TBN_ENDDRAG:
        *result = 0;
        return true;
    case TBN_BEGINADJUST:
        // The layout is stored as the dialog opens, and this is what TBN_RESET below goes back to.
        SaveState(HKEY_CURRENT_USER, kStateKey, kStateValue);
        return true;
    case TBN_ENDADJUST:
    case TBN_TOOLBARCHANGE:
        return true;
    case TBN_RESET:
        RestoreState(HKEY_CURRENT_USER, kStateKey, kStateValue);
        *result = TRUE;
        return true;
    // TRUE lets the dialog insert or remove a button at the place it asks about; FALSE would
    // refuse it.
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
        *result = TRUE;
        return true;
    case TBN_CUSTHELP:
        AfxMessageBox("Help not implemented!");
        return true;
    default:
        return false;
    }
}

BOOL CToolBarCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_NOTIFY && lParam) {
        LRESULT result = 0;
        if (OnCustomize(reinterpret_cast<NMHDR*>(lParam), &result)) {
            if (pResult)
                *pResult = result;
            return TRUE;
        }
    }
    return CToolBarCtrl::OnChildNotify(message, wParam, lParam, pResult);
}
