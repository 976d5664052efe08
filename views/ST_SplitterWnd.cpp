/*
 * Lays out the cells of a split page, where one of two rows or columns can be parked and brought
 * back. Parking renumbers the panes' control ids and shrinks the row or column count, so the
 * layout sees a smaller grid; restoring runs the same steps backwards with the sizes saved
 * beforehand. The saved client rectangle doubles as a flag: while it is not empty, the ratio
 * layout leaves the sizes alone. Panes also register locks and least sizes by window handle, and a
 * bar drag consults both before it moves anything. When a drag is accepted, the new split ratio is
 * taken from the resulting sizes.
 */
#include "views/ST_SplitterWnd.h"

#include <algorithm>
#include <map>
#include <vector>

#include "pages/QKSplitViewBase.h"

namespace {

// Registering the same string yields the same message number everywhere in the session, so sender
// and panes need only agree on the text.
const UINT g_commDataMessage = RegisterWindowMessageA("PYM Comm Data");

}  // namespace

IMPLEMENT_DYNCREATE(ST_SplitterWnd, CQKSplitterWnd)

BEGIN_MESSAGE_MAP(ST_SplitterWnd, CQKSplitterWnd)
    ON_REGISTERED_MESSAGE(g_commDataMessage, OnCommData)
END_MESSAGE_MAP()

ST_SplitterWnd::ST_SplitterWnd(int owner, BOOL sideBySide) : m_bSideBySide(sideBySide ? 1 : 0), m_nOwner(owner) {}

// A parked pane has an id outside the current counts, so this returns NULL for its position; the
// restore methods call GetPane directly to reach it.
CWnd* ST_SplitterWnd::GetPaneChecked(int row, int col)
{
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols)
        return nullptr;
    return GetPane(row, col);
}

BOOL ST_SplitterWnd::IsCollapsedCell(int index) const
{
    return (SideBySide() ? m_nCollapsedColumn : m_nCollapsedRow) == index;
}

// The client rectangle is taken on every call, but the sizes only while nothing is parked along
// the split direction: with one cell parked, the entries no longer describe both cells.
void ST_SplitterWnd::SaveSizes()
{
    for (ST_SplitterWnd* child : {m_pChildA, m_pChildB})
        if (child)
            child->SaveSizes();
    GetClientRect(&m_savedClientRect);
    if (SideBySide() && m_nCollapsedColumn < 0 && m_nCols >= 2) {
        m_savedSizes = {m_pColInfo[0].nIdealSize, m_pColInfo[1].nIdealSize, m_pColInfo[0].nMinSize,
                        m_pColInfo[1].nMinSize};
    } else if (!SideBySide() && m_nCollapsedRow < 0 && m_nRows >= 2) {
        m_savedSizes = {m_pRowInfo[0].nIdealSize, m_pRowInfo[1].nIdealSize, m_pRowInfo[0].nMinSize,
                        m_pRowInfo[1].nMinSize};
    }
}

void ST_SplitterWnd::CollapseColumn(int index)
{
    if (index < 0 || index >= m_nCols || m_nCollapsedColumn >= 0 || m_nCols < 2)
        return;
    // Must come before the index is set and the count drops, as SaveSizes records sizes only for a
    // complete grid.
    SaveSizes();
    m_nCollapsedColumn = index;
    for (int r = 0; r < m_nRows; ++r) {
        // All panes of the row are looked up before an id changes; otherwise a lookup by position
        // could meet a pane that has already been renumbered. With two columns and index 0, ids 0
        // and 1 become 2 and 0.
        std::vector<CWnd*> row;
        for (int c = 0; c < m_nCols; ++c)
            row.push_back(GetPane(r, c));
        // The parked pane keeps its window, hidden, one past the last column.
        if (CWnd* parked = row[static_cast<size_t>(index)]) {
            parked->ShowWindow(SW_HIDE);
            parked->SetDlgCtrlID(IdFromRowCol(r, m_nCols));
        }
        for (int c = index + 1; c < m_nCols; ++c)
            if (CWnd* pane = row[static_cast<size_t>(c)])
                pane->SetDlgCtrlID(IdFromRowCol(r, c - 1));
    }
    // The last remaining column takes over the parked column's ideal size. Parking column 1 of two
    // thus writes its size into entry 0.
    const int ideal = m_pColInfo[index].nIdealSize;
    --m_nCols;
    m_pColInfo[m_nCols - 1].nIdealSize = ideal;
    RecalcLayout();
}

// Works as CollapseColumn does, with the ids moved along the rows: the parked pane goes to row
// m_nRows as counted before the decrement.
void ST_SplitterWnd::CollapseRow(int index)
{
    if (index < 0 || index >= m_nRows || m_nCollapsedRow >= 0 || m_nRows < 2)
        return;
    SaveSizes();
    m_nCollapsedRow = index;
    for (int c = 0; c < m_nCols; ++c) {
        std::vector<CWnd*> column;
        for (int r = 0; r < m_nRows; ++r)
            column.push_back(GetPane(r, c));
        if (CWnd* parked = column[static_cast<size_t>(index)]) {
            parked->ShowWindow(SW_HIDE);
            parked->SetDlgCtrlID(IdFromRowCol(m_nRows, c));
        }
        for (int r = index + 1; r < m_nRows; ++r)
            if (CWnd* pane = column[static_cast<size_t>(r)])
                pane->SetDlgCtrlID(IdFromRowCol(r - 1, c));
    }
    const int ideal = m_pRowInfo[index].nIdealSize;
    --m_nRows;
    m_pRowInfo[m_nRows - 1].nIdealSize = ideal;
    RecalcLayout();
}

void ST_SplitterWnd::RestoreColumn()
{
    if (m_nCollapsedColumn < 0)
        return;
    // Parked one past the last column of the grid it left.
    const int parkedColumn = m_nCols + 1;
    ++m_nCols;
    for (int r = 0; r < m_nRows; ++r) {
        CWnd* parked = GetPane(r, parkedColumn);
        // Runs from the high end down so that each pane moves into an id already vacated. With
        // column 0 parked, the pane at 0 moves to 1 first, and only then does the parked one take
        // 0.
        for (int c = parkedColumn - 1; c >= m_nCollapsedColumn; --c)
            if (CWnd* pane = GetPane(r, c))
                pane->SetDlgCtrlID(IdFromRowCol(r, c + 1));
        if (parked) {
            parked->SetDlgCtrlID(IdFromRowCol(r, m_nCollapsedColumn));
            parked->ShowWindow(SW_SHOWNA);
        }
    }
    m_nCollapsedColumn = -1;
    m_pColInfo[0].nIdealSize = m_savedSizes[0];
    m_pColInfo[1].nIdealSize = m_savedSizes[1];
    // An empty rectangle lets RecalcRatioLayout apply the ratio again.
    m_savedClientRect.SetRectEmpty();
    RecalcLayout();
}

// Mirrors RestoreColumn: the parked row's number is worked out before the count grows, and the ids
// are shifted from the bottom up.
void ST_SplitterWnd::RestoreRow()
{
    if (m_nCollapsedRow < 0)
        return;
    const int parkedRow = m_nRows + 1;
    ++m_nRows;
    for (int c = 0; c < m_nCols; ++c) {
        CWnd* parked = GetPane(parkedRow, c);
        for (int r = parkedRow - 1; r >= m_nCollapsedRow; --r)
            if (CWnd* pane = GetPane(r, c))
                pane->SetDlgCtrlID(IdFromRowCol(r + 1, c));
        if (parked) {
            parked->SetDlgCtrlID(IdFromRowCol(m_nCollapsedRow, c));
            parked->ShowWindow(SW_SHOWNA);
        }
    }
    m_nCollapsedRow = -1;
    m_pRowInfo[0].nIdealSize = m_savedSizes[0];
    m_pRowInfo[1].nIdealSize = m_savedSizes[1];
    m_savedClientRect.SetRectEmpty();
    RecalcLayout();
}

// While one cell is parked, only its own index has an effect; another index is ignored, so two
// cells are never parked through here.
void ST_SplitterWnd::ToggleCell(int index)
{
    if (SideBySide()) {
        if (m_nCollapsedColumn < 0)
            CollapseColumn(index);
        else if (index == m_nCollapsedColumn)
            RestoreColumn();
    } else {
        if (m_nCollapsedRow < 0)
            CollapseRow(index);
        else if (index == m_nCollapsedRow)
            RestoreRow();
    }
}

void ST_SplitterWnd::ToggleMaximize(CWnd* keep)
{
    if (m_nCollapsedColumn >= 0) {
        RestoreColumn();
        RestoreRow();
        return;
    }
    if (m_nCollapsedRow >= 0) {
        RestoreRow();
        return;
    }
    // Parks the row or column of the first cell that is not `keep`. In one column of two rows,
    // keeping the lower cell parks row 0 and keeping the upper one parks row 1. A lone cell that
    // is `keep` leaves the grid unchanged.
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) {
            if (GetPane(r, c) == keep)
                continue;
            if (m_nRows >= 2)
                CollapseRow(r);
            else if (m_nCols > 1)
                CollapseColumn(c);
            return;
        }
    }
}

int ST_SplitterWnd::IsCurrentCell() const
{
    // The subtraction relies on there being exactly two cells: 0 parked gives 1, and 1 parked
    // gives 0.
    const int parked = m_nCollapsedColumn >= 0 ? m_nCollapsedColumn : m_nCollapsedRow;
    return parked >= 0 ? 1 - parked : -1;
}

void ST_SplitterWnd::UpdateRatio(RECT rect)
{
    if (GetSplitMode() != 5)
        return;
    CRect area(rect);
    // An empty rectangle, as StopTracking passes, stands for the splitter's own client area.
    if (area.IsRectEmpty())
        GetClientRect(&area);
    const bool columns = m_nCols > 1;
    const CRowColInfo* info = columns ? m_pColInfo : m_pRowInfo;
    int total = columns ? area.Width() : area.Height();
    if (total <= 0)
        total = info[0].nCurSize + (((columns ? m_nCols : m_nRows) > 1) ? info[1].nIdealSize : 0);
    // A first cell of 300 in a length of 1000 gives 0.3; without any length the ratio falls back
    // to one half.
    SetSplitRatio(total > 0 ? static_cast<float>(info[0].nCurSize) / static_cast<float>(total) : 0.5f);
}

int ST_SplitterWnd::RecalcRatioLayout(BOOL keepRatio)
{
    // A filled rectangle means sizes are saved for a parked cell, so the base layout runs without
    // applying the ratio.
    if (!m_savedClientRect.IsRectEmpty()) {
        CQKSplitterWnd::RecalcLayout();
        return 0;
    }
    if (GetSplitMode() != 5) {
        RecalcLayout();
        return 1;
    }
    const bool columns = m_nCols > 1;
    CRowColInfo* info = columns ? m_pColInfo : m_pRowInfo;
    const int count = columns ? m_nCols : m_nRows;
    if (!keepRatio && count >= 2 && info) {
        CRect inside;
        GetInsideRect(inside);
        const int gap = columns ? m_cxSplitterGap : m_cySplitterGap;
        const int total = std::max(0, (columns ? inside.Width() : inside.Height()) - gap);
        int first = static_cast<int>(static_cast<float>(total) * *GetSplitRatio() + 0.5f);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. With a total of 100 and minimums of 80 and 50, the bounds are 80 and 80, so
        // the first cell gets 80 and the second its 50.
        first = std::clamp(first, info[0].nMinSize, std::max(info[0].nMinSize, total - info[1].nMinSize));
        info[0].nIdealSize = first;
        info[1].nIdealSize = std::max(info[1].nMinSize, total - first);
    }
    RecalcLayout();
    return 1;
}

void ST_SplitterWnd::NotifyCellLock(CWnd* cell, int lock, BOOL width)
{
    if (!cell || !cell->m_hWnd)
        return;
    std::set<HWND>& locked = width ? m_widthLocked : m_heightLocked;
    if (lock)
        locked.insert(cell->m_hWnd);
    else
        locked.erase(cell->m_hWnd);
}

// Handles stay in the set after their window is gone, hence the IsWindow test.
BOOL ST_SplitterWnd::IsCellLocked(CWnd* cell, BOOL width) const
{
    const std::set<HWND>& locked = width ? m_widthLocked : m_heightLocked;
    return cell && cell->m_hWnd && locked.count(cell->m_hWnd) && ::IsWindow(cell->m_hWnd);
}

BOOL ST_SplitterWnd::OnPaneSizeRequest(CWnd* pane, int* size, UINT flags, BOOL column)
{
    int row = -1;
    int col = -1;
    if (!pane || !size || !IsChildPane(pane, &row, &col))
        return FALSE;
    CRowColInfo* info = column ? m_pColInfo : m_pRowInfo;
    const int count = column ? m_nCols : m_nRows;
    const int index = column ? col : row;
    if (!info || index < 0 || index >= count)
        return FALSE;
    if (!(flags & (column ? 0x2000u : 0x4000u))) {
        info[index].nMinSize = 0;
    } else if (SideBySide() == (column != FALSE)) {
        if (*size > 0) {
            info[index].nMinSize = *size;
        } else {
            // A size of 0 or less is a query. With a current size of 200 for this cell, a minimum
            // of 100 for the other and *size 0, the caller gets 300 back.
            info[index].nMinSize = info[index].nCurSize;
            *size += info[0].nMinSize + (count > 1 ? info[1].nMinSize : 0);
        }
    }
    // A proportional layout sets the least sizes back to 0: a drag still
    // keeps what the pane asked for.
    std::map<HWND, int>& least = column ? m_leastWidth : m_leastHeight;
    if (info[index].nMinSize > 0)
        least[pane->m_hWnd] = info[index].nMinSize;
    else
        least.erase(pane->m_hWnd);
    // A divided cell's part: the cell holding this splitter asks its own.
    if (auto* cell = DYNAMIC_DOWNCAST(CQKSplitViewBase, GetParent()))
        cell->PassPaneSizeRequest(size, flags, column);
    return TRUE;
}

// Only panes inside the current grid count, and handles of destroyed windows are passed over;
// without a request the result is 0.
int ST_SplitterWnd::AskedLeastSize(int line, bool columns) const
{
    const std::map<HWND, int>& least = columns ? m_leastWidth : m_leastHeight;
    int size = 0;
    for (int other = 0; other < (columns ? m_nRows : m_nCols); ++other) {
        CWnd* pane = GetPane(columns ? other : line, columns ? line : other);
        if (auto it = pane ? least.find(pane->m_hWnd) : least.end(); it != least.end() && ::IsWindow(it->first))
            size = std::max(size, it->second);
    }
    return size;
}

void ST_SplitterWnd::TrackSize(CRowColInfo* info, int count, int position, int index, int inside, int gap,
                               bool columns)
{
    if (!info || index < 0 || index + 1 >= count)
        return;
    // The bar moves both cells beside it: a locked one keeps it where it is.
    const int across = columns ? m_nRows : m_nCols;
    for (int line : {index, index + 1})
        for (int other = 0; other < across; ++other)
            if (IsCellLocked(GetPane(columns ? other : line, columns ? line : other), columns))
                return;
    // The bar position is in splitter coordinates. Mapped into the cell's pane it becomes the
    // cell's new size: a bar at 320 over a pane starting at 200 gives 120.
    CPoint pt(columns ? position : 0, columns ? 0 : position);
    if (CWnd* pane = GetPane(columns ? 0 : index, columns ? index : 0))
        ::MapWindowPoints(m_hWnd, pane->m_hWnd, &pt, 1);
    CRowColInfo& cell = info[index];
    CRowColInfo& next = info[index + 1];
    // The layout entry may have been reset to 0, so the larger of it and the panes' own requests
    // holds.
    const int cellLeast = std::max(cell.nMinSize, AskedLeastSize(index, columns));
    const int nextLeast = std::max(next.nMinSize, AskedLeastSize(index + 1, columns));
    const bool dynamic = (GetStyle() & SPLS_DYNAMIC_SPLIT) != 0;
    int ideal = columns ? pt.x : pt.y;
    if (ideal < cellLeast) {
        ideal = cellLeast;
        if (dynamic) {
            columns ? DeleteColumn(index) : DeleteRow(index);
            return;
        }
    } else if (cell.nCurSize + next.nCurSize < ideal + nextLeast) {
        // The second cell keeps its minimum. For cells of 300 and 200 with a least size of 150 for
        // the second, a drag to 400 is held at 350.
        ideal = cell.nCurSize + next.nCurSize - nextLeast;
        if (dynamic) {
            columns ? DeleteColumn(index + 1) : DeleteRow(index + 1);
            return;
        }
    }
    if (ideal < 1)
        return;
    cell.nIdealSize = ideal;
    if (cellLeast == 0 && nextLeast == 0) {
        // The two cells complement each other over the whole length.
        cell.nCurSize = ideal;
        // With 1000 inside, an ideal of 300 and a gap of 4, the second cell gets 696.
        next.nCurSize = next.nIdealSize = std::max(0, inside - ideal - gap);
    }
}

void ST_SplitterWnd::TrackRowSize(int y, int row)
{
    CRect inside;
    GetInsideRect(inside);
    TrackSize(m_pRowInfo, m_nRows, y, row, inside.Height(), m_cySplitterGap, false);
}

void ST_SplitterWnd::TrackColumnSize(int x, int col)
{
    CRect inside;
    GetInsideRect(inside);
    TrackSize(m_pColInfo, m_nCols, x, col, inside.Width(), m_cxSplitterGap, true);
}

void ST_SplitterWnd::StopTracking(BOOL accept)
{
    if (!m_bTracking)
        return;
    // The hit code is read before the base call ends the drag it belongs to; only real bars, not
    // other tracked parts, change the ratio.
    const int hit = m_htTrack;
    const bool bar = (hit >= vSplitterBar1 && hit <= vSplitterBar15) || (hit >= hSplitterBar1 && hit <= hSplitterBar15);
    CQKSplitterWnd::StopTracking(accept);
    if (accept && bar) {
        UpdateRatio(RECT{});
        // The ratio is stored first, and TRUE then keeps the layout from recomputing the dragged
        // sizes out of it.
        RecalcRatioLayout(TRUE);
    }
    // The outline was inverted over whatever the cells painted meanwhile:
    // inverting it back can leave a band, so the cells paint anew.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Panes get the message synchronously, one after another. A parked pane lies outside the counts
// and is not reached, and a message with a zero lParam is dropped.
LRESULT ST_SplitterWnd::OnCommData(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 0)
        return 0;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (CWnd* pane = GetPane(r, c))
                pane->SendMessage(g_commDataMessage, wParam, lParam);
    return 0;
}
