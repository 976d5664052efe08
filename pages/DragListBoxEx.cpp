/*
 * Draws the list lines from the records behind the items, moves an item when a drag ends, and
 * passes clicks on to the parent window. The item data is a pointer to a DragListRecord owned
 * elsewhere, and a move carries it along with the text. The mode byte decides both the look of a
 * line and which mouse events reach the parent, which hears of them only if it implements
 * IDragListOwner.
 */
#include "pages/DragListBoxEx.h"

#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"

namespace {

// A COLORREF holds blue, green, red from the high byte down, so this is red 0, green 125, blue
// 250.
constexpr COLORREF kSelectionFrame = 0xFA7D00;
constexpr int kIndicatorImage = 12;

}  // namespace

IMPLEMENT_DYNAMIC(CDragListBoxEx, CDragListBox)

BEGIN_MESSAGE_MAP(CDragListBoxEx, CDragListBox)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

IDragListOwner* CDragListBoxEx::Owner() const { return dynamic_cast<IDragListOwner*>(GetParent()); }

void CDragListBoxEx::Dropped(int nSrcIndex, CPoint pt)
{
    // Removes the insertion mark before the list changes under it.
    DrawInsert(-1);
    int target = ItemFromPt(pt, TRUE);
    // Below the last item is the place after it.
    if (target < 0 && GetCount() > 0) {
        CRect client;
        CRect last;
        GetClientRect(&client);
        GetItemRect(GetCount() - 1, &last);
        if (client.PtInRect(pt) && pt.y >= last.bottom)
            target = GetCount();
    }
    // A place directly before or after the item itself would not change the order.
    if (nSrcIndex < 0 || target < 0 || target == nSrcIndex || target == nSrcIndex + 1)
        return;
    CString text;
    GetText(nSrcIndex, text);
    // Text and data must be read before the deletion, which discards both.
    const DWORD_PTR data = GetItemData(nSrcIndex);
    DeleteString(static_cast<UINT>(nSrcIndex));
    // Deleting moves later items up by one. In A B C D, dropping item 0 at target 3 inserts at 2
    // and gives B C A D.
    const int index = InsertString(target > nSrcIndex ? target - 1 : target, text);
    SetItemData(index, data);
    SetCurSel(index);
}

void CDragListBoxEx::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    CClientDC dc(this);
    // The height must come from the list's own font, not the default font of a fresh device
    // context.
    CFont* old = dc.SelectObject(GetFont());
    TEXTMETRICA metrics{};
    dc.GetTextMetrics(&metrics);
    if (old)
        dc.SelectObject(old);
    item->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading);
}

void CDragListBoxEx::DrawItem(LPDRAWITEMSTRUCT item)
{
    const auto* record = reinterpret_cast<const DragListRecord*>(item->itemData);
    // An empty list can ask for drawing with item id -1, and -1 as item data is the list box's
    // error value; neither points to a record.
    if (!record || item->itemData == static_cast<ULONG_PTR>(-1) || static_cast<int>(item->itemID) < 0)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect rect(item->rcItem);
    dc->SetBkMode(TRANSPARENT);
    int textLeft = rect.left + 2;
    if (m_byMode == 3) {
        if (CImageList* images = GetPublicData()->m_pImageList)
            images->Draw(dc, kIndicatorImage, rect.TopLeft(), ILD_TRANSPARENT);
        // The text moves right even without an image list, so lines in this mode keep their
        // indent.
        textLeft += 18;
    }
    dc->SetTextColor(RGB(0, 0, 0));
    CRect text(textLeft, rect.top, rect.right, rect.bottom);
    dc->DrawText(record->text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The selection is just a frame. Losing the selection paints the same frame in white to erase
    // it.
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    if (selected && (item->itemAction & (ODA_SELECT | ODA_FOCUS | ODA_DRAWENTIRE)))
        dc->Draw3dRect(&rect, kSelectionFrame, kSelectionFrame);
    else if (!selected && (item->itemAction & ODA_SELECT))
        dc->Draw3dRect(&rect, RGB(255, 255, 255), RGB(255, 255, 255));
}

void CDragListBoxEx::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The owner is told before the base class moves the selection, so the old index can still be
    // read and passed on.
    if (m_byMode == 2) {
        BOOL outside = TRUE;
        const int index = static_cast<int>(ItemFromPoint(point, outside));
        const int previous = GetCurSel();
        if (!outside && index != previous)
            if (IDragListOwner* owner = Owner())
                owner->OnDragListSelChange(this, previous);
    }
    CDragListBox::OnLButtonDown(nFlags, point);
}

void CDragListBoxEx::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CDragListBox::OnLButtonDblClk(nFlags, point);
    if (m_byMode == 1 || m_byMode == 3)
        if (IDragListOwner* owner = Owner())
            owner->OnDragListDoubleClick(this);
}
