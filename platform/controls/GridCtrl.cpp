/*
 * Keeps a table of cells in memory and shows it as a child window in which the fixed rows and
 * columns stay at the top and left while the rest scroll by whole rows and columns. The cells sit
 * row by row beside one vector of row heights and one of column widths; painting, hit testing and
 * scrolling derive their positions from those sizes and the first row and column scrolled to. The
 * shape and cell methods also work before there is a window, so a grid can be filled before
 * Create. Clicks on scrolling cells and the arrow keys go through ChangeFocus, which asks the
 * parent by WM_NOTIFY before moving the focus cell and tells it afterwards. An edit runs in a
 * child editor whose closing notice returns through OnNotify, is stored, and is taken back if the
 * parent answers with a negative number.
 */
#include "platform/controls/GridCtrl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "platform/window/Clipboard.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinGdi.h"

namespace {

constexpr char kGridClass[] = "GridCtrl";
constexpr int kResizeZone = 3;  // pixels either side of a column border that grab it

// The default GUI font's text metrics, as the grid's defaults are made of them.
TEXTMETRICA MetricsOf(HFONT font)
{
    // Zeroed, so a failed query gives zero sizes and not stack contents.
    TEXTMETRICA tm{};
    HDC hdc = ::CreateCompatibleDC(nullptr);
    // The previous font goes back before the DC is deleted, so the caller's font is not left
    // selected in it.
    HGDIOBJ old = ::SelectObject(hdc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::GetTextMetricsA(hdc, &tm);
    ::SelectObject(hdc, old);
    ::DeleteDC(hdc);
    return tm;
}

// Along one axis (row heights or column widths): the offset of a band from
// the client edge, the fixed bands first, then those from `first` on.
int BandOffset(const std::vector<int>& sizes, int fixed, int first, int index)
{
    const auto at = [&](int i) { return sizes.begin() + i; };
    // A fixed band ignores the scroll position: it starts where the fixed bands before it end.
    if (index < fixed)
        return std::accumulate(sizes.begin(), at(index), 0);
    // Sizes 20, 30, 40, 50 with one fixed band and first = 2: the scrolling part starts at 20, so
    // band 2 is at 20 and band 3 at 20 + 40 = 60.
    const int start = std::accumulate(sizes.begin(), at(fixed), 0);
    if (index >= first)
        return start + std::accumulate(at(first), at(index), 0);
    // A band scrolled past lies before the start: with the same sizes, band 1 is at 20 - 30 = -10.
    // Hidden cells thus still have a defined position.
    return start - std::accumulate(at(index), at(first), 0);
}

// The band under a coordinate, -1 for none.
int BandAt(const std::vector<int>& sizes, int fixed, int first, int pos)
{
    // Start of the band under test. A band owns its first pixel but not the one after its last:
    // with sizes 20 and 30, coordinate 20 belongs to the second.
    int edge = 0;
    for (int i = 0; i < fixed; ++i) {
        if (pos >= edge && pos < edge + sizes[static_cast<size_t>(i)])
            return i;
        edge += sizes[static_cast<size_t>(i)];
    }
    // Anything from 0 to the end of the fixed bands has been matched above, so this catches
    // negative coordinates, as the mouse gives while captured outside the window.
    if (pos < edge)
        return -1;
    // Bands between the fixed ones and `first` are hidden; they are skipped without adding to the
    // edge.
    for (int i = first; i < static_cast<int>(sizes.size()); ++i) {
        if (pos >= edge && pos < edge + sizes[static_cast<size_t>(i)])
            return i;
        edge += sizes[static_cast<size_t>(i)];
    }
    return -1;
}

// How many bands from `first` fit whole in `room`; at least one.
int BandsFitting(const std::vector<int>& sizes, int first, int room)
{
    int used = 0;
    int count = 0;
    for (int i = first; i < static_cast<int>(sizes.size()); ++i) {
        used += sizes[static_cast<size_t>(i)];
        // A band cut off by the end of the room does not count: three bands of 20 in a room of 50
        // give 2.
        if (used > room)
            break;
        ++count;
    }
    // The room can be zero or negative when the fixed bands fill the window. One is still
    // returned, so that a page up or down moves.
    return std::max(count, 1);
}

}  // namespace

IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_GETDLGCODE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_SETFONT, OnSetFontMessage)
    ON_MESSAGE(WM_GETFONT, OnGetFontMessage)
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
{
    // The default sizes come before the counts below, because new rows and columns are given them.
    // There is no parent yet to take a font from, so the stock one is measured.
    const TEXTMETRICA tm = MetricsOf(nullptr);
    // With a text height of 13, no external leading and a margin of 3 this makes 19; an average
    // character 6 wide makes the width 60 + 6 = 66.
    m_nDefCellHeight = tm.tmHeight + tm.tmExternalLeading + 2 * m_nMargin;
    m_nDefCellWidth = tm.tmAveCharWidth * 10 + 2 * m_nMargin;
    SetRowCount(nRows);
    SetColumnCount(nCols);
    // After the plain counts, so the fixed ones mark rows and columns already there; these setters
    // enlarge the grid themselves when it is too small.
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
}

CGridCtrl::~CGridCtrl() = default;

// Makes the window and takes over the parent's font. Rows and columns added earlier keep their
// sizes; the new defaults apply to those added from now on.
BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    WNDCLASSA wc{};
    // The class is registered by the first grid created; later grids find it and skip this.
    if (!::GetClassInfoA(nullptr, kGridClass, &wc)) {
        // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and OnLButtonDblClk would
        // not run.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kGridClass;
        ::RegisterClassA(&wc);
    }
    // Both bars are requested here and UpdateScrollBars hides the ones not needed.
    if (!CWnd::Create(kGridClass, nullptr, dwStyle | WS_HSCROLL | WS_VSCROLL, rect, pParentWnd, nID))
        return FALSE;
    // The parent's font, as a control of a dialog has it.
    if (pParentWnd)
        if (auto font = reinterpret_cast<HFONT>(pParentWnd->SendMessage(WM_GETFONT)))
            m_hFont = font;
    // Measured again because the font may now be the parent's and not the one the constructor
    // used.
    const TEXTMETRICA tm = MetricsOf(GetFontHandle());
    m_nDefCellHeight = tm.tmHeight + tm.tmExternalLeading + 2 * m_nMargin;
    m_nDefCellWidth = tm.tmAveCharWidth * 10 + 2 * m_nMargin;
    // The client size is known from here on, so this is the first time the bars can be set.
    UpdateScrollBars();
    return TRUE;
}

// The handle is borrowed: nothing here deletes m_hFont, so whoever sends WM_SETFONT must keep the
// font alive while the grid uses it.
HFONT CGridCtrl::GetFontHandle() const
{
    return m_hFont ? m_hFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

// A null font means the default one again. Row heights and column widths do not follow the new
// font; AutoSize fits them.
LRESULT CGridCtrl::OnSetFontMessage(WPARAM wParam, LPARAM lParam)
{
    m_hFont = reinterpret_cast<HFONT>(wParam);
    // The low word of lParam is the sender's request for a redraw.
    if (LOWORD(lParam))
        Invalidate();
    return 0;
}

// Answers 0 while the default font is in use, as WM_GETFONT does for the system font.
LRESULT CGridCtrl::OnGetFontMessage(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hFont); }

// CLR_DEFAULT is resolved at each call and not stored, so a change of the system colours shows at
// the next paint.
COLORREF CGridCtrl::Colour(COLORREF chosen, int sysColour) const
{
    return chosen == CLR_DEFAULT ? ::GetSysColor(sysColour) : chosen;
}

// After the shape or sizes change: the bars and the picture follow.
void CGridCtrl::Relayout()
{
    // Before the repaint, since it may move the first scrolling row or column that the picture
    // starts from.
    UpdateScrollBars();
    if (GetSafeHwnd())
        Invalidate();
}

// One setter for the cell fields that show on screen: the member pointer picks the field, and the
// cell is repainted after the change.
template <class T>
BOOL CGridCtrl::SetCellField(int nRow, int nCol, T Cell::*field, T value)
{
    if (!IsValid(nRow, nCol))
        return FALSE;
    m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].*field = value;
    RedrawCell(nRow, nCol);
    return TRUE;
}

// T is deduced from the field and from the fallback alike, so callers pass a fallback of exactly
// the field's type, such as UINT{0}; a plain 0 would not compile for a UINT field.
template <class T>
T CGridCtrl::CellField(int nRow, int nCol, T Cell::*field, T otherwise) const
{
    return IsValid(nRow, nCol) ? m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].*field : otherwise;
}

// ---------------------------------------------------------------------------
// Shape

bool CGridCtrl::ResizeCells(int rows, int cols)
{
    // Rows, heights, columns and widths change together here. The rest of the class relies on one
    // height per row, one width per column and rows of equal length.
    if (rows < 0 || cols < 0)
        return false;
    try {
        // Built aside, then swapped in: a failure leaves the grid as it was.
        std::vector<std::vector<Cell>> cells = m_cells;
        std::vector<int> heights = m_rowHeights;
        std::vector<int> widths = m_colWidths;
        // Shrinking drops rows from the end. Growing adds blank ones: heights 20 and 35 grown to
        // three rows with a default of 19 become 20, 35, 19.
        cells.resize(static_cast<size_t>(rows));
        for (auto& row : cells)
            row.resize(static_cast<size_t>(cols));
        heights.resize(static_cast<size_t>(rows), m_nDefCellHeight);
        widths.resize(static_cast<size_t>(cols), m_nDefCellWidth);
        // Swapping vectors does not throw, so past this point the three members change together.
        m_cells.swap(cells);
        m_rowHeights.swap(heights);
        m_colWidths.swap(widths);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        // A vector reports a count beyond its maximum size this way and not as bad_alloc.
        return false;
    }
    // The fixed counts may not exceed the real ones: sums such as GetFixedRowHeight run over that
    // many entries without checking.
    m_nFixedRows = std::min(m_nFixedRows, rows);
    m_nFixedCols = std::min(m_nFixedCols, cols);
    if (!IsValid(m_focus))
        m_focus = CCellID();
    // A selection reaching past the new edge is dropped whole, not trimmed.
    if (m_selection.IsValid() && (m_selection.GetMaxRow() >= rows || m_selection.GetMaxCol() >= cols))
        m_selection.Set();
    ClampScroll();
    Relayout();
    return true;
}

BOOL CGridCtrl::SetRowCount(int nRows) { return ResizeCells(nRows, GetColumnCount()) ? TRUE : FALSE; }

BOOL CGridCtrl::SetColumnCount(int nCols) { return ResizeCells(GetRowCount(), nCols) ? TRUE : FALSE; }

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0)
        return FALSE;
    // Asking for more fixed rows than there are enlarges the grid: 2 fixed rows in an empty grid
    // create both. This must succeed before the count is stored.
    if (nFixedRows > GetRowCount() && !SetRowCount(nFixedRows))
        return FALSE;
    m_nFixedRows = nFixedRows;
    // The first scrolling row may now be a fixed one; this moves it below them.
    ClampScroll();
    Relayout();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols < 0)
        return FALSE;
    // As for rows: the columns must exist before they can be counted as fixed.
    if (nFixedCols > GetColumnCount() && !SetColumnCount(nFixedCols))
        return FALSE;
    m_nFixedCols = nFixedCols;
    ClampScroll();
    Relayout();
    return TRUE;
}

// An index outside the grid, such as -1, appends. Returns the index used, or -1 when memory runs
// out. The fixed count stays as it is, so with one fixed row a row inserted at 0 becomes the
// heading and the old heading scrolls.
int CGridCtrl::InsertRow(LPCSTR strHeading, int nRow)
{
    const int rows = GetRowCount();
    if (nRow < 0 || nRow > rows)
        nRow = rows;
    try {
        // Built at the full column count, so rows keep equal lengths. Its cells have the default
        // format, not the one a column was inserted with.
        std::vector<Cell> row(static_cast<size_t>(GetColumnCount()));
        m_cells.insert(m_cells.begin() + nRow, std::move(row));
        m_rowHeights.insert(m_rowHeights.begin() + nRow, m_nDefCellHeight);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The heading goes into the first column; null leaves it blank, and without columns there is
    // no cell to hold it.
    if (GetColumnCount() > 0 && strHeading)
        m_cells[static_cast<size_t>(nRow)][0].text = strHeading;
    // The focus stays on the same cell: with the focus in row 3, an insertion at 1 moves it to 4.
    if (m_focus.IsValid() && m_focus.row >= nRow)
        ++m_focus.row;
    // The selected range is cleared, not shifted, as its row numbers now mean other rows.
    m_selection.Set();
    Relayout();
    return nRow;
}

// An index outside the grid appends. The heading and format are kept in cells, so rows should be
// added first: in a grid without rows both are lost.
int CGridCtrl::InsertColumn(LPCSTR strHeading, UINT nFormat, int nColumn)
{
    const int cols = GetColumnCount();
    if (nColumn < 0 || nColumn > cols)
        nColumn = cols;
    try {
        for (auto& row : m_cells)
            row.insert(row.begin() + nColumn, Cell{});
        m_colWidths.insert(m_colWidths.begin() + nColumn, m_nDefCellWidth);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The format goes to the cells of the new column in the rows that exist now.
    for (auto& row : m_cells)
        row[static_cast<size_t>(nColumn)].format = nFormat;
    if (!m_cells.empty() && strHeading)
        m_cells[0][static_cast<size_t>(nColumn)].text = strHeading;
    if (m_focus.IsValid() && m_focus.col >= nColumn)
        ++m_focus.col;
    m_selection.Set();
    Relayout();
    return nColumn;
}

BOOL CGridCtrl::DeleteRow(int nRow)
{
    if (nRow < 0 || nRow >= GetRowCount())
        return FALSE;
    m_cells.erase(m_cells.begin() + nRow);
    m_rowHeights.erase(m_rowHeights.begin() + nRow);
    // Removing a fixed row shrinks the fixed part, so the row below it does not turn into a
    // heading.
    if (nRow < m_nFixedRows)
        --m_nFixedRows;
    // The focus goes with its row. Below it, the focus moves up to stay on its cell: from 5 to 4
    // when row 2 is deleted.
    if (m_focus.row == nRow)
        m_focus = CCellID();
    else if (m_focus.row > nRow)
        --m_focus.row;
    m_selection.Set();
    ClampScroll();
    Relayout();
    return TRUE;
}

BOOL CGridCtrl::DeleteColumn(int nColumn)
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return FALSE;
    for (auto& row : m_cells)
        row.erase(row.begin() + nColumn);
    m_colWidths.erase(m_colWidths.begin() + nColumn);
    // The same rule as for a fixed row: the next column keeps scrolling.
    if (nColumn < m_nFixedCols)
        --m_nFixedCols;
    if (m_focus.col == nColumn)
        m_focus = CCellID();
    else if (m_focus.col > nColumn)
        --m_focus.col;
    m_selection.Set();
    ClampScroll();
    Relayout();
    return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows()
{
    // The edit ends while its row still exists; afterwards OnNotify would find the cell gone and
    // drop the text.
    EndEditing();
    // Read after the edit has ended, since the notices sent by that let the parent change the
    // grid.
    const int fixed = m_nFixedRows;
    // With no sort column, the next click on a heading sorts ascending.
    m_nSortColumn = -1;
    return SetRowCount(fixed);
}

// Leaves a grid of no rows and no columns, fixed ones included. It clears the vectors instead of
// resizing them, so it needs no memory.
BOOL CGridCtrl::DeleteAllItems()
{
    EndEditing();
    // The fixed counts must be zero before Relayout, which takes the scroll limits from them.
    m_nFixedRows = 0;
    m_nFixedCols = 0;
    m_nSortColumn = -1;
    m_cells.clear();
    m_rowHeights.clear();
    m_colWidths.clear();
    m_focus = CCellID();
    m_selection.Set();
    m_nTopRow = m_nLeftCol = 0;
    Relayout();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Cells

BOOL CGridCtrl::IsValid(int nRow, int nCol) const
{
    // The cell accessors depend on this check: an index must be known to be non-negative before it
    // is cast to size_t.
    return nRow >= 0 && nCol >= 0 && nRow < GetRowCount() && nCol < GetColumnCount();
}

// The item's row and column name the cell, and its mask says which fields are taken; the others
// keep their value.
BOOL CGridCtrl::SetItem(const GV_ITEM* pItem)
{
    if (!pItem || !IsValid(pItem->row, pItem->col))
        return FALSE;
    Cell& cell = m_cells[static_cast<size_t>(pItem->row)][static_cast<size_t>(pItem->col)];
    if (pItem->mask & GVIF_TEXT)
        cell.text = pItem->strText;
    if (pItem->mask & GVIF_PARAM)
        cell.data = pItem->lParam;
    if (pItem->mask & GVIF_IMAGE)
        cell.image = pItem->iImage;
    if (pItem->mask & GVIF_FORMAT)
        cell.format = pItem->nFormat;
    if (pItem->mask & GVIF_BKCLR)
        cell.bk = pItem->crBkClr;
    if (pItem->mask & GVIF_FGCLR)
        cell.fg = pItem->crFgClr;
    // The state does not go straight into the cell, because selection and focus are kept for the
    // grid as a whole. SetItemState sorts that out.
    if (pItem->mask & GVIF_STATE)
        SetItemState(pItem->row, pItem->col, pItem->nState);
    RedrawCell(pItem->row, pItem->col);
    return TRUE;
}

// The caller fills in row, column and mask first. Fields left out of the mask are not written.
BOOL CGridCtrl::GetItem(GV_ITEM* pItem) const
{
    if (!pItem || !IsValid(pItem->row, pItem->col))
        return FALSE;
    const Cell& cell = m_cells[static_cast<size_t>(pItem->row)][static_cast<size_t>(pItem->col)];
    if (pItem->mask & GVIF_TEXT)
        pItem->strText = cell.text;
    if (pItem->mask & GVIF_PARAM)
        pItem->lParam = cell.data;
    if (pItem->mask & GVIF_IMAGE)
        pItem->iImage = cell.image;
    if (pItem->mask & GVIF_FORMAT)
        pItem->nFormat = cell.format;
    if (pItem->mask & GVIF_BKCLR)
        pItem->crBkClr = cell.bk;
    if (pItem->mask & GVIF_FGCLR)
        pItem->crFgClr = cell.fg;
    // Combined by GetItemState from the stored bits, the selection, the focus and the fixed
    // counts.
    if (pItem->mask & GVIF_STATE)
        pItem->nState = GetItemState(pItem->row, pItem->col);
    return TRUE;
}

// A null text empties the cell. This neither tells the parent nor sets GVIS_MODIFIED;
// OnEndEditCell does both for an edit by the user.
BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCSTR str)
{
    if (!IsValid(nRow, nCol))
        return FALSE;
    m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].text = str ? str : "";
    RedrawCell(nRow, nCol);
    return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    return CellField(nRow, nCol, &Cell::text, CString());
}

// No repaint, as the value is not shown. SortItems hands it to the comparison function.
BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM lParam)
{
    if (!IsValid(nRow, nCol))
        return FALSE;
    m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].data = lParam;
    return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const
{
    return CellField(nRow, nCol, &Cell::data, LPARAM{0});
}

BOOL CGridCtrl::SetItemImage(int nRow, int nCol, int iImage) { return SetCellField(nRow, nCol, &Cell::image, iImage); }

// -1 stands for no image: painting and measuring look at images from 0 up.
int CGridCtrl::GetItemImage(int nRow, int nCol) const
{
    return CellField(nRow, nCol, &Cell::image, int{-1});
}

// Selected, focused and fixed are not kept per cell, so these bits are stripped before storing.
// The first two change m_selection and m_focus instead; the fixed bit is ignored.
BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state)
{
    if (!IsValid(nRow, nCol))
        return FALSE;
    m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].state =
        state & ~(GVIS_SELECTED | GVIS_FOCUSED | GVIS_FIXED);
    // Including the bit moves the focus here. Leaving it out does not take the focus away.
    if (state & GVIS_FOCUSED)
        m_focus = CCellID(nRow, nCol);
    if (state & GVIS_SELECTED) {
        // A cell outside the selection replaces it, as one rectangle is all that can be selected.
        if (!m_selection.InRange(nRow, nCol))
            m_selection.Set(nRow, nCol, nRow, nCol);
    } else if (m_selection.InRange(nRow, nCol) && m_selection.Count() == 1) {
        // Only a selection of just this cell can be cleared this way; within a larger range the
        // cell stays selected, since a rectangle cannot have a hole.
        m_selection.Set();
    }
    RedrawCell(nRow, nCol);
    return TRUE;
}

// The counterpart of SetItemState: adds the bits that are derived to those stored. An invalid cell
// gives 0.
UINT CGridCtrl::GetItemState(int nRow, int nCol) const
{
    if (!IsValid(nRow, nCol))
        return 0;
    UINT state = m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].state;
    if (m_selection.InRange(nRow, nCol))
        state |= GVIS_SELECTED;
    if (m_focus == CCellID(nRow, nCol))
        state |= GVIS_FOCUSED;
    if (IsCellFixed(nRow, nCol))
        state |= GVIS_FIXED;
    return state;
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat)
{
    return SetCellField(nRow, nCol, &Cell::format, nFormat);
}

UINT CGridCtrl::GetItemFormat(int nRow, int nCol) const
{
    return CellField(nRow, nCol, &Cell::format, UINT{0});
}

BOOL CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF cr) { return SetCellField(nRow, nCol, &Cell::bk, cr); }

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF cr) { return SetCellField(nRow, nCol, &Cell::fg, cr); }

COLORREF CGridCtrl::GetItemBkColour(int nRow, int nCol) const
{
    return CellField(nRow, nCol, &Cell::bk, COLORREF{CLR_DEFAULT});
}

COLORREF CGridCtrl::GetItemFgColour(int nRow, int nCol) const
{
    return CellField(nRow, nCol, &Cell::fg, COLORREF{CLR_DEFAULT});
}

// The cell is valid by the time its state is read, because && stops at the first condition that
// fails.
BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const
{
    return m_bEditable && IsValid(nRow, nCol) && !IsCellFixed(nRow, nCol) &&
           !(m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].state & GVIS_READONLY);
}

// ---------------------------------------------------------------------------
// Sizes

int CGridCtrl::GetRowHeight(int nRow) const
{
    // -1 tells an invalid row from one of height 0, which is allowed.
    return nRow >= 0 && nRow < GetRowCount() ? m_rowHeights[static_cast<size_t>(nRow)] : -1;
}

// Height 0 hides a row: it has no pixels, so GetCellFromPt does not return it.
BOOL CGridCtrl::SetRowHeight(int nRow, int height)
{
    if (nRow < 0 || nRow >= GetRowCount() || height < 0)
        return FALSE;
    m_rowHeights[static_cast<size_t>(nRow)] = height;
    Relayout();
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int nCol) const
{
    return nCol >= 0 && nCol < GetColumnCount() ? m_colWidths[static_cast<size_t>(nCol)] : -1;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= GetColumnCount() || width < 0)
        return FALSE;
    m_colWidths[static_cast<size_t>(nCol)] = width;
    Relayout();
    return TRUE;
}

int CGridCtrl::GetFixedRowHeight() const
{
    return std::accumulate(m_rowHeights.begin(), m_rowHeights.begin() + m_nFixedRows, 0);
}

int CGridCtrl::GetFixedColumnWidth() const
{
    return std::accumulate(m_colWidths.begin(), m_colWidths.begin() + m_nFixedCols, 0);
}

// 0L makes the sum run in long; with 0 it would be added up in int.
long CGridCtrl::GetVirtualWidth() const { return std::accumulate(m_colWidths.begin(), m_colWidths.end(), 0L); }

long CGridCtrl::GetVirtualHeight() const { return std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), 0L); }

// The size a cell needs for its text, margins and image. Without a DC of the caller's, a temporary
// one is made and deleted again.
CSize CGridCtrl::GetCellExtent(int nRow, int nCol, CDC* pDC) const
{
    if (!IsValid(nRow, nCol))
        return CSize(0, 0);
    HDC hdc = pDC ? pDC->GetSafeHdc() : ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, GetFontHandle());
    const Cell& cell = m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)];
    // One line per line of the text: a word-break cell is measured unbroken.
    RECT box{0, 0, 0, 0};
    // An empty cell is measured as one space, so that it still has the height of a line and
    // AutoSizeRow does not flatten an empty row.
    const std::string text = cell.text.IsEmpty() ? std::string(" ") : std::string(cell.text.GetString());
    ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &box,
                DT_CALCRECT | DT_NOPREFIX | ((cell.format & DT_SINGLELINE) ? DT_SINGLELINE : 0));
    ::SelectObject(hdc, old);
    if (!pDC)
        ::DeleteDC(hdc);
    // The extra pixel is the one DrawCell leaves for the vertical grid line. Text 40 wide with a
    // margin of 3 needs 40 + 6 + 1 = 47; a 16-pixel image makes it 47 + 16 + 3 = 66.
    int width = box.right - box.left + 2 * m_nMargin + 1;
    if (m_pImageList && cell.image >= 0) {
        IMAGEINFO info{};
        if (::ImageList_GetImageInfo(m_pImageList->GetSafeHandle(), cell.image, &info))
            width += info.rcImage.right - info.rcImage.left + m_nMargin;
    }
    return CSize(width, box.bottom - box.top + 2 * m_nMargin);
}

// Fits the column to its widest cell, counting fixed rows and those scrolled out of view.
BOOL CGridCtrl::AutoSizeColumn(int nCol)
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return FALSE;
    int width = 0;
    for (int row = 0; row < GetRowCount(); ++row)
        width = std::max<int>(width, GetCellExtent(row, nCol).cx);
    // In a grid without rows nothing was measured. The minimum, 7 with a margin of 3, keeps the
    // column visible and its border within reach.
    m_colWidths[static_cast<size_t>(nCol)] = std::max(width, 2 * m_nMargin + 1);
    Relayout();
    return TRUE;
}

BOOL CGridCtrl::AutoSizeRow(int nRow)
{
    if (nRow < 0 || nRow >= GetRowCount())
        return FALSE;
    int height = 0;
    for (int col = 0; col < GetColumnCount(); ++col)
        height = std::max<int>(height, GetCellExtent(nRow, col).cy);
    m_rowHeights[static_cast<size_t>(nRow)] = std::max(height, 2 * m_nMargin + 1);
    Relayout();
    return TRUE;
}

void CGridCtrl::AutoSizeColumns()
{
    for (int col = 0; col < GetColumnCount(); ++col)
        AutoSizeColumn(col);
}

void CGridCtrl::AutoSizeRows()
{
    for (int row = 0; row < GetRowCount(); ++row)
        AutoSizeRow(row);
}

// Columns and rows can be fitted in either order, because GetCellExtent measures the text
// unbroken, whatever the column's width.
void CGridCtrl::AutoSize()
{
    AutoSizeColumns();
    AutoSizeRows();
}

// ---------------------------------------------------------------------------
// Where cells are: fixed rows and columns at the top and left, the others
// from the first one scrolled to.

int CGridCtrl::RowTop(int nRow) const { return BandOffset(m_rowHeights, m_nFixedRows, FirstScrollRow(), nRow); }

int CGridCtrl::ColumnLeft(int nCol) const { return BandOffset(m_colWidths, m_nFixedCols, FirstScrollCol(), nCol); }

// The rectangle includes the grid lines and is not clipped: a cell scrolled past gets one that
// lies under the fixed cells or outside the window. No window is needed.
BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT pRect) const
{
    if (!pRect || !IsValid(nRow, nCol))
        return FALSE;
    const int left = ColumnLeft(nCol);
    const int top = RowTop(nRow);
    *pRect = RECT{left, top, left + m_colWidths[static_cast<size_t>(nCol)], top + m_rowHeights[static_cast<size_t>(nRow)]};
    return TRUE;
}

// Row and column are found independently, so a point right of the last column may give row 2 and
// column -1. Callers check with IsValid before using the cell.
CCellID CGridCtrl::GetCellFromPt(CPoint point) const
{
    CCellID cell;
    cell.row = BandAt(m_rowHeights, m_nFixedRows, FirstScrollRow(), point.y);
    cell.col = BandAt(m_colWidths, m_nFixedCols, FirstScrollCol(), point.x);
    return cell;
}

// A scrolling cell counts as visible when its right and bottom edges fit in the window and it is
// not scrolled past; a fixed cell counts whatever the window's size.
BOOL CGridCtrl::IsCellVisible(int nRow, int nCol) const
{
    if (!IsValid(nRow, nCol) || !GetSafeHwnd())
        return FALSE;
    CRect client;
    GetClientRect(&client);
    CRect rect;
    GetCellRect(nRow, nCol, &rect);
    if (nRow >= m_nFixedRows && (nRow < FirstScrollRow() || rect.bottom > client.bottom))
        return FALSE;
    if (nCol >= m_nFixedCols && (nCol < FirstScrollCol() || rect.right > client.right))
        return FALSE;
    return TRUE;
}

int CGridCtrl::VisibleRowsFrom(int first) const
{
    // Without a window the room is zero or less, and BandsFitting then falls back on its minimum.
    CRect client;
    if (GetSafeHwnd())
        GetClientRect(&client);
    return BandsFitting(m_rowHeights, first, client.Height() - GetFixedRowHeight());
}

int CGridCtrl::VisibleColumnsFrom(int first) const
{
    CRect client;
    if (GetSafeHwnd())
        GetClientRect(&client);
    return BandsFitting(m_colWidths, first, client.Width() - GetFixedColumnWidth());
}

// Scrolls as little as needed. Fixed cells need no scrolling, so rows and columns are treated
// apart: a cell in a fixed row can still scroll sideways.
void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    if (!IsValid(nRow, nCol) || !GetSafeHwnd())
        return;
    if (nRow >= m_nFixedRows) {
        if (nRow < FirstScrollRow())
            m_nTopRow = nRow;
        // One row at a time, because rows differ in height and each step changes how many fit.
        // With room for 3 equal rows, first row 1 and target 5: 5 >= 4 moves to 2, 5 >= 5 moves to
        // 3, and 5 < 6 stops with rows 3 to 5 in view.
        while (nRow >= FirstScrollRow() + VisibleRowsFrom(FirstScrollRow()) && FirstScrollRow() < nRow)
            m_nTopRow = FirstScrollRow() + 1;
    }
    if (nCol >= m_nFixedCols) {
        if (nCol < FirstScrollCol())
            m_nLeftCol = nCol;
        while (nCol >= FirstScrollCol() + VisibleColumnsFrom(FirstScrollCol()) && FirstScrollCol() < nCol)
            m_nLeftCol = FirstScrollCol() + 1;
    }
    UpdateScrollBars();
    Invalidate();
}

// Keeps the first scrolling row and column between the fixed ones and the last, so that even the
// last row can be scrolled to the top.
void CGridCtrl::ClampScroll()
{
    // std::clamp needs its low limit no greater than its high one. With one row that is fixed,
    // GetRowCount() - 1 is 0, and max raises it to 1.
    m_nTopRow = std::clamp(m_nTopRow, m_nFixedRows, std::max(m_nFixedRows, GetRowCount() - 1));
    m_nLeftCol = std::clamp(m_nLeftCol, m_nFixedCols, std::max(m_nFixedCols, GetColumnCount() - 1));
}

// The bars scroll by rows and columns; each shows while its cells do not fit.
void CGridCtrl::UpdateScrollBars()
{
    if (!GetSafeHwnd())
        return;
    // First, because the page sizes below are counted from the first scrolling row and column.
    ClampScroll();
    CRect client;
    GetClientRect(&client);
    const int scrollRows = GetRowCount() - m_nFixedRows;
    const int scrollCols = GetColumnCount() - m_nFixedCols;
    // The whole height counts here, fixed rows included, as they take room too.
    const bool rowsFit = GetVirtualHeight() <= client.Height();
    const bool colsFit = GetVirtualWidth() <= client.Width();
    // With everything in view the bar goes away, and the user could not scroll back; so the grid
    // returns to the start.
    if (rowsFit)
        m_nTopRow = m_nFixedRows;
    if (colsFit)
        m_nLeftCol = m_nFixedCols;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The bar counts scrolling rows from 0. Ten rows, one of them fixed, with row 4 on top give a
    // range of 0 to 8 and position 3; ScrollTarget adds the fixed count back.
    info.nMax = rowsFit ? 0 : std::max(0, scrollRows - 1);
    // Counted from the current first row, so the page changes with the position when heights
    // differ.
    info.nPage = rowsFit ? 0 : static_cast<UINT>(VisibleRowsFrom(FirstScrollRow()));
    info.nPos = FirstScrollRow() - m_nFixedRows;
    SetScrollInfo(SB_VERT, &info, TRUE);
    ShowScrollBar(SB_VERT, !rowsFit);
    // The size, mask and minimum in the structure are reused for the horizontal bar.
    info.nMax = colsFit ? 0 : std::max(0, scrollCols - 1);
    info.nPage = colsFit ? 0 : static_cast<UINT>(VisibleColumnsFrom(FirstScrollCol()));
    info.nPos = FirstScrollCol() - m_nFixedCols;
    SetScrollInfo(SB_HORZ, &info, TRUE);
    ShowScrollBar(SB_HORZ, !colsFit);
}

// ---------------------------------------------------------------------------
// Focus and selection

void CGridCtrl::ChangeFocus(CCellID cell, bool extend, bool byUser)
{
    // Moves the focus cell and makes the selection reach from the anchor to it. `extend` keeps the
    // anchor, as Shift and dragging do; `byUser` adds the notices to the parent.
    if (!IsValid(cell))
        return;
    // Asked before any member changes, so a negative answer leaves focus and selection as they
    // were.
    if (byUser && SendMessageToParent(cell.row, cell.col, static_cast<int>(GVN_SELCHANGING)) < 0)
        return;
    m_focus = cell;
    // The anchor is not cleared when rows are removed, so one that no longer names a cell is
    // replaced here.
    if (!extend || !IsValid(m_selectionAnchor))
        m_selectionAnchor = cell;
    // Anchor (2, 1) and focus (4, 3) select rows 2 to 4 and columns 1 to 3, whichever comes first.
    // In list mode the columns run over the whole scrolling width.
    const int firstCol = m_bListMode ? m_nFixedCols : std::min(m_selectionAnchor.col, cell.col);
    const int lastCol = m_bListMode ? GetColumnCount() - 1 : std::max(m_selectionAnchor.col, cell.col);
    m_selection.Set(std::min(m_selectionAnchor.row, cell.row), firstCol, std::max(m_selectionAnchor.row, cell.row), lastCol);
    EnsureVisible(cell.row, cell.col);
    Invalidate();
    // Sent last, so the parent reads the new focus and selection in its handler.
    if (byUser)
        SendMessageToParent(cell.row, cell.col, static_cast<int>(GVN_SELCHANGED));
}

// Returns the previous focus cell. -1, -1 removes the focus and any other invalid cell leaves it
// alone. The selection stays and the parent is not told.
CCellID CGridCtrl::SetFocusCell(int nRow, int nCol)
{
    const CCellID old = m_focus;
    if (nRow == -1 && nCol == -1) {
        m_focus = CCellID();
    } else if (IsValid(nRow, nCol)) {
        m_focus = CCellID(nRow, nCol);
        m_selectionAnchor = m_focus;
    }
    if (GetSafeHwnd())
        Invalidate();
    return old;
}

void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint)
{
    // Two negative minimums clear the selection. Otherwise the range is cut to the grid: -1, 2,
    // 99, 3 in a grid of 10 rows and 5 columns selects rows 0 to 9, columns 2 to 3.
    if (nMinRow < 0 && nMinCol < 0)
        m_selection.Set();
    else
        m_selection.Set(std::max(0, nMinRow), std::max(0, nMinCol), std::min(nMaxRow, GetRowCount() - 1),
                        std::min(nMaxCol, GetColumnCount() - 1));
    if (GetSafeHwnd()) {
        Invalidate();
        // UpdateWindow paints at once and does not wait for the next WM_PAINT.
        if (bForceRepaint)
            UpdateWindow();
    }
}

void CGridCtrl::SetSelectedRange(const CCellRange& range, BOOL bForceRepaint)
{
    SetSelectedRange(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol(), bForceRepaint);
}

void CGridCtrl::ResetSelectedRange() { SetSelectedRange(-1, -1, -1, -1); }

void CGridCtrl::MoveFocusBy(int dRow, int dCol, bool extend)
{
    // Without a focus cell the step is not applied; the key puts the focus on the first scrolling
    // cell.
    CCellID cell = m_focus;
    if (!IsValid(cell))
        cell = CCellID(m_nFixedRows, m_nFixedCols);
    else {
        // Steps stop at the edge and do not wrap, and they stay out of the fixed cells: in 10
        // rows, row 8 plus a page of 5 ends at 9.
        cell.row = std::clamp(cell.row + dRow, m_nFixedRows, GetRowCount() - 1);
        cell.col = std::clamp(cell.col + dCol, m_nFixedCols, GetColumnCount() - 1);
    }
    // A grid with nothing but fixed cells has no first scrolling cell, and the key does nothing.
    if (IsValid(cell))
        ChangeFocus(cell, extend, true);
}

// ---------------------------------------------------------------------------
// Notices

LRESULT CGridCtrl::SendMessageToParent(int nRow, int nCol, int nMessage) const
{
    // The return value is the parent's answer, and callers that ask permission take a negative one
    // as refusal. No window or no recipient gives 0, which lets the action go on.
    if (!GetSafeHwnd())
        return 0;
    // May live on the stack, as SendMessage returns after the handler has finished.
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = static_cast<UINT>(nMessage);
    nm.iRow = nRow;
    nm.iColumn = nCol;
    // The owner is told if there is one, else the parent.
    CWnd* target = GetOwner();
    if (!target)
        target = GetParent();
    return target ? target->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

// ---------------------------------------------------------------------------
// Editing

CWnd* CGridCtrl::CreateInPlaceEditor(const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol, const CString& strText,
                                     UINT nFirstChar)
{
    // Once it has a window the editor is not deleted by the grid; OnNotify just forgets the
    // pointer. An editor must therefore announce its end with GVN_ENDLABELEDIT in a GV_DISPINFO,
    // or the grid believes it is still editing.
    return new CGridInPlaceEdit(this, rect, dwStyle, nID, nRow, nCol, strText, nFirstChar);
}

// One editor at a time: a request during an edit is ignored. nChar is the typed character, or
// VK_LBUTTON when F2 or a double click started the edit.
void CGridCtrl::EditCell(int nRow, int nCol, UINT nChar)
{
    if (!IsCellEditable(nRow, nCol) || m_pEditor)
        return;
    OnEditCell(nRow, nCol, nChar);
}

void CGridCtrl::OnEditCell(int nRow, int nCol, UINT nChar)
{
    // Scrolled before the rectangle is taken, since the editor is placed by it.
    EnsureVisible(nRow, nCol);
    // The parent may refuse with a negative answer, or may destroy the grid while handling the
    // notice; hence the check of the window.
    if (SendMessageToParent(nRow, nCol, static_cast<int>(GVN_BEGINLABELEDIT)) < 0 || !GetSafeHwnd())
        return;
    CRect rect;
    GetCellRect(nRow, nCol, &rect);
    // The editor aligns its text as the cell does.
    const UINT format = GetItemFormat(nRow, nCol);
    DWORD style = ES_AUTOHSCROLL;
    if (format & DT_RIGHT)
        style |= ES_RIGHT;
    else if (format & DT_CENTER)
        style |= ES_CENTER;
    // Set before the editor is made and undone below if there is none.
    m_editing = CCellID(nRow, nCol);
    m_pEditor = CreateInPlaceEditor(rect, style, IDC_INPLACE_CONTROL, nRow, nCol, GetItemText(nRow, nCol), nChar);
    if (m_pEditor && !m_pEditor->GetSafeHwnd()) {
        delete m_pEditor;  // no window to end it: it is ours to free
        m_pEditor = nullptr;
    }
    if (!m_pEditor)
        m_editing = CCellID();
}

// An editor with the focus is ended by taking the focus away, one without it directly. With no
// editor open the cast gives null and nothing happens.
void CGridCtrl::EndEditing()
{
    if (m_pEditor && m_pEditor->GetSafeHwnd() && ::GetFocus() == m_pEditor->m_hWnd)
        SetFocus();  // the editor ends itself on losing the focus
    else if (auto* editor = dynamic_cast<CGridInPlaceEdit*>(m_pEditor))
        editor->EndEdit();
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, const CString& str)
{
    // The parent sees the edit first; a negative answer keeps the old text.
    const CString old = GetItemText(nRow, nCol);
    // Stored before the parent is asked, so that GetItemText in its handler returns the new text.
    SetItemText(nRow, nCol, str);
    if (SendMessageToParent(nRow, nCol, static_cast<int>(GVN_ENDLABELEDIT)) < 0) {
        SetItemText(nRow, nCol, old);
        return;
    }
    // Marked when the text really differs. The cell is checked again because the handler may have
    // removed its row.
    if (str != old && IsValid(nRow, nCol))
        m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)].state |= GVIS_MODIFIED;
}

// Catches the editor's closing notice, stores its text and moves the focus on. Other notices go to
// the base class.
BOOL CGridCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    const bool fromEditor = header && m_pEditor && header->hwndFrom == m_pEditor->GetSafeHwnd();
    if (header && header->code == GVN_ENDLABELEDIT && (fromEditor || header->idFrom == IDC_INPLACE_CONTROL)) {
        auto* info = reinterpret_cast<GV_DISPINFO*>(lParam);
        // Forgotten before the parent hears of the edit: EditCell would otherwise refuse to start
        // another one from its handler, and EndEditing would reach for the finished editor.
        m_pEditor = nullptr;
        m_editing = CCellID();
        const int row = info->item.row;
        const int col = info->item.col;
        if (IsValid(row, col))
            OnEndEditCell(row, col, info->item.strText);
        // The key that ended the edit moves the focus cell.
        switch (static_cast<UINT>(info->item.lParam)) {
        // The selection shrinks to the new cell. Tab in the last column stays there, as
        // MoveFocusBy does not wrap.
        case VK_TAB: MoveFocusBy(0, 1, false); break;
        case VK_RETURN:
        case VK_DOWN: MoveFocusBy(1, 0, false); break;
        case VK_UP: MoveFocusBy(-1, 0, false); break;
        case VK_LEFT: MoveFocusBy(0, -1, false); break;
        case VK_RIGHT: MoveFocusBy(0, 1, false); break;
        case VK_PRIOR: MoveFocusBy(-VisibleRowsFrom(FirstScrollRow()), 0, false); break;
        case VK_NEXT: MoveFocusBy(VisibleRowsFrom(FirstScrollRow()), 0, false); break;
        default: break;
        }
        Invalidate();
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// Sorting

void CGridCtrl::SortRows(const std::vector<int>& order)
{
    // `order` names each scrolling row once, in its new order: with one fixed row, 3, 1, 2 puts
    // row 3 into row 1. A row named twice would come out empty the second time, as its cells are
    // moved away.
    std::vector<std::vector<Cell>> cells;
    std::vector<int> heights;
    cells.reserve(order.size());
    heights.reserve(order.size());
    for (int row : order) {
        cells.push_back(std::move(m_cells[static_cast<size_t>(row)]));
        // Heights travel with their rows.
        heights.push_back(m_rowHeights[static_cast<size_t>(row)]);
    }
    std::move(cells.begin(), cells.end(), m_cells.begin() + m_nFixedRows);
    std::copy(heights.begin(), heights.end(), m_rowHeights.begin() + m_nFixedRows);
    // Selection and focus hold row numbers, which now stand for other rows.
    m_selection.Set();
    m_focus = CCellID();
    if (GetSafeHwnd())
        Invalidate();
}

// The scrolling rows, reordered stably by their cells in the column.
template <class Compare>
BOOL CGridCtrl::SortByColumn(int nCol, BOOL bAscending, Compare compare)
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return FALSE;
    // Numbers are sorted, not rows, so the cells are moved just once, by SortRows. With one fixed
    // row out of four the list starts as 1, 2, 3.
    std::vector<int> order(static_cast<size_t>(GetRowCount() - m_nFixedRows));
    std::iota(order.begin(), order.end(), m_nFixedRows);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compare(m_cells[static_cast<size_t>(a)][static_cast<size_t>(nCol)],
                              m_cells[static_cast<size_t>(b)][static_cast<size_t>(nCol)]);
        // Both directions compare strictly, as std::stable_sort requires. Equal rows keep their
        // order when descending too, which reversing an ascending result would not give.
        return bAscending ? c < 0 : c > 0;
    });
    SortRows(order);
    // Kept so that a second click on the same heading turns the direction round.
    m_nSortColumn = nCol;
    m_bAscending = bAscending;
    return TRUE;
}

// Compares bytes, so case counts and numbers sort as text: "10" comes before "9".
BOOL CGridCtrl::SortTextItems(int nCol, BOOL bAscending)
{
    return SortByColumn(nCol, bAscending,
                        [](const Cell& a, const Cell& b) { return std::strcmp(a.text.GetString(), b.text.GetString()); });
}

// The function gets the data values of the two cells, set with SetItemData, not their row numbers.
BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM lParamSort)
{
    if (!pfnCompare)
        return FALSE;
    return SortByColumn(nCol, bAscending,
                        [&](const Cell& a, const Cell& b) { return pfnCompare(a.data, b.data, lParamSort); });
}

// ---------------------------------------------------------------------------
// Painting

void CGridCtrl::Refresh()
{
    if (GetSafeHwnd())
        Invalidate();
}

BOOL CGridCtrl::RedrawCell(int nRow, int nCol)
{
    if (!GetSafeHwnd() || !IsValid(nRow, nCol))
        return FALSE;
    CRect rect;
    GetCellRect(nRow, nCol, &rect);
    // FALSE skips erasing, as DrawCell and DrawFixedCell fill the cell's background themselves.
    InvalidateRect(&rect, FALSE);
    return TRUE;
}

BOOL CGridCtrl::RedrawRow(int nRow)
{
    if (!GetSafeHwnd() || nRow < 0 || nRow >= GetRowCount())
        return FALSE;
    CRect client;
    GetClientRect(&client);
    CRect rect(0, RowTop(nRow), client.right, RowTop(nRow) + GetRowHeight(nRow));
    InvalidateRect(&rect, FALSE);
    return TRUE;
}

BOOL CGridCtrl::OnEraseBkgnd(CDC*) { return TRUE; }  // OnDraw covers the client area

void CGridCtrl::OnPaint()
{
    // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
    PAINTSTRUCT ps{};
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    if (hdc)
        OnDraw(CDC::FromHandle(hdc));
    ::EndPaint(m_hWnd, &ps);
}

void CGridCtrl::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    // Covers the area beyond the last row and column too, which no cell paints.
    pDC->FillSolidRect(&client, Colour(m_crBkColour, COLOR_BTNFACE));
    // Two states are saved: this outer one is restored by its number and brings back the font and
    // colours, the inner one below removes the clipping again.
    const int saved = pDC->SaveDC();
    ::SelectObject(pDC->GetSafeHdc(), GetFontHandle());
    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    auto paint = [&](int row, int col) {
        CRect rect;
        GetCellRect(row, col, &rect);
        // Cells wholly outside the window are skipped.
        if (rect.right <= 0 || rect.bottom <= 0 || rect.left >= client.right || rect.top >= client.bottom)
            return;
        if (IsCellFixed(row, col))
            DrawFixedCell(pDC, row, col, rect, TRUE);
        else
            DrawCell(pDC, row, col, rect, TRUE);
    };
    // The scrolling cells, clipped below and right of the fixed ones, then the fixed ones over them.
    pDC->SaveDC();
    pDC->IntersectClipRect(fixedWidth, fixedHeight, client.right, client.bottom);
    for (int row = FirstScrollRow(); row < GetRowCount() && RowTop(row) < client.bottom; ++row)
        for (int col = FirstScrollCol(); col < GetColumnCount() && ColumnLeft(col) < client.right; ++col)
            paint(row, col);
    pDC->RestoreDC(-1);
    // The fixed cells come in three parts: headings over the scrolling columns, headings beside
    // the scrolling rows, then the corner that neither covers.
    for (int row = 0; row < m_nFixedRows; ++row)
        for (int col = FirstScrollCol(); col < GetColumnCount() && ColumnLeft(col) < client.right; ++col)
            paint(row, col);
    for (int col = 0; col < m_nFixedCols; ++col)
        for (int row = FirstScrollRow(); row < GetRowCount() && RowTop(row) < client.bottom; ++row)
            paint(row, col);
    for (int row = 0; row < m_nFixedRows; ++row)
        for (int col = 0; col < m_nFixedCols; ++col)
            paint(row, col);
    pDC->RestoreDC(saved);
}

BOOL CGridCtrl::DrawFixedCell(CDC* pDC, int nRow, int nCol, CRect rect, BOOL)
{
    const Cell& cell = m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)];
    // The cell's own colour goes first, then the grid's, then the system's.
    pDC->FillSolidRect(&rect, cell.bk != CLR_DEFAULT ? cell.bk : Colour(m_crFixedBkColour, COLOR_BTNFACE));
    // A raised face: light on the top and left, shadow on the bottom and right.
    CRect edge = rect;
    pDC->Draw3dRect(&edge, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    // With one fixed row and column and the focus at (5, 2), the headings (0, 2) and (5, 0)
    // qualify. The corner is left out.
    if (m_focus.IsValid() && ((nRow < m_nFixedRows && nCol == m_focus.col) || (nCol < m_nFixedCols && nRow == m_focus.row)) &&
        !(nRow < m_nFixedRows && nCol < m_nFixedCols)) {
        // The heading of the focus cell's row and column stands out.
        edge.DeflateRect(1, 1);
        pDC->Draw3dRect(&edge, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_3DDKSHADOW));
    }
    CRect text = rect;
    // The margin applies to the sides; the cell's format places the text vertically.
    text.DeflateRect(m_nMargin, 0);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(cell.fg != CLR_DEFAULT ? cell.fg : ::GetSysColor(COLOR_BTNTEXT));
    // DT_NOPREFIX below shows an ampersand as it is and does not underline the next letter.
    const std::string value = cell.text.GetString();
    ::DrawTextA(pDC->GetSafeHdc(), value.c_str(), static_cast<int>(value.size()), &text, cell.format | DT_NOPREFIX);
    return TRUE;
}

BOOL CGridCtrl::DrawCell(CDC* pDC, int nRow, int nCol, CRect rect, BOOL)
{
    const Cell& cell = m_cells[static_cast<size_t>(nRow)][static_cast<size_t>(nCol)];
    // A focus cell selected on its own keeps its normal colours, and the frame alone marks it.
    const bool selected = m_selection.InRange(nRow, nCol) && !(m_focus == CCellID(nRow, nCol) && m_selection.Count() == 1);
    const bool focused = m_focus == CCellID(nRow, nCol);
    // Grid lines on the right and bottom of each cell.
    CRect inner = rect;
    if (m_nGridLines & GVL_VERT)
        --inner.right;
    if (m_nGridLines & GVL_HORZ)
        --inner.bottom;
    // The whole cell gets the line colour and the smaller inner part is painted over it: in a cell
    // 60 by 20 with both lines, 59 by 19 is covered and one pixel stays at the right and bottom.
    pDC->FillSolidRect(&rect, m_crGridColour);
    COLORREF back = cell.bk != CLR_DEFAULT ? cell.bk : Colour(m_crTextBkColour, COLOR_WINDOW);
    COLORREF fore = cell.fg != CLR_DEFAULT ? cell.fg : Colour(m_crTextColour, COLOR_WINDOWTEXT);
    // The highlight overrides colours set for the cell.
    if (selected || (cell.state & GVIS_DROPHILITED)) {
        back = ::GetSysColor(COLOR_HIGHLIGHT);
        fore = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    pDC->FillSolidRect(&inner, back);
    if (focused) {
        // The focus cell: a frame inside it, thicker while the grid has the focus.
        CRect frame = inner;
        pDC->Draw3dRect(&frame, RGB(0, 0, 0), RGB(0, 0, 0));
        if (::GetFocus() == m_hWnd) {
            frame.DeflateRect(1, 1);
            pDC->Draw3dRect(&frame, RGB(0, 0, 0), RGB(0, 0, 0));
        }
    }
    CRect text = inner;
    text.DeflateRect(m_nMargin, 0);
    if (m_pImageList && cell.image >= 0) {
        IMAGEINFO info{};
        if (::ImageList_GetImageInfo(m_pImageList->GetSafeHandle(), cell.image, &info)) {
            const int height = info.rcImage.bottom - info.rcImage.top;
            // Centred vertically: a 16-pixel image in a text area 20 high starts 2 pixels down.
            m_pImageList->Draw(pDC, cell.image, CPoint(text.left, text.top + (text.Height() - height) / 2), ILD_TRANSPARENT);
            // The text starts after the image and one more margin, the same amount GetCellExtent
            // adds.
            text.left += info.rcImage.right - info.rcImage.left + m_nMargin;
        }
    }
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(fore);
    const std::string value = cell.text.GetString();
    ::DrawTextA(pDC->GetSafeHdc(), value.c_str(), static_cast<int>(value.size()), &text, cell.format | DT_NOPREFIX);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Scrolling

void CGridCtrl::OnSize(UINT, int, int)
{
    // The editor was placed for the old layout, so the edit ends before anything moves.
    EndEditing();
    UpdateScrollBars();
    Invalidate();
}

namespace {

// Rows and columns scroll alike (the vertical and horizontal codes share
// their values); nothing when the code moves nothing. The caller clamps.
std::optional<int> ScrollTarget(UINT code, UINT pos, int current, int page, int first, int last)
{
    switch (code) {
    case SB_LINEUP: return current - 1;
    case SB_LINEDOWN: return current + 1;
    case SB_PAGEUP: return current - page;
    case SB_PAGEDOWN: return current + page;
    case SB_TOP: return first;
    case SB_BOTTOM: return last;
    case SB_THUMBTRACK:
    // Thumb positions count from the first scrolling row, as UpdateScrollBars sets them, so the
    // fixed count is added back.
    case SB_THUMBPOSITION: return first + static_cast<int>(pos);
    // SB_ENDSCROLL, for one, arrives here.
    default: return std::nullopt;
    }
}

} // namespace

void CGridCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    const std::optional<int> top = ScrollTarget(nSBCode, nPos, FirstScrollRow(), VisibleRowsFrom(FirstScrollRow()),
                                 m_nFixedRows, GetRowCount() - 1);
    if (!top)
        return;
    // After the check above, so a code that moves nothing leaves an open edit alone.
    EndEditing();
    // May lie outside the grid: a page of 5 down from row 8 of 10 gives 13, which UpdateScrollBars
    // brings back to 9.
    m_nTopRow = *top;
    UpdateScrollBars();
    Invalidate();
}

void CGridCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    const std::optional<int> left = ScrollTarget(nSBCode, nPos, FirstScrollCol(), VisibleColumnsFrom(FirstScrollCol()),
                                  m_nFixedCols, GetColumnCount() - 1);
    if (!left)
        return;
    EndEditing();
    m_nLeftCol = *left;
    UpdateScrollBars();
    Invalidate();
}

BOOL CGridCtrl::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // Three rows per message. The sign of the delta decides, not its size, and each step is
    // clamped separately.
    OnVScroll(zDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
    OnVScroll(zDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
    OnVScroll(zDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Mouse

// The scrolling column whose right border is near the point in a fixed row, -1 for none.
int CGridCtrl::ColumnBorderAt(CPoint point) const
{
    // Borders can be grabbed in the headings alone; without fixed rows no column can be resized
    // with the mouse.
    if (point.y < 0 || point.y >= GetFixedRowHeight())
        return -1;
    for (int col = 0; col < GetColumnCount(); ++col) {
        // The border of a column scrolled past lies under the fixed columns or outside the window.
        // Fixed columns themselves are tested too.
        if (col >= m_nFixedCols && col < FirstScrollCol())
            continue;
        const int right = ColumnLeft(col) + m_colWidths[static_cast<size_t>(col)];
        // A border at 100 is grabbed from 97 to 103. Where two borders are that close, the left
        // one wins.
        if (std::abs(point.x - right) <= kResizeZone)
            return col;
    }
    return -1;
}

void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Comes first: an open editor loses the focus and ends its edit before the click changes
    // anything.
    SetFocus();
    const int border = ColumnBorderAt(point);
    if (border >= 0) {
        m_nResizingColumn = border;
        // The column's left edge, from which OnMouseMove measures the new width.
        m_nResizeStart = ColumnLeft(border);
        SetCapture();
        return;
    }
    const CCellID cell = GetCellFromPt(point);
    if (!IsValid(cell))
        return;
    // The corner, fixed both ways, is left for the last case.
    if (cell.row < m_nFixedRows && cell.col >= m_nFixedCols) {
        // A heading: sorts by its column when asked to, else selects it.
        if (m_bSortOnClick) {
            // Another click on the sorted column reverses it; a different column starts ascending.
            SortTextItems(cell.col, m_nSortColumn == cell.col ? !m_bAscending : TRUE);
            return;
        }
        if (GetRowCount() > m_nFixedRows) {
            // Focus, anchor and selection are set directly, so a click on a heading sends the
            // parent no selection notices.
            m_focus = CCellID(m_nFixedRows, cell.col);
            m_selectionAnchor = m_focus;
            SetSelectedRange(m_nFixedRows, cell.col, GetRowCount() - 1, cell.col);
        }
        return;
    }
    if (cell.col < m_nFixedCols && cell.row >= m_nFixedRows) {
        if (GetColumnCount() > m_nFixedCols) {
            m_focus = CCellID(cell.row, m_nFixedCols);
            m_selectionAnchor = m_focus;
            SetSelectedRange(cell.row, m_nFixedCols, cell.row, GetColumnCount() - 1);
        }
        return;
    }
    // With headings of rows and columns dealt with, this is the corner: it selects the whole
    // scrolling part.
    if (IsCellFixed(cell.row, cell.col)) {
        SetSelectedRange(m_nFixedRows, m_nFixedCols, GetRowCount() - 1, GetColumnCount() - 1);
        return;
    }
    ChangeFocus(cell, (nFlags & MK_SHIFT) != 0, true);
    // The capture keeps mouse moves coming when the drag leaves the window.
    m_bSelecting = true;
    SetCapture();
}

void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_nResizingColumn >= 0 && (nFlags & MK_LBUTTON)) {
        // A column starting at 50 dragged to 130 becomes 80 wide; dragged left of its start it
        // stops at 0.
        SetColumnWidth(m_nResizingColumn, std::max(0, static_cast<int>(point.x) - m_nResizeStart));
        return;
    }
    if (m_bSelecting && (nFlags & MK_LBUTTON)) {
        const CCellID cell = GetCellFromPt(point);
        // Moves within the focus cell are ignored, so the parent gets notices per cell and not per
        // mouse move.
        if (IsValid(cell) && !IsCellFixed(cell.row, cell.col) && !(cell == m_focus))
            ChangeFocus(cell, true, true);
    }
}

void CGridCtrl::OnLButtonUp(UINT, CPoint point)
{
    // Read before ReleaseCapture, which brings OnCaptureChanged and clears the flag.
    const bool wasSelecting = m_bSelecting;
    m_bSelecting = false;
    m_nResizingColumn = -1;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // NM_CLICK follows presses on scrolling cells, not on headings or borders. It names the cell
    // under the release point, which may be -1 outside the cells.
    if (wasSelecting) {
        const CCellID cell = GetCellFromPt(point);
        SendMessageToParent(cell.row, cell.col, static_cast<int>(NM_CLICK));
    }
}

// Also ends a drag when another window takes the capture and the button release never arrives
// here.
void CGridCtrl::OnCaptureChanged(CWnd*)
{
    m_bSelecting = false;
    m_nResizingColumn = -1;
}

void CGridCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    const CCellID cell = GetCellFromPt(point);
    // A double click on a heading's border fits the column to its texts.
    if (const int border = ColumnBorderAt(point); border >= 0) {
        AutoSizeColumn(border);
        return;
    }
    // Sent for headings and empty space too. The handler may destroy the grid, so the window is
    // checked before editing starts.
    SendMessageToParent(cell.row, cell.col, static_cast<int>(NM_DBLCLK));
    if (IsValid(cell) && !IsCellFixed(cell.row, cell.col) && GetSafeHwnd()) {
        ChangeFocus(cell, false, true);
        EditCell(cell.row, cell.col, VK_LBUTTON);
    }
}

void CGridCtrl::OnRButtonDown(UINT, CPoint point)
{
    const CCellID cell = GetCellFromPt(point);
    // A right click inside the selection keeps it, so what the parent does on NM_RCLICK can apply
    // to the whole range.
    if (IsValid(cell) && !IsCellFixed(cell.row, cell.col) && !m_selection.InRange(cell))
        ChangeFocus(cell, false, true);
    SendMessageToParent(cell.row, cell.col, static_cast<int>(NM_RCLICK));
}

BOOL CGridCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT) {
        CPoint point;
        ::GetCursorPos(&point);
        ScreenToClient(&point);
        // While a column is being dragged the pointer may leave the headings; the resize cursor
        // stays.
        if (ColumnBorderAt(point) >= 0 || m_nResizingColumn >= 0) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
            // TRUE stops further handling, which would put the class's arrow back.
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// ---------------------------------------------------------------------------
// Keys

UINT CGridCtrl::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

void CGridCtrl::OnKeyDown(UINT nChar, UINT, UINT)
{
    // GetKeyState returns a SHORT whose top bit means pressed, so a pressed key reads as negative.
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const int page = VisibleRowsFrom(FirstScrollRow());
    switch (nChar) {
    case VK_UP: MoveFocusBy(-1, 0, shift); return;
    case VK_DOWN: MoveFocusBy(1, 0, shift); return;
    case VK_LEFT: MoveFocusBy(0, -1, shift); return;
    case VK_RIGHT: MoveFocusBy(0, 1, shift); return;
    case VK_PRIOR: MoveFocusBy(-page, 0, shift); return;
    case VK_NEXT: MoveFocusBy(page, 0, shift); return;
    case VK_HOME:
        // Home goes to the first scrolling column, with Ctrl to the first scrolling row as well;
        // End mirrors it.
        if (IsValid(m_focus))
            ChangeFocus(CCellID(control ? m_nFixedRows : m_focus.row, m_nFixedCols), shift, true);
        return;
    case VK_END:
        if (IsValid(m_focus))
            ChangeFocus(CCellID(control ? GetRowCount() - 1 : m_focus.row, GetColumnCount() - 1), shift, true);
        return;
    case VK_F2:
        if (IsValid(m_focus))
            EditCell(m_focus.row, m_focus.col, VK_LBUTTON);
        return;
    case VK_DELETE:
        // Delete empties the selected editable cells.
        if (m_bEditable && m_selection.IsValid()) {
            // Goes through OnEndEditCell, so the parent can refuse cell by cell and emptied cells
            // are marked as modified.
            for (int row = m_selection.GetMinRow(); row <= m_selection.GetMaxRow(); ++row)
                for (int col = m_selection.GetMinCol(); col <= m_selection.GetMaxCol(); ++col)
                    if (IsCellEditable(row, col))
                        OnEndEditCell(row, col, CString());
        }
        return;
    case 'C':
        if (control && m_selection.IsValid()) {
            // Ctrl+C: the selection as lines of tab-separated texts.
            std::string text;
            for (int row = m_selection.GetMinRow(); row <= m_selection.GetMaxRow(); ++row) {
                for (int col = m_selection.GetMinCol(); col <= m_selection.GetMaxCol(); ++col) {
                    // A tab goes between cells and not after the last; each row, the last
                    // included, ends in a line break.
                    if (col > m_selection.GetMinCol())
                        text += '\t';
                    text += GetItemText(row, col).GetString();
                }
                text += "\r\n";
            }
            tidemark::window::SetClipboardText(text);
        }
        return;
    default: return;
    }
}

void CGridCtrl::OnChar(UINT nChar, UINT, UINT)
{
    // A typed character starts editing the focus cell with it.
    if (nChar < 0x20 && nChar != VK_BACK)
        return;
    // Ctrl combinations are commands such as copying and must not open the editor.
    if (::GetKeyState(VK_CONTROL) < 0)
        return;
    if (IsValid(m_focus))
        EditCell(m_focus.row, m_focus.col, nChar);
}

void CGridCtrl::OnSetFocus(CWnd*)
{
    // The first time the focus arrives, the first scrolling cell is chosen so that the keys have a
    // starting point. The parent is not told.
    if (!IsValid(m_focus) && GetRowCount() > m_nFixedRows && GetColumnCount() > m_nFixedCols) {
        m_focus = CCellID(m_nFixedRows, m_nFixedCols);
        m_selectionAnchor = m_focus;
        m_selection.Set(m_focus.row, m_focus.col, m_focus.row, m_focus.col);
    }
    Invalidate();
}

// The frame of the focus cell is drawn thinner without the focus.
void CGridCtrl::OnKillFocus(CWnd*) { Invalidate(); }
