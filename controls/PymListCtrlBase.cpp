/*
 * Acts as many different lists in one class: a kind number selects the image strip, the extended
 * style, the reaction to clicks and keys, and the message the parent gets. Reports go through
 * SendToParent and carry item data, text pointers or records kept in m_records. The check state
 * has no storage of its own: it is the item's image index, 1 for checked, which SetChecked writes
 * and IsChecked reads. A drag runs its own message loop in TrackDragOut and may end in the
 * double-click action.
 */
#include "controls/PymListCtrlBase.h"

#include <algorithm>
#include <cstdlib>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/ResourceHandle.h"
#include "platform/controls/HeaderCtrl.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/View.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"

IMPLEMENT_DYNCREATE(CPymListCtrlBase, CListCtrl)

BEGIN_MESSAGE_MAP(CPymListCtrlBase, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kCheckStrip = 28604;
constexpr UINT kProgramStrip = 28601;
constexpr COLORREF kProgramStripMask = RGB(0, 128, 128);
constexpr UINT kDragInsideCursor = 28547;
constexpr UINT kDragOutsideCursor = 28548;
constexpr int kImageWidth = 16;
constexpr int kMaxCheckedText = 255;

}  // namespace

CPymListCtrlBase::CPymListCtrlBase() = default;

CPymListCtrlBase::~CPymListCtrlBase() = default;

LRESULT CPymListCtrlBase::SendToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = ::GetParent(m_hWnd);
    // The message is sent, not posted, so the parent has finished with it on return. That is what
    // lets callers pass pointers to local text and points.
    return parent ? ::SendMessageA(parent, message, wParam, lParam) : 0;
}

template <tidemark::window::PayloadKind P>
LRESULT CPymListCtrlBase::Notify(typename P::Type* record)
{
    return SendToParent(RWM_COMPILE_DRAG_DATA, P::code, tidemark::window::PayloadParam<P>(record));
}

int CPymListCtrlBase::OnCreate(LPCREATESTRUCT)
{
    // The list view has to finish its own creation before it can take images and styles.
    if (Default() == -1)
        return -1;
    if (!m_images.GetSafeHandle()) {
        m_images.Create(kCheckStrip, kImageWidth, 0, RGB(255, 0, 0));
        SetImageList(&m_images, LVSIL_SMALL);
    }
    SetExtendedStyle(LVS_EX_HEADERDRAGDROP);
    return 0;
}

void CPymListCtrlBase::OnDestroy()
{
    // Frees the records passed to the parent in notices, so a receiver must not keep such a
    // pointer beyond the life of this window.
    m_records.clear();
    Default();
}

void CPymListCtrlBase::BuildImageList()
{
    // m_images holds one image list at a time, so the old one goes before a new one is created.
    m_images.DeleteImageList();
    if (IsCheckKind())
        m_images.Create(kCheckStrip, kImageWidth, 0, RGB(255, 255, 255));
    else if ((m_kind == 21 || m_kind == 22) && m_customBitmap)
        m_images.Create(m_customBitmap, kImageWidth, 0, kProgramStripMask);
    else
        m_images.Create(kProgramStrip, kImageWidth, 0, kProgramStripMask);
    SetImageList(&m_images, LVSIL_SMALL);
}

void CPymListCtrlBase::SetStyleKind(BYTE kind)
{
    // Without a window only the number is kept. OnCreate does not apply the kind's images and
    // styles, so they need a call made after creation.
    m_kind = kind;
    if (!m_hWnd)
        return;
    BuildImageList();
    // The list view paints its background colour over the erased one, so the
    // information list's black is its background colour as well.
    if (kind == 21)
        SetBkColor(RGB(0, 0, 0));
    // The call replaces the whole extended style, so kinds 20 to 22 lose the header dragging that
    // OnCreate set.
    if (kind >= 20 && kind <= 22)
        SetExtendedStyle(LVS_EX_FULLROWSELECT);
    else if (!IsCheckKind())
        SetExtendedStyle(LVS_EX_HEADERDRAGDROP);
}

bool CPymListCtrlBase::IsChecked(int item) const
{
    LVITEM record{};
    record.mask = LVIF_IMAGE;
    record.iItem = item;
    // An item that cannot be read counts as unchecked.
    return GetItem(&record) && record.iImage == 1;
}

int CPymListCtrlBase::GetCheckedItems(CPtrArray* out)
{
    if (!out)
        return 0;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (!IsChecked(i))
            continue;
        auto* record = new StockRangeItem;  // the caller frees it
        char text[kMaxCheckedText + 1] = {};
        // Longer texts are cut at 255 characters, as the buffer also holds the ending zero.
        GetItemText(i, 0, text, sizeof text);
        record->name = text;
        record->code = static_cast<int32_t>(GetItemData(i));
        out->Add(record);
    }
    // Entries that were in the array before the call count too: 2 present and 3 checked give 5.
    return static_cast<int>(out->GetSize());
}

LVITEM* CPymListCtrlBase::NewRecord(int item)
{
    // Each record has its own heap block, so its address stays valid while m_records grows with
    // later notices.
    auto record = std::make_unique<LVITEM>();
    record->mask = LVIF_IMAGE | LVIF_PARAM;
    record->iItem = item;
    GetItem(record.get());
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

void CPymListCtrlBase::TellCheckChange(int item, int image)
{
    LVITEM* record = NewRecord(item);
    record->iImage = image;
    CWnd* parent = GetParent();
    // Unlike Notify, this puts the parent's window object in wParam where the notice code would
    // be.
    SendToParent(RWM_COMPILE_DRAG_DATA, reinterpret_cast<WPARAM>(parent),
                 tidemark::window::PayloadParam<list_notice::CheckChange>(record));
}

bool CPymListCtrlBase::SetChecked(int item, bool checked)
{
    // An unchanged item sends no notice, so checking a whole list reports only the rows that
    // really change.
    if (item < 0 || item >= GetItemCount() || IsChecked(item) == checked)
        return false;
    const int image = checked ? 1 : 0;
    // The image is set before the parent is told, so a parent that reads the item back sees the
    // new state.
    SetItem(item, 0, LVIF_IMAGE, nullptr, image, 0, 0, 0);
    TellCheckChange(item, image);
    return true;
}

void CPymListCtrlBase::ToggleCheck(int item)
{
    // GetSelectionMark gives -1 when no item is marked, and that is ignored here.
    if (item >= 0 && item < GetItemCount())
        SetChecked(item, !IsChecked(item));
}

void CPymListCtrlBase::OnItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    constexpr UINT kBoth = LVIS_FOCUSED | LVIS_SELECTED;
    // One click can cause several changes. Only one whose new state has both focus and selection
    // is reported.
    if ((change->uNewState & kBoth) != kBoth || change->iItem < 0 || change->iItem >= GetItemCount())
        return;
    const int item = change->iItem;
    const DWORD_PTR data = GetItemData(item);
    // The text lives until this method returns, so the parent has to copy it if it wants to keep
    // it.
    CString text = GetItemText(item, 0);
    const auto textPointer = reinterpret_cast<LPARAM>(text.GetString());
    switch (m_kind) {
    case 21:
        SendToParent(kListMessage, 21, static_cast<LPARAM>(data));
        break;
    // These two kinds are silent on selection and report on a double click instead.
    case 2:
    case 22:
        break;
    case 4:
    case 8:
        // The item data goes in above the low 16 bits and the kind below: data 5 with kind 4 gives
        // 327684.
        SendToParent(kListMessage, (static_cast<WPARAM>(data) << 16) | m_kind, textPointer);
        break;
    default:
        SendToParent(kListMessage, m_kind, textPointer);
        break;
    }
}

void CPymListCtrlBase::RunDoubleClickAction(UINT flags, CPoint point)
{
    // The action works on the marked item, not on the one under the point.
    const int item = GetSelectionMark();
    if (!::GetParent(m_hWnd) || item < 0)
        return;
    const auto data = static_cast<LPARAM>(GetItemData(item));
    CString text = GetItemText(item, 0);
    const auto textPointer = reinterpret_cast<LPARAM>(text.GetString());
    switch (m_kind) {
    case 1:
    case 8:
        SendToParent(kListMessage, kDoubleClickCode, 10);
        break;
    case 2:
        SendToParent(kListMessage, 2, data);
        break;
    case 4:
    case 16:
        SendToParent(kListMessage, kDoubleClickCode, textPointer);
        break;
    case 18:
    case 19:
        // The record stays in m_records, so it is still valid after the parent returns.
        Notify<list_notice::DoubleClick>(NewRecord(item));
        break;
    case 21:
        SendToParent(kListMessage, kDoubleClickCode, data);
        // The parent also gets the click itself, with the point still in this list's client
        // coordinates.
        SendToParent(WM_LBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
        break;
    case 22:
        SendToParent(kListMessage, 22, data);
        break;
    case 23:
        SendToParent(kListMessage, 23, 0);
        break;
    default:
        break;
    }
}

void CPymListCtrlBase::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // The list's own handling runs first, so the action reads the selection mark it leaves.
    Default();
    RunDoubleClickAction(nFlags, point);
}

void CPymListCtrlBase::OnLButtonDown(UINT nFlags, CPoint point)
{
    SendToParent(kListMessage, kPressCode, 0);
    if (IsCheckKind()) {
        UINT where = 0;
        const int item = HitTest(point, &where);
        // Kind 18 toggles on a press anywhere on the item, the other check kinds only on its icon.
        if (item >= 0 && (m_kind == 18 || (where & LVHT_ONITEMICON)))
            ToggleCheck(item);
    }
    Default();
}

void CPymListCtrlBase::OnRButtonDown(UINT, CPoint)
{
    if (m_kind == 20) {
        // A popup list: the owner of the popup closes it.
        if (CWnd* parent = GetParent())
            if (HWND owner = ::GetParent(parent->m_hWnd))
                ::SendMessageA(owner, WM_RBUTTONUP, 0, 0);
        // The default handling is skipped because the owner may have closed the popup, and this
        // window with it, during the send.
        return;
    }
    Default();
}

void CPymListCtrlBase::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (IsCheckKind()) {
        const bool control = ::GetKeyState(VK_CONTROL) < 0;
        const bool shift = ::GetKeyState(VK_SHIFT) < 0;
        if (nChar == VK_SPACE) {
            ToggleCheck(GetSelectionMark());
        } else if (nChar == 'A' && (control || shift)) {
            const int count = GetItemCount();
            // Ctrl+A checks every row and Shift+A clears every row. With both held, Ctrl decides.
            for (int i = 0; i < count; ++i)
                SetChecked(i, control);
        }
    } else if (m_kind == 20) {
        if (CWnd* parent = GetParent())
            if (HWND owner = ::GetParent(parent->m_hWnd))
                ::SendMessageA(owner, WM_KEYDOWN, nChar, 0);
        return;
    } else if (m_kind == 21 && (nChar < 0x20 || nChar > 0x29)) {
        // Space, paging, Home, End and the arrow keys stay with the list. Other keys also go to
        // the parent when it is a view, and the default handling follows in both cases.
        CWnd* parent = GetParent();
        if (parent && parent->IsKindOf(RUNTIME_CLASS(CView)))
            parent->SendMessage(WM_KEYDOWN, nChar, 0);
    }
    Default();
}

void CPymListCtrlBase::OnChar(UINT nChar, UINT, UINT)
{
    if (m_kind == 20) {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_CHAR, nChar, reinterpret_cast<LPARAM>(m_hWnd));
        return;
    }
    if (m_kind == 21) {
        // The cast gives null when the main window is no frame, and then only the default handling
        // runs.
        auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        if (CFrameWnd* active = frame ? frame->GetActiveFrame() : nullptr)
            active->SendMessage(WM_CHAR, nChar, 0);
    }
    Default();
}

BOOL CPymListCtrlBase::OnEraseBkgnd(CDC* pDC)
{
    if (m_kind != 21)
        return static_cast<BOOL>(Default());
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(0, 0, 0));
    return TRUE;
}

void CPymListCtrlBase::OnMouseMove(UINT nFlags, CPoint point)
{
    // Kinds 4, 16, 17 and 21 cannot start a drag, even with dragging enabled.
    const bool dragKind = m_kind != 4 && m_kind != 16 && m_kind != 17 && m_kind != 21;
    if ((nFlags & MK_LBUTTON) && m_dragEnabled && dragKind) {
        const int mark = GetSelectionMark();
        const int under = HitTest(point);
        // A drag starts only while the pointer is still over the marked item and that item is
        // selected.
        if (mark >= 0 && under == mark && (GetItemState(mark, LVIS_SELECTED) & LVIS_SELECTED)) {
            if (TrackDragOut(nFlags, point.x, point.y))
                RunDoubleClickAction(nFlags, point);
        }
    }
    Default();
    // Set after the default handling, so that the arrow is the cursor that stays.
    if (m_kind == 21 && IsWindowVisible())
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

BOOL CPymListCtrlBase::TrackDragOut(UINT, int x, int y)
{
    SetCapture();
    POINT start{x, y};
    ClientToScreen(&start);
    POINT last = start;
    HCURSOR inside = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kDragInsideCursor));
    HCURSOR outside = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kDragOutsideCursor));
    bool cancelled = false;
    MSG msg{};
    // The loop also ends when another window takes the capture or when GetMessage meets WM_QUIT.
    while (::GetCapture() == m_hWnd && ::GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) {
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
                cancelled = true;
                break;
            }
            // Keys are swallowed during the drag, so they cannot change the list under it.
            continue;
        }
        if (msg.message == WM_MOUSEMOVE) {
            ::GetCursorPos(&last);
            CRect window;
            GetWindowRect(&window);
            ::SetCursor(window.PtInRect(last) ? inside : outside);
            if (m_kind == 8)
                Notify<list_notice::DragOver>(&last);
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN) {
            ::GetCursorPos(&last);
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // GetMessage has taken WM_QUIT from the queue, so it is posted again for the outer loop to end
    // as well.
    if (msg.message == WM_QUIT)
        ::PostQuitMessage(static_cast<int>(msg.wParam));
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    CRect window;
    GetWindowRect(&window);
    const bool outsideList = !window.PtInRect(last);
    // A drop needs movement on both axes: from 100,100 a release at 400,100 is none, while 400,130
    // is one if it lies outside the list.
    const bool movedBothWays = last.x != start.x && last.y != start.y;
    if (!cancelled && outsideList && movedBothWays) {
        if (m_kind == 8)
            Notify<list_notice::Drop>(&last);
        return FALSE;
    }
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    return TRUE;
}

void CPymListCtrlBase::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    const int row = static_cast<int>(item->itemID);
    CRect rect(item->rcItem);
    dc->FillSolidRect(&rect, GetBkColor());
    if (item->itemState & ODS_FOCUS)
        dc->DrawFocusRect(&rect);

    LVITEM record{};
    record.mask = LVIF_IMAGE | LVIF_STATE;
    record.iItem = row;
    // Only state bits named in the mask are filled in, so without this the selection would not be
    // seen.
    record.stateMask = LVIS_SELECTED;
    GetItem(&record);
    CRect iconRect;
    GetItemRect(row, &iconRect, LVIR_ICON);
    if (CImageList* images = GetImageList(LVSIL_SMALL); images && record.iImage >= 0)
        images->Draw(dc, record.iImage, CPoint(rect.left, rect.top + (rect.Height() - kImageWidth) / 2),
                     ILD_TRANSPARENT);
    // Selection shows as a grey frame around the label at full row height. The background is not
    // changed.
    if (record.state & LVIS_SELECTED) {
        CRect label;
        GetItemRect(row, &label, LVIR_LABEL);
        label.top = rect.top;
        label.bottom = rect.bottom;
        dc->Draw3dRect(&label, RGB(218, 218, 218), RGB(218, 218, 218));
    }

    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetTextColor());
    CHeaderCtrl* header = GetHeaderCtrl();
    // A list without a header is drawn as a single column.
    const int columns = header ? header->GetItemCount() : 1;
    int left = rect.left;
    for (int column = 0; column < columns; ++column) {
        const int width = GetColumnWidth(column);
        CRect cell(left, rect.top, left + width, rect.bottom);
        if (column == 0)
            cell.left = iconRect.right;
        // With the row at 0, a first column 100 wide and an icon ending at 18, the first text
        // starts at 22 and the second column's at 106.
        cell.left += column == 0 ? 4 : 6;
        const CString text = GetItemText(row, column);
        dc->DrawText(text, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        left += width;
    }
}
