#pragma once
// CGridCtrl: the grid control kit the formula library builds its parameter
// grid on. A rectangle of cells in rows and columns, the first rows and
// columns fixed (headings that do not scroll); each cell has a text, a
// DT_ format, an item value, a state and colours. Rows have heights and
// columns widths (AutoSize fits them to their texts). The user moves a
// focus cell, selects a range of cells and edits a cell in place: a double
// click, a typed character or F2 opens an edit over the cell; leaving it
// stores the text. Rows sort by the texts or values of a column.
//
// Editing in place: the grid makes the editor with CreateInPlaceEditor (a
// CGridInPlaceEdit, which a subclass may replace by an edit of its own).
// The editor ends itself when it loses the focus and tells its owner, the
// grid, with WM_NOTIFY GVN_ENDLABELEDIT and a GV_DISPINFO (the row, the
// column, the text, and in lParam the key that ended the edit: Tab 9,
// Enter 13, Escape 27, the paging and arrow keys, 0 for a lost focus). The
// grid asks its parent (GVN_ENDLABELEDIT with an NM_GRIDVIEW; a negative
// answer rejects the text), stores the text and moves the focus cell by
// the key.
//
// Notices to the parent (WM_NOTIFY with an NM_GRIDVIEW, sent to the owner
// when one is set): GVN_SELCHANGING, GVN_SELCHANGED, GVN_BEGINLABELEDIT (a
// negative answer keeps the cell from being edited), GVN_ENDLABELEDIT,
// NM_CLICK, NM_DBLCLK, NM_RCLICK.

#include <algorithm>
#include <vector>

#include "platform/base/CString.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/Edit.h"
#include "platform/window/Wnd.h"

class CDC;
class CImageList;

// The notices, the list view's codes as the kit has them.
#define GVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define GVN_ENDLABELEDIT LVN_ENDLABELEDITA
#define GVN_SELCHANGING LVN_ITEMCHANGING
#define GVN_SELCHANGED LVN_ITEMCHANGED

// GV_ITEM fields in use.
#define GVIF_TEXT LVIF_TEXT
#define GVIF_IMAGE LVIF_IMAGE
#define GVIF_PARAM LVIF_PARAM
#define GVIF_STATE LVIF_STATE
#define GVIF_BKCLR 0x0020u
#define GVIF_FGCLR 0x0040u
#define GVIF_FORMAT 0x0080u

// Cell states.
#define GVIS_FOCUSED 0x0001u
#define GVIS_SELECTED 0x0002u
#define GVIS_DROPHILITED 0x0008u
#define GVIS_READONLY 0x0010u
#define GVIS_FIXED 0x0020u
#define GVIS_MODIFIED 0x0040u

// Grid lines.
#define GVL_NONE 0
#define GVL_HORZ 1
#define GVL_VERT 2
#define GVL_BOTH 3

// The control id of the editor the grid places over a cell.
#define IDC_INPLACE_CONTROL 8

// Colours left to the grid.
#define CLR_GRID_DEFAULT CLR_DEFAULT

struct GV_ITEM {
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT nState = 0;
    UINT nFormat = 0;  // DT_ flags
    CString strText;
    int iImage = -1;
    COLORREF crBkClr = CLR_DEFAULT;
    COLORREF crFgClr = CLR_DEFAULT;
    LPARAM lParam = 0;
};

struct GV_DISPINFO {
    NMHDR hdr;
    GV_ITEM item;
};

struct NM_GRIDVIEW {
    NMHDR hdr;
    int iRow;
    int iColumn;
};

class CCellID {
public:
    int row = -1;
    int col = -1;
    CCellID() = default;
    CCellID(int nRow, int nCol) : row(nRow), col(nCol) {}
    BOOL IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID&) const = default;
};

class CCellRange {
public:
    CCellRange() = default;
    CCellRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol) { Set(nMinRow, nMinCol, nMaxRow, nMaxCol); }

    void Set(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1)
    {
        m_nMinRow = nMinRow;
        m_nMinCol = nMinCol;
        m_nMaxRow = nMaxRow;
        m_nMaxCol = nMaxCol;
    }
    BOOL IsValid() const { return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMinRow <= m_nMaxRow && m_nMinCol <= m_nMaxCol; }
    BOOL InRange(int row, int col) const
    {
        return IsValid() && row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
    }
    BOOL InRange(const CCellID& cell) const { return InRange(cell.row, cell.col); }
    int Count() const { return IsValid() ? (m_nMaxRow - m_nMinRow + 1) * (m_nMaxCol - m_nMinCol + 1) : 0; }
    CCellID GetTopLeft() const { return CCellID(m_nMinRow, m_nMinCol); }
    int GetMinRow() const { return m_nMinRow; }
    int GetMinCol() const { return m_nMinCol; }
    int GetMaxRow() const { return m_nMaxRow; }
    int GetMaxCol() const { return m_nMaxCol; }
    int GetRowSpan() const { return m_nMaxRow - m_nMinRow + 1; }
    int GetColSpan() const { return m_nMaxCol - m_nMinCol + 1; }
    bool operator==(const CCellRange&) const = default;

private:
    int m_nMinRow = -1;
    int m_nMinCol = -1;
    int m_nMaxRow = -1;
    int m_nMaxCol = -1;
};

// The editor the grid places over a cell: an edit that opens with the
// cell's text, grows to the right while the user types (never past the
// grid's client area), ends on Tab, Enter or Escape (Escape puts the old
// text back), on the paging and arrow keys when it was not opened with the
// mouse or Ctrl is held, and on losing the focus; it then tells its owner
// (GVN_ENDLABELEDIT) once and closes and deletes itself.
class CGridInPlaceEdit : public CEdit {
public:
    // nFirstChar: VK_LBUTTON (opened by the mouse) and Enter put the caret at
    // the end; Backspace deletes the last character; a key from Space to
    // Down selects the text; any other character replaces it.
    CGridInPlaceEdit(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                     const CString& sInitText, UINT nFirstChar);
    ~CGridInPlaceEdit() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void EndEdit();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    int m_nRow;
    int m_nColumn;
    CString m_sInitText;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows;
    bool m_ended = false;
    CRect m_rect;
};

class CGridCtrl : public CWnd {
    DECLARE_DYNCREATE(CGridCtrl)
public:
    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    ~CGridCtrl() override;

    virtual BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    // --- Shape. The counts fail (FALSE, the grid as it was) for a negative
    // count or when the cells cannot be had.
    int GetRowCount() const { return static_cast<int>(m_rowHeights.size()); }
    int GetColumnCount() const { return static_cast<int>(m_colWidths.size()); }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    BOOL SetRowCount(int nRows = 10);
    BOOL SetColumnCount(int nCols = 10);
    BOOL SetFixedRowCount(int nFixedRows = 1);
    BOOL SetFixedColumnCount(int nFixedCols = 1);
    // A row with the heading in column 0, before nRow (-1: at the end); its index.
    int InsertRow(LPCSTR strHeading, int nRow = -1);
    int InsertColumn(LPCSTR strHeading, UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE, int nColumn = -1);
    BOOL DeleteRow(int nRow);
    BOOL DeleteColumn(int nColumn);
    BOOL DeleteNonFixedRows();
    BOOL DeleteAllItems();

    // --- Cells.
    BOOL IsValid(int nRow, int nCol) const;
    BOOL IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    BOOL SetItem(const GV_ITEM* pItem);
    BOOL GetItem(GV_ITEM* pItem) const;
    BOOL SetItemText(int nRow, int nCol, LPCSTR str);
    CString GetItemText(int nRow, int nCol) const;
    BOOL SetItemData(int nRow, int nCol, LPARAM lParam);
    LPARAM GetItemData(int nRow, int nCol) const;
    BOOL SetItemImage(int nRow, int nCol, int iImage);
    int GetItemImage(int nRow, int nCol) const;
    // GVIS_ bits; GVIS_SELECTED and GVIS_FOCUSED follow the selection and
    // the focus cell (setting them selects and focuses the cell).
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    UINT GetItemFormat(int nRow, int nCol) const;
    BOOL SetItemBkColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    BOOL SetItemFgColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemBkColour(int nRow, int nCol) const;
    COLORREF GetItemFgColour(int nRow, int nCol) const;
    BOOL IsCellFixed(int nRow, int nCol) const { return nRow < m_nFixedRows || nCol < m_nFixedCols; }
    BOOL IsCellEditable(int nRow, int nCol) const;

    // --- Sizes.
    int GetRowHeight(int nRow) const;
    BOOL SetRowHeight(int nRow, int height);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long GetVirtualWidth() const;
    long GetVirtualHeight() const;
    int GetDefCellHeight() const { return m_nDefCellHeight; }
    int GetDefCellWidth() const { return m_nDefCellWidth; }
    void SetDefCellHeight(int height) { m_nDefCellHeight = height; }
    void SetDefCellWidth(int width) { m_nDefCellWidth = width; }
    // Every column as wide and every row as high as its widest and highest text.
    void AutoSize();
    BOOL AutoSizeColumn(int nCol);
    BOOL AutoSizeRow(int nRow);
    void AutoSizeColumns();
    void AutoSizeRows();
    // The extent of a cell's text with its format and margins.
    CSize GetCellExtent(int nRow, int nCol, CDC* pDC = nullptr) const;

    // --- Where cells are.
    BOOL GetCellRect(int nRow, int nCol, LPRECT pRect) const;
    BOOL GetCellRect(const CCellID& cell, LPRECT pRect) const { return GetCellRect(cell.row, cell.col, pRect); }
    // The cell under a client point (row or column -1 outside the cells).
    CCellID GetCellFromPt(CPoint point) const;
    BOOL IsCellVisible(int nRow, int nCol) const;
    void EnsureVisible(int nRow, int nCol);
    CCellID GetTopleftNonFixedCell() const { return CCellID(m_nTopRow, m_nLeftCol); }

    // --- Focus and selection.
    CCellID GetFocusCell() const { return m_focus; }
    CCellID SetFocusCell(int nRow, int nCol);
    CCellID SetFocusCell(CCellID cell) { return SetFocusCell(cell.row, cell.col); }
    CCellRange GetSelectedCellRange() const { return m_selection; }
    void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint = FALSE);
    void SetSelectedRange(const CCellRange& range, BOOL bForceRepaint = FALSE);
    BOOL IsCellSelected(int nRow, int nCol) const { return m_selection.InRange(nRow, nCol); }
    int GetSelectedCount() const { return m_selection.Count(); }
    void ResetSelectedRange();
    void SetListMode(BOOL bEnableListMode = TRUE) { m_bListMode = bEnableListMode; }
    BOOL GetListMode() const { return m_bListMode; }

    // --- Editing.
    void EnableEditing(BOOL bEnable = TRUE) { m_bEditable = bEnable; }
    void SetEditable(BOOL bEditable = TRUE) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }
    BOOL IsEditing() const { return m_pEditor != nullptr; }
    // Opens the editor over the cell (the key that opened it, or VK_LBUTTON).
    void EditCell(int nRow, int nCol, UINT nChar = VK_LBUTTON);
    // Ends an edit in progress, keeping the text typed.
    void EndEditing();

    // --- Sorting (the non-fixed rows move with their cells and heights).
    BOOL SortTextItems(int nCol, BOOL bAscending);
    // The comparison gets the column's item values and lParamSort.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM lParamSort = 0);
    // Clicking a heading of the fixed row sorts by its column.
    void SetHeaderSort(BOOL bSortOnClick = TRUE) { m_bSortOnClick = bSortOnClick; }
    BOOL GetHeaderSort() const { return m_bSortOnClick; }
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL GetSortAscending() const { return m_bAscending; }

    // --- Look.
    void SetGridLines(int nWhichLines = GVL_BOTH) { m_nGridLines = nWhichLines; Refresh(); }
    int GetGridLines() const { return m_nGridLines; }
    void SetGridColor(COLORREF clr) { m_crGridColour = clr; }
    COLORREF GetGridColor() const { return m_crGridColour; }
    void SetBkColor(COLORREF clr) { m_crBkColour = clr; }
    COLORREF GetBkColor() const { return m_crBkColour; }
    void SetFixedBkColor(COLORREF clr) { m_crFixedBkColour = clr; }
    COLORREF GetFixedBkColor() const { return m_crFixedBkColour; }
    void SetTextColor(COLORREF clr) { m_crTextColour = clr; }
    COLORREF GetTextColor() const { return m_crTextColour; }
    void SetTextBkColor(COLORREF clr) { m_crTextBkColour = clr; }
    COLORREF GetTextBkColor() const { return m_crTextBkColour; }
    void SetImageList(CImageList* pList) { m_pImageList = pList; }
    CImageList* GetImageList() const { return m_pImageList; }
    // The grid's font (the parent's at creation, else the default GUI font).
    HFONT GetFontHandle() const;
    void Refresh();
    BOOL RedrawCell(int nRow, int nCol);
    BOOL RedrawRow(int nRow);

    // The notice to the parent (or owner); its answer.
    LRESULT SendMessageToParent(int nRow, int nCol, int nMessage) const;

protected:
    // The cell painters (fixed cells have their own look).
    virtual BOOL DrawCell(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBk = FALSE);
    virtual BOOL DrawFixedCell(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBk = FALSE);
    virtual void OnDraw(CDC* pDC);
    // Editing: asks the parent, makes the editor; takes the edited text.
    virtual void OnEditCell(int nRow, int nCol, UINT nChar);
    virtual void OnEndEditCell(int nRow, int nCol, const CString& str);
    // Makes the editor over the cell; it owns and deletes itself.
    virtual CWnd* CreateInPlaceEditor(const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol,
                                      const CString& strText, UINT nFirstChar);

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg LRESULT OnSetFontMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetFontMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Cell {
        CString text;
        LPARAM data = 0;
        UINT state = 0;
        UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
        int image = -1;
        COLORREF bk = CLR_DEFAULT;
        COLORREF fg = CLR_DEFAULT;
    };

    std::vector<std::vector<Cell>> m_cells;  // [row][column]
    std::vector<int> m_rowHeights;
    std::vector<int> m_colWidths;
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    int m_nTopRow = 0;   // first non-fixed row shown
    int m_nLeftCol = 0;  // first non-fixed column shown
    int m_nDefCellHeight = 0;
    int m_nDefCellWidth = 0;
    int m_nMargin = 3;
    CCellID m_focus;
    CCellRange m_selection;
    CCellID m_selectionAnchor;
    BOOL m_bEditable = TRUE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSortOnClick = FALSE;
    int m_nSortColumn = -1;
    BOOL m_bAscending = TRUE;
    int m_nGridLines = GVL_BOTH;
    COLORREF m_crGridColour = RGB(192, 192, 192);
    COLORREF m_crBkColour = CLR_DEFAULT;
    COLORREF m_crFixedBkColour = CLR_DEFAULT;
    COLORREF m_crTextColour = CLR_DEFAULT;
    COLORREF m_crTextBkColour = CLR_DEFAULT;
    CImageList* m_pImageList = nullptr;
    HFONT m_hFont = nullptr;
    CWnd* m_pEditor = nullptr;
    CCellID m_editing;
    // Mouse.
    bool m_bSelecting = false;
    int m_nResizingColumn = -1;
    int m_nResizeStart = 0;

    // --- Helpers.
    bool ResizeCells(int rows, int cols);
    int FirstScrollRow() const { return std::max(m_nTopRow, m_nFixedRows); }
    int FirstScrollCol() const { return std::max(m_nLeftCol, m_nFixedCols); }
    int RowTop(int nRow) const;
    int ColumnLeft(int nCol) const;
    int VisibleRowsFrom(int first) const;
    int VisibleColumnsFrom(int first) const;
    void UpdateScrollBars();
    void ClampScroll();
    void ChangeFocus(CCellID cell, bool extend, bool byUser);
    void MoveFocusBy(int dRow, int dCol, bool extend);
    int ColumnBorderAt(CPoint point) const;
    void SortRows(const std::vector<int>& order);
    COLORREF Colour(COLORREF chosen, int sysColour) const;
    void Relayout();
    template <class T>
    BOOL SetCellField(int nRow, int nCol, T Cell::*field, T value);
    template <class T>
    T CellField(int nRow, int nCol, T Cell::*field, T otherwise) const;
    template <class Compare>
    BOOL SortByColumn(int nCol, BOOL bAscending, Compare compare);
};
