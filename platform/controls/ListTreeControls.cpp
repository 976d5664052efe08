// The class library's objects of the list view, tree view and header controls.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/Edit.h"
#include "platform/controls/HeaderCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/ToolTipCtrl.h"
#include "platform/controls/TreeCtrl.h"

// IMPLEMENT_DYNAMIC supplies the runtime class data that IsKindOf checks, with CWnd as the base.
// It does not allow creation by class name, so each object is constructed directly and given its
// window by Create or CreateEx.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

// ---------------------------------------------------------------------------
// CListCtrl

CListCtrl::~CListCtrl() = default;

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

// WS_CHILD is added here whatever the caller passes, while Create hands its style on unchanged.
BOOL CListCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::CreateEx(dwExStyle, WC_LISTVIEW, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

CImageList* CListCtrl::GetImageList(int nImageList) const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

// The control answers with the list it held before, so the result is the previous image list and
// not the new one. A null pImageList is sent as a null handle.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(
        LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
        reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr))));
}

// The header is a window of its own inside the list view. GetColumnOrderArray uses this method to
// count the columns and takes a null result as no columns.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    return reinterpret_cast<CHeaderCtrl*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER))));
}

// Only the fields named by nMask take effect, so callers pass 0 or null for the others.
// SetItemData, for instance, passes LVIF_PARAM and its lParam, and the item's text and image stay
// as they are.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                        LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    // The structure uses the same pointer for reading and writing text, hence the cast; setting an
    // item only reads the string.
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

// Starts a walk over the selected items that GetNextSelectedItem continues. A POSITION here is the
// item index plus one, because index 0 would otherwise look like the null that ends the walk: item
// 0 gives 1, and no selection (-1) gives null.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(first) + 1);
}

// Returns the item held in pos and moves pos to the next selected one. With items 2 and 5
// selected, pos 3 returns 2 and becomes 6, then 6 returns 5 and becomes null. Callers must stop at
// null, which would return -1. Since pos holds an index, inserting or deleting items during the
// walk shifts what it refers to.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    const int next = GetNextItem(index, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next) + 1);
    return index;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    if (!lpRect)
        return FALSE;
    // The message reads which part of the item is wanted from the left field, then overwrites the
    // whole rectangle with the answer. The code must therefore be stored before sending.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const
{
    // On input, left carries the wanted area and top the subitem index; the control replaces both
    // with coordinates. A local rectangle is used so that ref keeps its old value when the call
    // fails.
    RECT rect{nArea, iSubItem, 0, 0};
    const BOOL ok = static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), reinterpret_cast<LPARAM>(&rect)));
    if (ok)
        ref = rect;
    return ok;
}

CSize CListCtrl::GetItemSpacing(BOOL fSmall) const
{
    // Both distances come packed in one value, horizontal in the low word and vertical in the high
    // word: 0x004B0050 is 80 across and 75 down.
    const auto spacing = static_cast<DWORD>(SendMessage(LVM_GETITEMSPACING, static_cast<WPARAM>(fSmall)));
    return CSize(LOWORD(spacing), HIWORD(spacing));
}

// Returns the spacing in force before the call, unpacked as in GetItemSpacing. MAKELPARAM keeps
// only the low 16 bits of cx and cy; -1 for both asks the control for its default spacing.
CSize CListCtrl::SetIconSpacing(int cx, int cy)
{
    const auto old = static_cast<DWORD>(SendMessage(LVM_SETICONSPACING, 0, MAKELPARAM(cx, cy)));
    return CSize(LOWORD(old), HIWORD(old));
}

// The edit control exists only while a label is being edited, so callers should not keep the
// pointer after the edit ends.
CEdit* CListCtrl::GetEditControl() const
{
    return reinterpret_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL))));
}

// The item's mask can stay zero, because a state change reads just state and stateMask. Bits
// outside nMask keep their values.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return SetItemState(nItem, &item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    std::vector<char> buffer(1024);
    // The control reports how many characters it copied, not how many the text has, so a nearly
    // full buffer is taken as a possible cut. With 1024 bytes a length up to 1019 is accepted;
    // from 1020 on the text is read again into 4096 bytes, then 16384. The item is set up anew in
    // each round because resize may move the buffer.
    for (;;) {
        LVITEM item{};
        item.iSubItem = nSubItem;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        const int length = static_cast<int>(SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
        // A negative length counts as empty text; converted to size_t unclamped it would become a
        // huge size.
        if (length < static_cast<int>(buffer.size()) - 4)
            return CString(std::string(buffer.data(), static_cast<size_t>(std::max(0, length))).c_str());
        buffer.resize(buffer.size() * 4);  // the text may have been cut: ask again with more room
    }
}

// Reads once into the caller's buffer, which must have room for nLen characters including the
// terminator. Longer text is cut without a retry, unlike in the CString form.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// The data value belongs to the whole row, so it is set through subitem 0.
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

// The structure starts zeroed, so an item that can't be read gives 0, the same as an item whose
// data is 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    GetItem(&item);
    return static_cast<DWORD_PTR>(item.lParam);
}

// The check box is a state image whose one-based index sits in bits 12 to 15: 1 is unchecked, 2 is
// checked. So 0x2000 gives 2 - 1 = 1 and 0x1000 gives 0. An item with no state image gives -1, so
// compare with TRUE when that case matters.
BOOL CListCtrl::GetCheck(int nItem) const
{
    const UINT state = GetItemState(nItem, LVIS_STATEIMAGEMASK);
    return static_cast<BOOL>((state >> 12) - 1);
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck)
{
    // Index 2 becomes 0x2000 and index 1 becomes 0x1000, the values GetCheck decodes. The mask
    // limits the change to the state image, leaving selection and focus alone.
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// The other text and image forms end up here. The subitem stays 0 because a new row is inserted by
// its main item; further columns are filled with SetItemText. Use the returned index rather than
// nItem afterwards, as a sorting list view may place the row elsewhere; -1 means failure.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

// The point is in the control's client coordinates. The result is -1 when no item is hit, and
// pFlags, if given, is still filled and tells where the point fell.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO info{};
    info.pt = pt;
    const int index = HitTest(&info);
    if (pFlags)
        *pFlags = info.flags;
    return index;
}

CEdit* CListCtrl::EditLabel(int nItem)
{
    return reinterpret_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELA, static_cast<WPARAM>(nItem)))));
}

// For nWidth and nSubItem, -1 means not given: the mask bit is left out and the control uses its
// default. A width of 0 is a real value and is passed on.
int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

BOOL CListCtrl::GetColumnOrderArray(LPINT piArray, int iCount)
{
    // A negative count stands for all columns, taken from the header; without a header it becomes
    // 0. The caller's array must hold that many integers.
    if (iCount < 0) {
        CHeaderCtrl* header = GetHeaderCtrl();
        iCount = header ? header->GetItemCount() : 0;
    }
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray)));
}

// The control builds a new image list for the dragged item and writes the image's starting
// position to lpPoint. No object is made if that fails.
CImageList* CListCtrl::CreateDragImage(int nItem, LPPOINT lpPoint)
{
    HIMAGELIST list = reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpPoint)));
    if (!list)
        return nullptr;
    auto* image = new CImageList;  // the caller deletes it, as with the class library
    // Attach puts the new handle under the object, so deleting the object is what releases the
    // image list.
    image->Attach(list);
    return image;
}

// Does nothing by itself; a derived class overrides it to paint owner-drawn rows, and
// OnChildNotify calls it.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// The system sends WM_DRAWITEM to the parent window, and the parent's handling passes it back here
// so the control can paint itself. It is reported as handled even if DrawItem is not overridden;
// other messages go to CWnd.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CTreeCtrl

CTreeCtrl::~CTreeCtrl() = default;

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CTreeCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // A tree asked for as a popup (a drop-down list over its owner) stays a
    // top-level window placed in screen coordinates; made a child it would be
    // clipped to its owner and never be seen.
    const DWORD style = (dwStyle & WS_POPUP) ? dwStyle : dwStyle | WS_CHILD;
    return CWnd::CreateEx(dwExStyle, WC_TREEVIEW, nullptr, style, rect, pParentWnd, nID);
}

CImageList* CTreeCtrl::GetImageList(int nImageList) const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(
        TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
        reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr))));
}

CEdit* CTreeCtrl::GetEditControl() const
{
    return reinterpret_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL))));
}

CToolTipCtrl* CTreeCtrl::GetToolTips() const
{
    return reinterpret_cast<CToolTipCtrl*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))));
}

// A null pWndTip is sent as a null window handle. The return value is the tooltip control used
// before, not the new one.
CToolTipCtrl* CTreeCtrl::SetToolTips(CToolTipCtrl* pWndTip)
{
    const auto old = reinterpret_cast<HWND>(SendMessage(TVM_SETTOOLTIPS, reinterpret_cast<WPARAM>(pWndTip ? pWndTip->GetSafeHwnd() : nullptr)));
    return reinterpret_cast<CToolTipCtrl*>(CWnd::FromHandle(old));
}

// Asks for the item's child flag rather than looking for a child item, so it can be true before
// any children have been inserted. If the item can't be read, the zeroed structure gives FALSE.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    TVITEM item{};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = hItem;
    GetItem(&item);
    return item.cChildren != 0;
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    TVITEM item{};
    // The tree finds the item by its handle, so TVIF_HANDLE is added here and the short setters
    // name just the fields they change.
    item.mask = nMask | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

// Makes a single read into 1024 bytes, so at most 1023 characters come back; the list view's
// version grows its buffer instead. A failed read gives an empty string.
CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    std::vector<char> buffer(1024);
    TVITEM item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    if (!GetItem(&item))
        return CString();
    return CString(buffer.data());
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem) { return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0); }

// Both outputs are written even when the read fails, so check the result before using them.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEM item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    const BOOL ok = GetItem(&item);
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return ok;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), static_cast<LPARAM>(nStateMask)));
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEM item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    GetItem(&item);
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
{
    if (!lpRect)
        return FALSE;
    // TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle it will fill. A
    // 64-bit handle covers both left and top, and memcpy avoids writing it through a pointer that
    // RECT's alignment may not suit. The call fails for an item hidden under a collapsed parent.
    std::memcpy(lpRect, &hItem, sizeof hItem);
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly), reinterpret_cast<LPARAM>(lpRect)));
}

// Uses the same state image numbering as the list view: 0x2000 is checked and gives 1, 0x1000
// gives 0, and an item without a state image gives -1.
BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const
{
    const UINT state = GetItemState(hItem, TVIS_STATEIMAGEMASK);
    return static_cast<BOOL>((state >> 12) - 1);
}

BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck)
{
    return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}

// No TVIF_HANDLE is needed, since the item gets its handle from this call, as the return value.
// hInsertAfter takes a sibling's handle or a constant such as TVI_LAST.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                                LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = nMask;
    insert.item.pszText = const_cast<LPSTR>(lpszItem);
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    insert.item.state = nState;
    insert.item.stateMask = nStateMask;
    insert.item.lParam = lParam;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                      hInsertAfter);
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem)
{
    return reinterpret_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(hItem)))));
}

// The result is null when no item is at the point, given in client coordinates; pFlags may be
// null.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    TVHITTESTINFO info{};
    info.pt = pt;
    HTREEITEM item = HitTest(&info);
    if (pFlags)
        *pFlags = info.flags;
    return item;
}

// The tree draws the drag image from its own image list, so it needs one set beforehand; otherwise
// the result is null.
CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem)
{
    HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(hItem)));
    if (!list)
        return nullptr;
    auto* image = new CImageList;  // the caller deletes it, as with the class library
    image->Attach(list);
    return image;
}

// ---------------------------------------------------------------------------
// CHeaderCtrl

CHeaderCtrl::~CHeaderCtrl() = default;

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_HEADER, nullptr, dwStyle, rect, pParentWnd, nID);
}

CImageList* CHeaderCtrl::GetImageList() const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)));
}

CImageList* CHeaderCtrl::SetImageList(CImageList* pImageList)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr))));
}

// Entries are column indexes in display order from left to right: 2, 0, 1 means column 2 is shown
// first. A negative iCount asks for all items, and the array must have room for them.
BOOL CHeaderCtrl::GetOrderArray(LPINT piArray, int iCount)
{
    if (iCount < 0)
        iCount = GetItemCount();
    return static_cast<BOOL>(SendMessage(HDM_GETORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray)));
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// Reflected drawing works as in CListCtrl: the parent's WM_DRAWITEM comes back here and reaches
// the DrawItem override.
BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}
