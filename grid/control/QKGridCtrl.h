#pragma once
// CQKGridCtrl: the owner-drawn grid window under every report board, ranking
// report, detail table and small table of the program. Cells in rows and
// columns, fixed header rows at the top and fixed columns at the left, a
// focus cell and a selection, client-side sorting over cell texts, optional
// side-by-side panels, and a server-paged mode in which only one page of a
// long server-sorted list is held. Window messages reach virtual operations,
// so report grids change input and drawing by overriding them. A paint
// reaches the screen in one piece (the window's image is presented when the
// paint is over); cells changed outside a paint are drawn straight into the
// window. GUI thread only.

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "draw/base/ObjectAction.h"
#include "grid/control/GridCell.h"
#include "platform/base/Map.h"
#include "platform/window/Wnd.h"

class CArchive;
class CDC;
class CFont;
class CPen;
class CPrintInfo;
class ReportColumn;
class CStockInfo;

// Style and state bits of the grid's flag word.
enum : DWORD {
    GGF_NO_LINES = 0x1,
    GGF_HORZ_LINES = 0x2,
    GGF_VERT_LINES = 0x4,
    GGF_BOTH_LINES = 0x8,
    GGF_EDITABLE = 0x10,
    GGF_MODIFIED = 0x20,
    GGF_ROW_SELECT = 0x80,
    GGF_DRAW = 0x100,
    GGF_SELECTION = 0x200,
    GGF_HEADER_SORT = 0x400,
    GGF_WANT_TAB = 0x800,
    GGF_PANEL_NO_LINES = 0x4000,
    GGF_RAISED_FIXED = 0x8000,
    GGF_ROW_RESIZE = 0x10000,
    GGF_COLUMN_RESIZE = 0x20000,
    GGF_NOTIFY = 0x40000,
    GGF_EXPAND_COLUMNS = 0x80000,
    GGF_BIG_FONT = 0x100000,
};
inline constexpr DWORD kGridLineBits = GGF_NO_LINES | GGF_HORZ_LINES | GGF_VERT_LINES | GGF_BOTH_LINES | GGF_PANEL_NO_LINES;

// Mouse modes.
enum GridMouseMode : int {
    GMM_NOTHING = 0,
    GMM_SELECT_ALL = 1,
    GMM_SELECT_COLUMNS = 2,
    GMM_SELECT_ROWS = 3,
    GMM_SELECT_CELLS = 4,
    GMM_OVER_ROW_DIVIDE = 6,
    GMM_SIZING_ROW = 7,
    GMM_OVER_COL_DIVIDE = 8,
    GMM_SIZING_COLUMN = 9,
    GMM_PREPARE_EDIT = 10,
    GMM_DRAG_ROW = 13,
    GMM_MOVE_COLUMN = 14,
};

// The drawing mode word of the cell painters: low 16 bits the mode, high 16
// bits the x limit of mode 2.
enum : int {
    kDrawOrdinary = 0,
    kDrawLastInColumn = 1,
    kDrawPanelEdge = 2,
    kDrawDragImage = 3,
    kDrawNoText = 5,
};

// Timer ids of the grid's own window.
inline constexpr UINT_PTR kAutoScrollTimer = 513;
inline constexpr UINT_PTR kDeferredDeleteTimer = 4112;
// The page timer is the grid's own: ids are per window, so one fixed id serves.
inline constexpr UINT_PTR kPageTimer = 0x7A3E;

// Colours of a cell's flash after a live update.
struct CellFlash {
    COLORREF text = 0;
    COLORREF box = 0;
};

// One value of a client-side sort: a row record and its value.
struct SortValueItem {
    const CStockInfo* record = nullptr;
    double value = 0;
};

// Values of a sort computed on the client, kept for the next sort of the
// same column and list.
struct LocalSortCache {
    int key = -1;  // column id whose values are cached
    std::vector<const CStockInfo*>* list = nullptr;
    std::vector<SortValueItem> values;
    int start = 0;  // leading list entries (the header rows) taken off
    int count = 0;  // records sorted
    int lastDirection = -1;
    void Reset()
    {
        key = -1;
        values.clear();
        count = start = 0;
        lastDirection = -1;
    }
};

// The record sent with WM_NOTIFY to the owner.
struct GridNotify {
    NMHDR hdr;
    int32_t row;
    int32_t column;
};

// A stock dragged out of a grid onto its page view: the page's object
// action (code 1, the grid, the stock), wParam the grid's window.
inline constexpr UINT kGridDropMessage = kObjectActionMessage;
inline constexpr int32_t kGridDropCode = 1;
class CQKGridCtrl;
// Keys a grid hands to the pages: F1, F2, F9, F10 and F11 with the focus
// row's stock (the active page's two detail pages, its information page and
// its two user stock menus); F3 and F4 (the analysis page's index keys) and
// F6 (the quote board) with none. The page views install the road (the grid
// stands below them); true when a page took the key.
using GridStockKeyHandler = std::function<bool(UINT key, const CStockInfo* stock)>;
void SetGridStockKeyHandler(GridStockKeyHandler handler);
bool HandGridStockKey(UINT key, const CStockInfo* stock);

// The page frame's "返回" (back) command, sent by Esc when no sort ended.
inline constexpr UINT kGridBackCommand = 30219;


class CQKGridCtrl : public CWnd {
    DECLARE_DYNCREATE(CQKGridCtrl)
public:
    explicit CQKGridCtrl(int rows = 0, int columns = 0, int fixedRows = 0, int fixedColumns = 0);
    ~CQKGridCtrl() override;

    // Control id, or 0 when the window cannot be made.
    UINT Create(const RECT& rect, CWnd* parent, UINT id = 0, DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);

    // ---- Shape, cells and sorting ----
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_columns; }
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedColumns; }
    BOOL SetRowCount(int n);
    BOOL SetColumnCount(int n);
    BOOL SetFixedRowCount(int n);
    BOOL SetFixedColumnCount(int n);
    // Index of the new column; -1 for a position past the columns, -2 when
    // the table already shows the id.
    int InsertColumnByID(int columnId, int position = -1, BOOL redraw = TRUE);
    BOOL DeleteRow(int row);
    void DeleteColumn(int column, BOOL redraw = TRUE);
    BOOL DeleteAllItems(BOOL redraw = TRUE);
    BOOL DeleteNonFixedRows();
    virtual void ResetContent();
    // Row objects waiting for the deferred deletion (for callers that still
    // hold them for two seconds).
    int PendingDeletedRows() const { return static_cast<int>(m_deferredRows.size()); }

    GridRow* GetRow(int row);
    GridCell* GetCell(int row, int column) const;
    void* GetItemData(int row, int column) const;
    UINT GetItemState(int row, int column) const;
    BOOL SetItemState(int row, int column, UINT state);
    bool IsValid(int row, int column) const { return row >= 0 && row < m_rows && column >= 0 && column < m_columns; }
    bool IsCellEditable(int row, int column) const;
    bool IsCellFixed(int row, int column) const { return row < m_fixedRows || column < m_fixedColumns; }
    virtual CString GetItemText(int row, int column);
    virtual CString GetItemTipText(int row, int column);
    virtual void SetItemText(int row, int column, const CString& text);
    BOOL SetItemData(int row, int column, LPARAM data);
    // The format word of a cell: the descriptor's data or header format, else
    // the default 0x26.
    UINT GetCellFormat(int row, int column);
    virtual GridCell* CreateCell(int row, int column);
    virtual void EmptyCell(GridCell* cell, int row, int column);
    int FindRowOfCell(const GridCell* cell, int column) const;
    virtual GridCellID FindFirstNoValueRow(int column);

    int SortColumn(int column, bool ascending, bool keepFocus);
    virtual bool SortTextItems(int column, bool ascending, int low, int high = -1);
    virtual int CompareCellText(const char* a, const char* b);
    virtual bool IsSortableColumn(int column);
    virtual void OnHeaderClick(GridCellID cell, int direction);
    virtual void OnSorted() {}
    virtual bool OnEscape();
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending != 0; }
    void ScrollRowIntoPosition(int row, int offset);

    // ---- Header captions, inserted rows and copied columns ----
    // Captions that replace a column's own in the header, by column id.
    void SetCaptionOverride(int columnId, const CString& caption);
    BOOL RemoveCaptionOverride(int columnId);
    const CMapWordToString& GetCaptionOverrides() const { return m_captionOverrides; }
    // The overrides as the class library stores a word-to-string map: the
    // count, then each id and its text.
    void SerializeCaptionOverrides(CArchive& ar);
    // A header caption: the override of the descriptor's id, else its own.
    CString GetHeaderCaption(const ReportColumn& descriptor) const;
    // A row with the heading in column 0 at the position (-1 appends); its
    // index, or -1 for a position past the rows.
    int InsertRow(const CString& heading, int position = -1);
    // A copy of a column (width and cells) at the position (-1 appends); its
    // index, or -1 for a position past the columns or a missing source.
    int CopyColumn(int source, int position = -1, bool update = true);
    // After CopyColumn: the source's index (where it is now) and the copy's.
    virtual void UpdateColumnDescriptor(int source, int copy) {}

    // ---- Column descriptors (report tables fill these in) ----
    virtual ReportColumn* GetColumnDescriptor(int row, int column);
    virtual ReportColumn* GetColumnDescriptorByID(int columnId) { return nullptr; }
    virtual int FindColumnIndex(int columnId) { return -1; }
    virtual int OnColumnInserted(int columnId, int index) { return 0; }
    virtual int OnColumnDeleted(int index) { return 0; }
    virtual const CStockInfo* GetRowRecord(int row) { return nullptr; }
    virtual const CStockInfo* GetFocusRecord() { return nullptr; }
    virtual void OnDataChanged(int a, int b) {}
    virtual void SetPageRange(const PageRecord& page) {}
    virtual CString GetTitle() { return "报价表"; }
    virtual CString GetSubTitle() { return CString(); }
    virtual bool IsHeaderHidden() { return false; }
    // Whether the grid has scroll bars of its own. A direction with neither
    // its own bar nor a host's skinned bar has nothing to scroll: a bar set
    // up only to be hidden again changed the grid's size, and the size change
    // set it up again, without end.
    virtual bool HasVertScrollBar() { return true; }
    virtual bool HasHorzScrollBar() { return true; }
    // The title some grids draw in place of their hidden header; true when drawn.
    virtual bool DrawHeaderTitle(CDC* dc, const CRect& rect, CFont* font) { return false; }
    virtual int GetGridLineOptionID() { return 0; }
    // Stores this kind of grid's line style (the text) in the current colour
    // scheme; nothing for a grid without a line option.
    virtual void SaveOptionValue(const CString& text);
    virtual DWORD GetGridLineStyle();
    int ApplyStyleSettings(int apply);

    // ---- Geometry ----
    int GetRowHeight(int row) const;
    int GetColumnWidth(int column) const;
    BOOL SetRowHeight(int row, int height);
    BOOL SetRowHeights(int height, int first = -1, int end = -1);
    BOOL SetColumnWidth(int column, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    int GetVirtualHeight() const;
    int GetVirtualWidth() const;
    int GetDefaultRowHeight() const { return m_defaultRowHeight; }
    int GetDefaultColumnWidthField() const { return m_defaultColumnWidth; }
    int GetHeaderRowHeight() const { return m_headerRowHeight; }
    void GetGridClientRect(CRect* rect) const;
    virtual bool RecalcDataRect();
    GridCellID GetTopLeftNonFixedCell() const;
    virtual void GetVisibleNonFixedCellRange(GridCellRange* range, CRect* rect = nullptr);
    bool GetCellOrigin(int row, int column, CPoint* point);
    bool GetCellRect(int row, int column, CRect* rect);
    GridCellID GetCellFromPt(CPoint point, bool allowFixed = true);
    bool IsCellVisible(int row, int column);
    int GetTopRowIndex();
    int GetVisibleRowCount();
    void SetPanelCount(int panels);
    int GetPanelCount() const { return m_panelCount; }
    int RecountPanels(int records, int* rowsPerPanel);
    void ExpandColumnsToFit();
    bool AutoSizeColumn(int column, bool updateScrollBars = true);
    int GetCatalogueColumnWidth(int columnId);
    void AutoSizeColumnsFromCatalogue();
    // Pixel width of the column's catalogue width (used when a column is set).
    void ApplyColumnWidthAt(int column);
    void SetColumnWidthChars(int column, int pixels);
    virtual CFont* GetFont(int kind);
    virtual CFont* GetCellFont(int row, int column);
    virtual CFont* GetCustomFont() { return nullptr; }
    virtual int GetFixedRowDefaultHeight(int row) { return m_headerRowHeight; }
    virtual int GetDefaultColumnWidth(int column) { return m_defaultColumnWidth; }
    // Whether the user may drag the column's width.
    virtual bool CanAdjustColumn(int column) { return true; }
    virtual int GetDefaultRowHeight(int row) { return m_defaultRowHeight; }
    void OnGridResized(bool request);
    void ToggleBigFont();
    // Sorts a report's row records (header entries first, as null entries)
    // by name (10047), code (10058) or a finance column; the values of a
    // finance sort, or null when nothing could be sorted. The same column,
    // length and direction as last time leave the list as it is.
    const std::vector<SortValueItem>* SortRecordList(std::vector<const CStockInfo*>* list, int columnId,
                                                     int ascending);
    bool BuildLocalSortCache();
    double GetLocalSortValue(int index, const CStockInfo* record) const;
    LocalSortCache& GetLocalSortCache() { return m_sortCache; }

    // ---- Painting ----
    virtual void OnDraw(CDC* dc);
    virtual void DrawGrid(CDC* dc, int xOffset, int panel);
    virtual int DrawCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                         ReportColumn* descriptor = nullptr, CFont* font = nullptr, CFont* valueFont = nullptr);
    virtual int DrawDataCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                             ReportColumn* descriptor = nullptr, CFont* font = nullptr, CFont* valueFont = nullptr);
    // Value bars of columns whose catalogue style asks for them (0x2000000
    // horizontal, 0x4000000 vertical, 0x8000000 with the value over it).
    virtual int DrawBarCell(CDC* dc, int row, int column, CRect rect, ReportColumn* descriptor, float upper,
                            float lower);
    virtual bool DrawCellText(CDC* dc, int row, int column, const CRect& rect, const CString& text,
                              ReportColumn* descriptor);
    virtual bool DrawBandHeader(CDC* dc, int row, int column, const CRect& rect, ReportColumn* descriptor);
    bool RedrawCell(int row, int column, CDC* dc = nullptr);
    bool RedrawRow(int row);
    virtual void RedrawVisibleCells();
    void InvalidateGrid();
    bool InvalidateCellRect(GridCellID cell);
    void ModifyGridFlags(DWORD bits, bool redraw);
    DWORD GetGridFlags() const { return m_flags; }
    void SetGridFlags(DWORD flags) { m_flags = flags; }
    virtual void SetCellMark(int row, int column, bool clear);
    // Live updates: the cell is drawn with a box of the flash colours until
    // ClearCellFlashes.
    void SetCellFlash(int row, int column, CellFlash flash);
    void ClearCellFlashes();
    // A cell written without a flash no longer flashes its old value's colour.
    void ClearCellFlash(int row, int column);
    const CellFlash* GetCellFlash(int row, int column) const;

    // ---- Scrolling and pages ----
    // Scroll bars of the host window standing in for the grid's own (the
    // report host's skinned bars): positions, ranges and pages live in them,
    // and the grid's own bars stay hidden. Null: the grid's own bars.
    void SetSkinScrollBars(CScrollBar* horizontal, CScrollBar* vertical);
    CScrollBar* GetSkinBar(int bar) const { return bar == SB_HORZ ? m_skinBars[0] : bar == SB_VERT ? m_skinBars[1] : nullptr; }
    int GetScrollPos32(int bar, bool track = false);
    bool SetScrollPos32(int bar, int position, bool redraw = true);
    virtual void UpdateScrollBars();
    void UpdatePageScrollBars();
    bool ComputePages(int totalRecords, int focusRecord, DWORD flags);
    void SetPageCount(int n);
    int GetPageCount() const { return m_pageCount; }
    int GetCurrentPageIndex() const { return m_currentPage; }
    const PageRecord* GetCurrentPage() const;
    void FindPageOfRecord(int record);
    void GoToPageOfRecord(int record, bool scroll);
    void ShowCurrentPage(int noRecompute);
    int GetFocusRecordIndex() const;
    virtual void OnPageKey(UINT key);
    void ScrollToRow(int row, int column, int leftSteps, int rightSteps);
    // Up on the first row or Down on the last row of a page of a server-paged
    // list moves the pages by one record instead of a whole page; true when
    // the list slid (and its data was asked for).
    bool SlidePages(bool forward);
    void SetServerPaged(bool paged) { m_serverPaged = paged ? 1 : 0; }
    bool IsServerPaged() const { return m_serverPaged != 0; }
    int GetRowsPerPanel() const { return m_rowsPerPanel; }

    // ---- Focus, selection and input ----
    GridCellID GetFocusCell() const { return m_focusCell; }
    void SetFocusCell(int row, int column);
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRedraw = false);
    void ResetSelectedRange();
    GridCellRange GetSelectedCellRange() const;
    size_t GetSelectedCount() const { return m_selectedCells.size(); }
    void SelectAllCells();
    virtual void SetRowsSelected(int firstRow, int lastRow, bool select);
    virtual void OnEditCell(int row, int column, UINT character) {}
    // The editor over a cell (child id 8); it tells the grid when editing
    // ends and deletes itself.
    virtual CWnd* CreateInPlaceEditor(const CRect& rect, DWORD style, int row, int column, const CString& text,
                                      UINT startKey);
    // WM_NOTIFY with the grid's record (row, column) to the owner or parent,
    // only with GGF_NOTIFY; the message's result.
    LRESULT SendNotifyToParent(int row, int column, int code);
    virtual void OnEditCopy();
    // Cut and paste work only on an editable grid: cut copies the selection
    // and clears it; paste puts the clipboard's text at the focus cell (the
    // top-left non-fixed cell without one).
    virtual void OnEditCut();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    // Whether the edit commands can act now: copy with a selection (or a
    // focus row, which copy takes alone), cut when the grid is editable as
    // well, paste on an editable focus cell with text on the clipboard,
    // select all when the grid selects.
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;
    bool CanSelectAll() const { return (m_flags & GGF_SELECTION) != 0; }
    virtual void ClearSelectedCells();
    virtual bool CanSwitchTabGroup() { return true; }
    virtual CString GetTabGroupName() { return CString(); }
    virtual void SetTabGroupName(const CString& name) {}
    int GetMouseMode() const { return m_mouseMode; }
    // The modal drag of a pressed header cell (mouse mode 14): a floating
    // copy of the cell follows the mouse; releasing it sideways over another
    // column moves the column there. True when a column moved.
    virtual bool RunDragLoop(UINT flags, CPoint point);
    // The column before which a drag at the point would drop, -1 for none;
    // draws the drop marker (a bar before that column, or a frame round the
    // first cell of the row a dragged row would go to).
    int TrackDragFeedback(CPoint point, int movedColumn);
    const CRect& GetDropMarker() const { return m_dropMarker; }
    // A sort column is set and its order is the server's, not the local
    // sort cache's.
    bool IsSortActive();
    // Row drags: a moved row's record (a hook: 0, nothing moved), whether the
    // grid may drop a stock into its page view, and that view.
    virtual int MoveRecordRow(int from, int to, int flag) { return 0; }
    virtual bool CanDropToView() { return false; }
    virtual CWnd* GetOwnerPageView() { return nullptr; }
    // Moves a data column with its cells and width to before column "to";
    // 1 when moved.
    virtual int MoveColumn(int from, int to, bool redraw);
    virtual void OnColumnMoved() {}

    // ---- Text, files and printing ----
    // Tab-separated list, or with mode 2 a picture; 1 saved, 0 the file could
    // not be opened, -1 the picture could not be saved.
    virtual int SaveGridList(const char* path, int mode);
    // A picture of the grid as a 32-bit bitmap file.
    virtual BOOL SaveAsBitmap(const char* path, CWnd* window);
    // Comma-separated export, asking before an existing file is replaced;
    // 1 saved, 0 not saved.
    int ExportGridText(const char* path);
    // Tab- and comma-separated text pasted from the cell on; 1 pasted.
    int PasteText(int row, int column, const CString& text);
    virtual int PasteFromData(int row, int column);
    // The print job: printer dialog, pages, title, headings and footer.
    void Print();
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info) {}
    virtual void PrintColumnHeadings(CDC* dc, CPrintInfo* info);
    virtual void PrintHeader(CDC* dc, CPrintInfo* info);
    virtual void PrintFooter(CDC* dc, CPrintInfo* info);

    // ---- Message handlers the report grids override ----
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point) {}
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnChar(UINT character, UINT repeat, UINT flags);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnDestroy();

    // Whether the grid object deletes itself after its window is destroyed.
    BYTE m_deleteOnDestroy = 1;

protected:
    void PostNcDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The editor's end: the text goes into the cell, the owner is told, and a
    // navigation key moves on and edits the next cell.
    void OnEndInPlaceEdit(int row, int column, const CString& text, UINT key);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc) { return TRUE; }
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnUpdateEditCopy(CCmdUI* ui);
    afx_msg void OnUpdateEditCut(CCmdUI* ui);
    afx_msg void OnUpdateEditPaste(CCmdUI* ui);
    afx_msg void OnUpdateEditSelectAll(CCmdUI* ui);
    // A popup the grid owns shows its edit items enabled as they can act.
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
    afx_msg void OnEditCutCommand() { OnEditCut(); }
    afx_msg void OnEditPasteCommand() { OnEditPaste(); }
    DECLARE_MESSAGE_MAP()

    // Vertical scroll handling; fromBar: the message came from a scroll-bar
    // control, so the focus row follows the view.
    void HandleVScroll(UINT code, UINT position, bool fromBar);
    BOOL SetBarInfo(int bar, SCROLLINFO* info, BOOL redraw);
    BOOL GetBarInfo(int bar, SCROLLINFO* info, UINT mask);
    void HandleHScroll(UINT code, UINT position, bool fromBar);
    void DeleteDeferredRows();
    void ShowDropMarker(const CRect& rect, bool frame);
    void EraseDropMarker();
    // The record a press on the row may drag, null when rows cannot be dragged.
    const CStockInfo* RowDragRecord(const GridCellID& pressed);
    bool EndRowDrag(int row, const CStockInfo* record, CPoint last);
    // Row resizing by a divider in the fixed columns; the new height is kept
    // in the profile for the next start.
    void HoverColumnDivider(CPoint point);
    void HoverRowDivider(CPoint point);
    void FinishRowResize(CPoint point);
    // The auto-scroll timer while the button is held on the focus cell: the
    // view follows the mouse out of the grid.
    bool IsRowInsideView(int row);
    void OnAutoScroll();
    void StopAutoScroll();
    void QuickSortRows(int column, bool ascending, int low, int high, int base, std::vector<double>& keys);
    int CompareRows(int column, int a, int b, int base, const std::vector<double>& keys);
    int ComparePivot(int column, int row, const CString& pivotText, double pivotKey, int base,
                     const std::vector<double>& keys);
    const CString& CellTextRef(int row, int column) const;
    void SelectCell(int row, int column, bool select);
    bool CellTextSelected(int row, int column) const;
    void DrawLines(CDC* dc, const CRect& rect, bool horizontal, bool vertical);
    // Style 0x8000: a light line along top and left, a dark one along right
    // and bottom.
    void DrawRaisedEdges(CDC* dc, int row, const CRect& rect);
    int ResolveSelection(UINT flags, GridCellID cell);
    CString CellTextForExchange(int row, int column) { return GetItemText(row, column); }

    DWORD m_flags = 0x27FC1;
    int m_rows = 0;
    int m_fixedRows = 0;
    int m_columns = 0;
    int m_fixedColumns = 0;
    std::vector<UINT> m_rowHeights;
    std::vector<UINT> m_columnWidths;
    int m_headerRowHeight = 27;
    int m_defaultColumnWidth = 49;
    int m_defaultRowHeight = 20;
    int m_vScrollMax = 0;
    int m_hScrollMax = 0;
    std::vector<std::unique_ptr<GridRow>> m_rowObjects;
    std::vector<std::unique_ptr<GridRow>> m_deferredRows;
    int m_mouseMode = GMM_NOTHING;
    CPoint m_buttonDownPoint;
    CPoint m_lastMousePoint;
    GridCellID m_buttonDownCell;
    GridCellID m_selectionStart;
    GridCellID m_focusCell;
    UINT_PTR m_autoScrollTimer = 0;
    UINT_PTR m_deferredTimer = 0;
    int m_resizeCaptureRange = 3;
    int m_rowsPerWheelNotch = 1;
    // Key: column in the high 16 bits, row in the low 16 bits.
    std::map<DWORD, GridCellID> m_selectedCells;
    std::map<DWORD, GridCellID> m_previousSelection;
    BYTE m_sortAscending = 0;
    int16_t m_sortColumn = -1;
    int16_t m_clickedColumn = -1;
    DWORD m_sortCompareFlags = 0;
    int16_t m_panelCount = 1;
    int m_serverPaged = 0;
    std::vector<PageRecord> m_pages;
    int m_rowsPerPanel = 0;
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_pendingFocusRecord = -1;
    CRect m_dataRect;
    int m_totalRecords = 0;
    UINT_PTR m_pageTimer = 0;
    // Resizing: the divider's column or row and where the drag began.
    int m_sizingIndex = -1;
    // Keyed by the cell object, so a flash moves with its row when rows sort.
    std::map<const GridCell*, CellFlash> m_flashes;
    LocalSortCache m_sortCache;
    CMapWordToString m_captionOverrides;
    CRect m_dropMarker;
    CScrollBar* m_skinBars[2] = {};
    bool m_dropMarkerFrame = false;
    void ForgetFlashes(const GridRow& row);
};

// The process-wide self-block code set: codes of the user's self-selected
// block, drawn in the header-text colour in fixed columns.
void RefreshSelfBlockCodeSet(const char* blockName = nullptr);
bool IsSelfBlockCode(const char* code);

// Reset of the process-wide big-font setting (read once from the profile).
int GetGridBigFontSetting();
void SetGridBigFontSetting(int value);
