#pragma once
// The list view control: the report view with columns in a header control,
// items with subitems, small and state images (check boxes), single and
// multiple selection, full-row select, grid lines, sorting, label editing,
// custom and owner drawing, virtual lists, and the LVN_ and NM_
// notifications. The icon and small-icon views lay the items out in rows
// of cells (icon over a label of up to two lines, or icon beside it), the
// list view in columns filled from the top, scrolling sideways. Hot
// tracking, one- and two-click activation, underlined hot items and
// selection by hovering follow the extended styles.
//
// The window's class, shared by its parts: items and columns, layout and
// hit testing, the user's input, painting.

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/CustomDraw.h"
#include "platform/controls/detail/DerivedFont.h"
#include "platform/controls/detail/InPlaceLabelEditor.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail::listview {


inline constexpr int kHeaderId = 0;
inline constexpr int kCheckSize = 13;
inline constexpr int kCellPadding = 6;

struct SubItem {
    std::string text;
    bool callback = false;
    int image = -1;
};

struct Item {
    std::vector<SubItem> sub{SubItem{}};
    UINT state = 0;
    LPARAM lParam = 0;
    int image = 0;
    int indent = 0;
    int labelWidth = -1;  // the label's text width in the list's font; -1 until measured
};

inline constexpr DWORD kActivateStyles = LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE;
inline constexpr DWORD kHotStyles = kActivateStyles | LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD;

struct Column {
    std::string text;
    int fmt = LVCFMT_LEFT;
    int width = 60;
    int image = -1;
    int subItem = 0;
};

// The text copied into the caller's buffer (cut at a whole character).
std::string CopyOut(const std::string& text, LPSTR buffer, int size);

class ListViewWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC hdc) override;

private:
    std::vector<Item> m_items;
    std::vector<Column> m_columns;
    std::vector<int> m_order;  // display position -> column
    HWND m_header = nullptr;
    InPlaceLabelEditor m_labelEdit{hwnd, "TidemarkListViewEndEdit", [this](bool accept) { EndEdit(accept); }};
    int m_editItem = -1;
    HIMAGELIST m_normalImages = nullptr;
    HIMAGELIST m_smallImages = nullptr;
    HIMAGELIST m_stateImages = nullptr;
    bool m_checkImages = false;  // the built-in check boxes stand for the state images
    DWORD m_exStyle = 0;
    COLORREF m_bkColor = CLR_DEFAULT;
    COLORREF m_textColor = CLR_DEFAULT;
    COLORREF m_textBkColor = CLR_DEFAULT;
    int m_top = 0;      // report: first row shown; icon views: first row of cells shown
    int m_scrollX = 0;  // report: pixels scrolled sideways
    int m_firstColumn = 0;  // list view: first column shown
    int m_listColumnWidth = 0;  // list view: LVM_SETCOLUMNWIDTH, 0 for the widest label
    SIZE m_iconSpacing{0, 0};   // icon view: LVM_SETICONSPACING, 0 for the default
    DWORD m_hoverTime = HOVER_DEFAULT;
    bool m_trackingMouse = false;
    bool m_wasSelected = false;  // the item pressed was selected before the press
    DerivedFont m_underlineFont;
    int m_selectionMark = -1;
    int m_hot = -1;
    UINT m_callbackMask = 0;
    int m_itemHeight = 0;
    RECT m_content{};  // the area rows are drawn in (below the header, left of the bars)
    EmbeddedScrollBars m_bars;
    EmbeddedScrollBars::Axis m_vAxis;
    EmbeddedScrollBars::Axis m_hAxis;
    bool m_styleVScroll = true;
    bool m_styleHScroll = true;
    // Mouse tracking.
    bool m_buttonDown = false;
    POINT m_downPoint{};
    int m_downItem = -1;
    bool m_dragStarted = false;
    bool m_clickedSelected = false;

    // --- Basics

    DWORD View() const { return Style() & LVS_TYPEMASK; }
    bool Report() const { return View() == LVS_REPORT; }
    bool OwnerData() const { return (Style() & LVS_OWNERDATA) != 0; }
    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }


    LRESULT NotifyList(UINT code, int item, int subItem, UINT newState = 0, UINT oldState = 0, UINT changed = 0,
                       POINT pt = {});

    LRESULT NotifyActivate(UINT code, int item, int subItem, POINT pt);

    int ItemHeight() const;

    int HeaderHeight() const;

    int TotalWidth() const;

    int RowsPerPage() const { return std::max(1, static_cast<int>((m_content.bottom - m_content.top) / ItemHeight())); }

    // --- Cells of the icon, small-icon and list views

    bool IconGrid() const { return View() == LVS_ICON || View() == LVS_SMALLICON; }
    bool ListColumns() const { return View() == LVS_LIST; }

    SIZE ImageSize(HIMAGELIST images) const;

    SIZE StateSize() const;

    // The label's text width, measured once per text and font.
    int LabelTextWidth(int index);

    void ForgetLabelWidths();

    // Width of an item laid out in a row: state image, small icon, label.
    int RowItemWidthMax();

    int RowItemWidth(int index);

    // The size of one cell of the icon, small-icon or list view.
    // The icon view's cell: the spacing set, else room for the large icon
    // and two lines of label.
    SIZE IconCell() const;

    SIZE CellSize();

    // Cells per row (icon views) or per column (list view) in the area.
    int PerLine(const RECT& area, SIZE cell) const;

    // The cell of an item in client coordinates.
    RECT CellOf(int index);

    // The item whose cell holds the point, -1 for none.
    int IndexAtCell(POINT pt);

    // The items whose cells are in view, first to last.
    std::pair<int, int> ShownRange();

    // The whole area an item takes: its row (report) or its cell.
    RECT Bounds(int index);

    // --- Layout

    void Relayout();

    RECT RowRect(int index) const;

    std::vector<int> DisplayOrder() const;

    RECT CellRect(int index, int column) const;

    int StateImageIndex(int index) const { return static_cast<int>((m_items[static_cast<size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12); }

    bool HasStateImages() const { return m_checkImages || m_stateImages; }

    // The parts of the first column: state image, icon, label.
    struct ItemParts {
        RECT state{};
        RECT icon{};
        RECT label{};
    };

    ItemParts PartsOf(int index);

    // An icon over its label: the label centred below, two lines at most.
    ItemParts IconParts(int index);

    ItemParts RowParts(int index);

    // --- Texts and images, asking the owner for callback values

    std::string TextOf(int index, int subItem);

    int ImageOf(int index, int subItem);

    // --- Items

    int InsertItem(const LVITEMA* source);

    BOOL DeleteItem(int index);

    BOOL DeleteAll();

    // Changes the state bits of one item with the ITEMCHANGING/ITEMCHANGED notices.
    bool ChangeState(int index, UINT state, UINT mask);

    void SetState(int index, UINT state, UINT mask);

    BOOL SetItem(const LVITEMA* source);

    BOOL GetItem(LVITEMA* target);

    int NextItem(int start, UINT flags);

    int FindItem(int start, const LVFINDINFOA* info);

    void SortItems(PFNLVCOMPARE compare, LPARAM sortParam, bool byIndex);

    // --- Columns (kept in step with the header control)

    void SyncHeaderItem(int column, bool insert);

    int InsertColumn(int index, const LVCOLUMNA* source);

    BOOL DeleteColumn(int index);

    BOOL GetColumn(int index, LVCOLUMNA* target) const;

    BOOL SetColumn(int index, const LVCOLUMNA* source);

    BOOL SetColumnWidth(int index, int width);

    // --- Hit testing

    int HitTest(LVHITTESTINFO* info, bool subItems);

    BOOL ItemRect(int index, RECT* rect, int code);

    void EnsureVisible(int index);

    // --- Selection by the user

    void SelectOnly(int index);

    void ClickSelect(int index, UINT keys);

    void ToggleCheck(int index);

    void OnButtonDown(UINT message, POINT pt, UINT keys);

    void OnButtonUp(POINT pt);

    void OnMouseMove(POINT pt);

    void OnKeyDown(UINT key);

    // --- Label editing

    HWND BeginEdit(int index);

    void EndEdit(bool accept);

    // --- Drag images

    HIMAGELIST CreateDragImage(int index, POINT* origin);

    // --- Hot tracking and activation (LVS_EX_TRACKSELECT, ONECLICKACTIVATE,
    // TWOCLICKACTIVATE, UNDERLINEHOT, UNDERLINECOLD)

    HFONT UnderlineFont();

    // The item under the point, on its icon or label.
    int ItemAt(POINT pt);

    // The owner hears of the new hot item first (LVN_HOTTRACK) and may keep
    // the old one.
    void SetHot(int index, POINT pt);

    void TrackHot(POINT pt);

    // Resting on an item selects it with LVS_EX_TRACKSELECT.
    void OnHover(POINT pt);

    // --- Painting

    COLORREF BackColor() const { return m_bkColor == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : m_bkColor; }

    void PaintRow(HDC hdc, int index, LRESULT mode, bool focused);
    void PaintCell(HDC hdc, int index, int column, const RECT& cell, COLORREF text, COLORREF back, bool selected,
                   bool fillBack);
};

}  // namespace tidemark::controls::detail::listview
