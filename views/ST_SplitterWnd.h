#pragma once
// ST_SplitterWnd: the splitter of a split page. It gives one cell the whole
// area by parking the other row or column (hidden, with the id one past the
// grid so the layout skips it) and brings it back with the sizes it had,
// keeps the split ratio, and passes the data message on to its cells.

#include <array>
#include <map>
#include <set>

#include "pages/QKSplitterWnd.h"

class ST_SplitterWnd : public CQKSplitterWnd {
    DECLARE_DYNCREATE(ST_SplitterWnd)
public:
    explicit ST_SplitterWnd(int owner = 0, BOOL sideBySide = FALSE);

    // The pane, or NULL outside the current grid.
    CWnd* GetPaneChecked(int row, int col);
    // Whether the row (column when side by side) is the parked one; -1 asks
    // whether nothing is parked.
    BOOL IsCollapsedCell(int index) const;
    void SaveSizes();
    void CollapseColumn(int index);
    void CollapseRow(int index);
    void RestoreColumn();
    void RestoreRow();
    void ToggleCell(int index);
    // Gives the cell `keep` the whole area, or restores the parked cell.
    void ToggleMaximize(CWnd* keep) override;
    BOOL HasParkedPane() const override { return m_nCollapsedColumn >= 0 || m_nCollapsedRow >= 0; }
    // The cell (row, or column side by side) that has the whole area while
    // the other is parked; -1 while both show.
    int IsCurrentCell() const override;
    // The ratio of the first cell along the split direction (mode 5 only).
    void UpdateRatio(RECT rect);
    // Places the cells: in split mode 5, without keepRatio, first gives the
    // two cells their sizes from the ratio. 0 while a cell is parked.
    int RecalcRatioLayout(BOOL keepRatio);
    // A dragged bar: below a cell's minimum the cell keeps its minimum (it
    // goes only with the dynamic-split style); with both minimums 0 the two
    // cells together fill the splitter.
    void TrackRowSize(int y, int row) override;
    void TrackColumnSize(int x, int col) override;
    // A bar let go keeps the ratio it leaves.
    void StopTracking(BOOL accept) override;
    // A locked cell keeps its width (height) when a bar beside it is dragged.
    void NotifyCellLock(CWnd* cell, int lock, BOOL width) override;
    BOOL IsCellLocked(CWnd* cell, BOOL width) const;
    // The least width (flag 0x2000, on a splitter side by side) or height
    // (0x4000, one above the other) of the pane's column or row: a positive
    // `*size`, else the column's current size, which `*size` then grows by
    // (the two cells' least sizes); without the flag the least size is 0.
    // The request goes on up through the cell that holds this splitter.
    // FALSE when the pane is not one of this splitter's.
    BOOL OnPaneSizeRequest(CWnd* pane, int* size, UINT flags, BOOL column) override;
    void SetSideBySide(BOOL sideBySide) { m_bSideBySide = sideBySide ? 1 : 0; }
    int GetCollapsedColumn() const { return m_nCollapsedColumn; }
    int GetCollapsedRow() const { return m_nCollapsedRow; }

protected:
    // The cells are columns. A splitter made by class is not told its
    // direction: two columns, or one parked, make it side by side.
    bool SideBySide() const { return m_bSideBySide || m_nCols > 1 || m_nCollapsedColumn >= 0; }
    // The drag of one bar; `info` the rows or columns, `inside` their length.
    void TrackSize(CRowColInfo* info, int count, int position, int index, int inside, int gap, bool columns);
    // The largest least size the panes of a column (row) asked for.
    int AskedLeastSize(int line, bool columns) const;
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    ST_SplitterWnd* m_pChildA = nullptr;
    ST_SplitterWnd* m_pChildB = nullptr;
    int m_nCollapsedColumn = -1;
    int m_nCollapsedRow = -1;
    CRect m_savedClientRect;
    // Ideal sizes of the first and second row or column, then their minimums.
    std::array<int, 4> m_savedSizes{-1, -1, 10, 10};
    BYTE m_bSideBySide = 0;
    int m_nOwner = 0;
    // The cells whose width, or height, is locked.
    std::set<HWND> m_widthLocked;
    std::set<HWND> m_heightLocked;
    // The least width, or height, a pane asked for.
    std::map<HWND, int> m_leastWidth;
    std::map<HWND, int> m_leastHeight;
};
