// The class library's objects of the standard controls.

#include <algorithm>
#include <string>

#include "platform/controls/Button.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/ScrollBar.h"
#include "platform/controls/Static.h"

// The second argument must be the direct base class, since runtime type checks climb this chain:
// CDragListBox names CListBox, so it also passes as a CListBox.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CDragListBox, CListBox)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {

// Owner-draw messages a control object answers for itself.
template <class T>
BOOL OwnerDrawNotify(T* self, UINT message, LPARAM lParam, LRESULT* pResult)
{
    // The cases that break share the tail that answers TRUE; a message not listed returns FALSE
    // with *pResult untouched, so the caller can pass it to its base class.
    switch (message) {
    case WM_DRAWITEM:
        self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        break;
    case WM_MEASUREITEM:
        self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        break;
    case WM_COMPAREITEM:
        // The answer here is the sort order itself, so this case returns at once; the shared tail
        // would overwrite it with TRUE. With no pResult the comparison is not made at all.
        if (pResult)
            *pResult = self->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        return TRUE;
    case WM_DELETEITEM:
        self->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        break;
    default:
        return FALSE;
    }
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// Serves list boxes and combo boxes alike: both use a length message followed by a text message,
// with different numbers. A bad index gives an empty string.
std::string ItemText(const CWnd* wnd, UINT lengthMessage, UINT textMessage, int index)
{
    const LRESULT length = wnd->SendMessage(lengthMessage, static_cast<WPARAM>(index));
    if (length < 0)
        return {};
    // The spare room holds the terminator and, for an owner-drawn list without strings, an item
    // value stored in place of text. With length 5 and 8-byte pointers the buffer is 5 + 8 + 1 =
    // 14 bytes, later cut to the count really copied.
    std::string text(static_cast<size_t>(length) + sizeof(ULONG_PTR) + 1, '\0');
    const LRESULT copied = wnd->SendMessage(textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied < 0 ? 0 : static_cast<size_t>(copied));
    return text;
}

// The number is assigned at run time, so it cannot be a case label and is compared with an if in
// CDragListBox::OnChildNotify. The static registers it on the first call and keeps it.
UINT DragListMessage()
{
    static const UINT message = ::RegisterWindowMessageA(DRAGLISTMSGSTRING);
    return message;
}

}  // namespace

// ---------------------------------------------------------------------------
// CButton

CButton::~CButton() = default;

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// The empty default still counts as handled: OnChildNotify answers TRUE although nothing is
// painted, so an owner-drawn button needs a derived class that draws.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CEdit

CEdit::~CEdit() = default;

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_EDIT, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    // The two pointers receive full 32-bit positions; the packed return value of EM_GETSEL has
    // just 16 bits for each end.
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

// Start 0 with end -1 selects the whole text, and start -1 drops the selection. The caret is
// scrolled into view unless bNoScroll is set.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), static_cast<LPARAM>(nEndChar));
    if (!bNoScroll)
        SendMessage(EM_SCROLLCARET);
}

int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const
{
    // EM_GETLINE reads the buffer's capacity from its first WORD, so a buffer under two bytes is
    // refused before that write. The copied line gets no terminator from the control; callers must
    // use the returned count.
    if (!lpszBuffer || nMaxLength < static_cast<int>(sizeof(WORD)))
        return 0;
    *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(nMaxLength);
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

int CEdit::GetLine(int nIndex, CString& rString) const
{
    // EM_LINELENGTH is asked by character position, not line number, hence the LineIndex call
    // first. A negative start counts as length 0 and still gives an 8-byte buffer, large enough
    // for the capacity WORD; a length of 10 gives 48 bytes.
    const int start = LineIndex(nIndex);
    const int length = start < 0 ? 0 : LineLength(start);
    std::string text(static_cast<size_t>(length) * 4 + 8, '\0');
    const int copied = GetLine(nIndex, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(copied));
    rString = std::move(text);
    return copied;
}

CPoint CEdit::PosFromChar(UINT nChar) const
{
    const LRESULT pos = SendMessage(EM_POSFROMCHAR, nChar);
    // The casts to short keep the sign of a character scrolled out to the left or above: a low
    // word of 0xFFF6 becomes -10, not 65526.
    return CPoint(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
}

// ---------------------------------------------------------------------------
// CStatic

CStatic::~CStatic() = default;

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CListBox and CDragListBox

CListBox::~CListBox() = default;

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_LISTBOX, nullptr, dwStyle, rect, pParentWnd, nID);
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const
{
    // The low word of the answer is the nearest item and the high word tells whether the point
    // lies outside the client area, so an index comes back even when bOutside is TRUE.
    const LRESULT answer = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    bOutside = HIWORD(answer) ? TRUE : FALSE;
    return LOWORD(answer);
}

void CListBox::GetText(int nIndex, CString& rString) const { rString = ItemText(this, LB_GETTEXTLEN, LB_GETTEXT, nIndex); }

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero reports any two items as equal, so a sorted owner-drawn list without strings needs an
// override to get a meaningful order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (OwnerDrawNotify(this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

CDragListBox::~CDragListBox() = default;

BOOL CDragListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // MakeDragList works on the window handle, so the list box has to exist first; a failed
    // creation returns before it.
    if (!CListBox::Create(dwStyle, rect, pParentWnd, nID))
        return FALSE;
    ::MakeDragList(m_hWnd);
    return TRUE;
}

// A list box made elsewhere and then attached to this object does not pass through Create, so the
// conversion to a drag list is done here too.
void CDragListBox::PreSubclassWindow()
{
    CListBox::PreSubclassWindow();
    if (m_hWnd)
        ::MakeDragList(m_hWnd);
}

int CDragListBox::ItemFromPt(CPoint pt, BOOL bAutoScroll) const { return ::LBItemFromPt(m_hWnd, pt, bAutoScroll); }

BOOL CDragListBox::BeginDrag(CPoint pt)
{
    // Forgets the mark of an earlier drag. Without this, a drag that starts over the item marked
    // last would be skipped by DrawInsert as unchanged.
    m_nLast = -1;
    DrawInsert(ItemFromPt(pt));
    return TRUE;
}

void CDragListBox::CancelDrag(CPoint) { DrawInsert(-1); }

UINT CDragListBox::Dragging(CPoint pt)
{
    // Unlike LBItemFromPt with bAutoScroll set, this lookup leaves the list where it is. The
    // returned cursor code becomes the answer to DL_DRAGGING.
    const int index = ItemFromPt(pt, FALSE);
    DrawInsert(index);
    return index >= 0 ? DL_MOVECURSOR : DL_STOPCURSOR;
}

void CDragListBox::Dropped(int nSrcIndex, CPoint pt)
{
    DrawInsert(-1);
    const int dest = ItemFromPt(pt, FALSE);
    // The item lands before dest, so dropping it on itself or on the item right after it would
    // change nothing. A point over no item gives -1 and also leaves the list as it is.
    if (nSrcIndex < 0 || dest < 0 || dest == nSrcIndex || dest == nSrcIndex + 1)
        return;
    // Text and item data must be read before DeleteString, which discards both.
    CString text;
    GetText(nSrcIndex, text);
    const DWORD_PTR data = GetItemData(nSrcIndex);
    DeleteString(static_cast<UINT>(nSrcIndex));
    // Deleting the source moves later items up by one. In A B C D E, moving 1 to 4 inserts at 3
    // and gives A C D B E; moving 3 to 1 needs no shift and gives A D B C E.
    const int at = dest > nSrcIndex ? dest - 1 : dest;
    const int index = InsertString(at, text.GetString());
    SetItemData(index, data);
    SetCurSel(index);
}

void CDragListBox::DrawInsert(int nItem)
{
    // m_nLast holds the item now marked, -1 for none, so mouse moves within one item do not redraw
    // the mark.
    if (m_nLast == nItem)
        return;
    m_nLast = nItem;
    CWnd* parent = GetParent();
    ::DrawInsert(parent ? parent->GetSafeHwnd() : nullptr, m_hWnd, nItem);
}

BOOL CDragListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Other messages go to CListBox, so owner drawing keeps working in a drag list.
    if (message != DragListMessage())
        return CListBox::OnChildNotify(message, wParam, lParam, pResult);
    const auto* info = reinterpret_cast<const DRAGLISTINFO*>(lParam);
    if (!info)
        return FALSE;
    CPoint pt = info->ptCursor;
    // Stays 0 for a drop or a cancel. For DL_BEGINDRAG the answer decides whether the drag goes
    // on, and BeginDrag gives TRUE.
    LRESULT result = 0;
    switch (info->uNotification) {
    case DL_BEGINDRAG:
        result = BeginDrag(pt);
        break;
    case DL_DRAGGING:
        result = Dragging(pt);
        break;
    case DL_DROPPED:
        // DRAGLISTINFO carries no item index, so the current selection is taken as the dragged
        // item.
        Dropped(GetCurSel(), pt);
        break;
    case DL_CANCELDRAG:
        CancelDrag(pt);
        break;
    default:
        return FALSE;
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CComboBox

CComboBox::~CComboBox() = default;

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_COMBOBOX, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    rString = ItemText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The owner-draw messages end here; the rest go on to CWnd, as in CListBox.
    if (OwnerDrawNotify(this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// CScrollBar

CScrollBar::~CScrollBar() = default;

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_SCROLLBAR, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CScrollBar::GetScrollLimit()
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
    // A thumb covering a page stops before nMax: with range 0 to 99 and page 10 the limit is 99 -
    // 9 = 90. Page 0 counts as no page and gives 99, and a page larger than the range is held at
    // nMin by the max.
    const int page = info.nPage > 0 ? static_cast<int>(info.nPage) - 1 : 0;
    return std::max(info.nMin, info.nMax - page);
}
