#pragma once
// CPymListCtrlBase: the program's list-view control. One byte, the list
// kind (SetStyleKind), decides its image list, whether items carry a check
// mark (image 0 unchecked, 1 checked), and how clicks, double clicks,
// selection changes, keys and drags are reported to the parent: with
// WM_USER+10 (a kind-dependent wParam) and, for check lists and drags,
// with the registered message "Compile Drag Data".

#include <memory>
#include <vector>

#include "platform/base/Array.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/MessageMap.h"
#include "platform/window/TypedMessage.h"

// What a list tells its parent with "Compile Drag Data". A parent that also
// takes selections with that message tells them apart by these codes.
namespace list_notice {

using tidemark::window::Payload;

// A check list's double click (kinds 18 and 19): the item's image and data.
using DoubleClick = Payload<const LVITEM, 515>;
// A check the user toggled: wParam the parent's window object, the record
// the item's new image and its data.
using CheckChange = Payload<const LVITEM>;
// A kind-8 list's drag out: the screen point while it moves, and where it
// was let go.
using DragOver = Payload<const POINT, 0>;
using Drop = Payload<const POINT, 1>;

}  // namespace list_notice

class CPymListCtrlBase : public CListCtrl {
    DECLARE_DYNCREATE(CPymListCtrlBase)
public:
    // The parent's message.
    static constexpr UINT kListMessage = WM_USER + 10;
    // wParam of a double click (and of a left press: kPressCode).
    static constexpr WPARAM kDoubleClickCode = 515;
    static constexpr WPARAM kPressCode = 24;

    CPymListCtrlBase();
    ~CPymListCtrlBase() override;

    void SetStyleKind(BYTE kind);
    BYTE GetStyleKind() const { return m_kind; }
    // A bitmap resource used instead of the standard strip by kinds 21 and 22
    // (set before SetStyleKind).
    void SetCustomBitmap(UINT bitmapId) { m_customBitmap = bitmapId; }
    void EnableDrag(BOOL enable) { m_dragEnabled = enable; }
    CImageList& GetKindImageList() { return m_images; }

    // Appends a new StockRangeItem {text (up to 255 characters), item data}
    // for every checked item, in list order; the caller frees them. The size
    // of the array.
    int GetCheckedItems(CPtrArray* out);
    bool IsChecked(int item) const;
    // Sets the check picture of an item and tells the parent; false when the
    // item does not exist or already shows it.
    bool SetChecked(int item, bool checked);

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    virtual BOOL TrackDragOut(UINT flags, int x, int y);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    bool IsCheckKind() const { return m_kind == 18 || m_kind == 19; }
    void BuildImageList();
    // The double-click action of the kind for the selection-mark item.
    void RunDoubleClickAction(UINT flags, CPoint point);
    // Flips an item's check and tells the parent.
    void ToggleCheck(int item);
    void TellCheckChange(int item, int image);
    LVITEM* NewRecord(int item);
    LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam);
    // "Compile Drag Data" to the parent with the notice's code and record.
    template <tidemark::window::PayloadKind P>
    LRESULT Notify(typename P::Type* record);

    std::vector<std::unique_ptr<LVITEM>> m_records;
    BYTE m_kind = 0;
    CImageList m_images;
    BOOL m_dragEnabled = TRUE;
    UINT m_customBitmap = 0;
};
