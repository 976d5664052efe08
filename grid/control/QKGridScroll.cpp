// CQKGridCtrl: scroll bars, scroll messages, the wheel, and the page list of
// the server-paged mode.

#include <algorithm>

#include "grid/control/QKGridCtrl.h"
#include "platform/controls/ScrollBar.h"

// Scrolls the grid in one of two units. In normal mode a bar position is a pixel offset, and the
// handlers turn a scroll code into a new offset, store it in the bar and repaint. In server-paged
// mode the vertical position is an index into m_pages: a move changes m_currentPage, hands that
// page's record range to SetPageRange and then calls OnDataChanged. ComputePages has to fill
// m_pages before page moves can show anything, and SlidePages later shifts those ranges by one
// record. Positions are read from and written to the bar through GetBarInfo and SetBarInfo, so a
// skin bar and a window bar behave alike.
int CQKGridCtrl::GetScrollPos32(int bar, bool track)
{
    if (!m_hWnd)
        return 0;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    if (!GetBarInfo(bar, &si, track ? SIF_TRACKPOS : SIF_POS))
        return 0;
    return track ? si.nTrackPos : si.nPos;
}

bool CQKGridCtrl::SetScrollPos32(int bar, int position, bool redraw)
{
    if (!m_hWnd)
        return false;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    si.nPos = position;
    return SetBarInfo(bar, &si, redraw) != 0;
}

// A non-null pointer for either direction hides both of the window's own bars. The pointers are
// only stored here, and the ranges are then worked out again for the new bars.
void CQKGridCtrl::SetSkinScrollBars(CScrollBar* horizontal, CScrollBar* vertical)
{
    m_skinBars[0] = horizontal;
    m_skinBars[1] = vertical;
    if (m_hWnd && (horizontal || vertical))
        ShowScrollBar(SB_BOTH, FALSE);
    UpdateScrollBars();
}

BOOL CQKGridCtrl::SetBarInfo(int bar, SCROLLINFO* info, BOOL redraw)
{
    // A skin bar is used only while its window exists; otherwise the call goes to the grid's own
    // bar.
    if (CScrollBar* skin = GetSkinBar(bar); skin && ::IsWindow(skin->m_hWnd))
        return skin->SetScrollInfo(info, redraw);
    return SetScrollInfo(bar, info, redraw);
}

BOOL CQKGridCtrl::GetBarInfo(int bar, SCROLLINFO* info, UINT mask)
{
    if (CScrollBar* skin = GetSkinBar(bar); skin && ::IsWindow(skin->m_hWnd))
        return skin->GetScrollInfo(info, mask);
    return GetScrollInfo(bar, info, mask);
}

void CQKGridCtrl::UpdateScrollBars()
{
    if (!(m_flags & GGF_DRAW) || !m_hWnd || m_columns < 1)
        return;
    // In this mode the vertical range counts pages and is set by UpdatePageScrollBars, so a pixel
    // range must not overwrite it.
    if (m_serverPaged) {
        InvalidateGrid();
        return;
    }
    CRect area;
    GetGridClientRect(&area);
    area.left += GetFixedColumnWidth();
    area.top += GetFixedRowHeight();
    if (area.IsRectEmpty())
        return;
    const int height = GetVirtualHeight() - GetFixedRowHeight();
    const bool vertical = m_skinBars[1] || (HasVertScrollBar() && !IsHeaderHidden());
    const bool horizontal = m_skinBars[0] || HasHorzScrollBar();
    // The maximum is inclusive, hence the minus one. Content of 1000 pixels in an area of 300
    // gives a maximum of 999 with a page of 300, so the furthest position is 999 - 300 + 1 = 700,
    // which shows the last 300 pixels.
    m_vScrollMax = vertical && area.Height() < height ? height - 1 : 0;
    m_hScrollMax = horizontal ? std::max(0, GetVirtualWidth() - GetFixedColumnWidth() - 1) : 0;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = m_hScrollMax;
    si.nPage = static_cast<UINT>(area.Width());
    SetBarInfo(SB_HORZ, &si, TRUE);
    si.nMax = m_vScrollMax;
    si.nPage = static_cast<UINT>(area.Height());
    SetBarInfo(SB_VERT, &si, TRUE);
    // This comes after the ranges are set because SetScrollInfo can make a window bar visible
    // again.
    if (IsHeaderHidden() || m_skinBars[0] || m_skinBars[1])
        ShowScrollBar(m_skinBars[0] || m_skinBars[1] ? SB_BOTH : SB_VERT, FALSE);
}

void CQKGridCtrl::UpdatePageScrollBars()
{
    if (!m_hWnd)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    // Five pages have indexes 0 to 4, but the bar accepts 0 to 5. The extra position lets the last
    // page put the thumb at the very end of the track.
    si.nMax = m_pageCount;
    si.nPage = 1;
    SetBarInfo(SB_VERT, &si, TRUE);
}

// A bar pointer arrives only when a scroll bar control sent the message; the window's own bar and
// posted messages with a zero lParam give null.
void CQKGridCtrl::OnHScroll(UINT code, UINT position, CScrollBar* bar) { HandleHScroll(code, position, bar != nullptr); }

void CQKGridCtrl::HandleHScroll(UINT code, UINT position, bool fromBar)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    const int pos = GetScrollPos32(SB_HORZ);
    const GridCellID topLeft = GetTopLeftNonFixedCell();
    CRect client;
    GetClientRect(&client);
    const int page = client.right - GetFixedColumnWidth();
    int next = pos;
    switch (code) {
    case SB_LINELEFT:
        // The step is the width of the column just left of the view, so that column becomes the
        // first visible one whatever its width.
        if (pos >= 1 && topLeft.col > m_fixedColumns)
            next = std::max(0, pos - GetColumnWidth(topLeft.col - 1));
        break;
    case SB_LINERIGHT:
        if (pos < m_hScrollMax)
            next = pos + GetColumnWidth(topLeft.col);
        break;
    case SB_PAGELEFT:
        if (pos >= 1)
            next = std::max(0, pos - page);
        break;
    case SB_PAGERIGHT:
        if (pos < m_hScrollMax)
            next = std::min(m_hScrollMax, pos + page);
        break;
    case SB_LEFT: next = 0; break;
    case SB_RIGHT: next = m_hScrollMax; break;
    case SB_THUMBPOSITION:
    // The tracked position is read from the bar because the one carried in the scroll message has
    // only 16 bits.
    case SB_THUMBTRACK: next = GetScrollPos32(SB_HORZ, true); break;
    default: return;
    }
    if (fromBar)
        m_focusCell.col = GetTopLeftNonFixedCell().col;
    SetScrollPos32(SB_HORZ, next);
    InvalidateGrid();
}

void CQKGridCtrl::OnVScroll(UINT code, UINT position, CScrollBar* bar) { HandleVScroll(code, position, bar != nullptr); }

void CQKGridCtrl::HandleVScroll(UINT code, UINT position, bool fromBar)
{
    // Line codes move the focus like arrow keys, while the other handled codes change the page.
    // SB_THUMBTRACK falls to the default, so dragging loads nothing until the thumb is dropped.
    if (m_serverPaged) {
        const int last = m_pageCount - 1;
        switch (code) {
        case SB_LINEUP: OnKeyDown(VK_UP, 1, 0); return;
        case SB_LINEDOWN: OnKeyDown(VK_DOWN, 1, 0); return;
        case SB_PAGEUP:
            if (m_currentPage <= 0)
                return;
            --m_currentPage;
            break;
        case SB_PAGEDOWN:
            if (m_currentPage >= last)
                return;
            ++m_currentPage;
            break;
        // The bar can report m_pageCount, one more than the last index, so the value is capped.
        case SB_THUMBPOSITION: m_currentPage = std::min(GetScrollPos32(SB_VERT, true), last); break;
        case SB_TOP: m_currentPage = 0; break;
        case SB_BOTTOM:
            if (m_currentPage >= last)
                return;
            m_currentPage = last;
            break;
        default: return;
        }
        // With five pages, paging down to index 4 puts the thumb at 5, the end of the track. After
        // a drop it is set to the page index, 4.
        SetScrollPos32(SB_VERT, m_currentPage == last && code != SB_THUMBPOSITION ? m_pageCount : m_currentPage);
        // The page index doubles as the argument: on page 0 it makes ShowCurrentPage rebuild the
        // page list.
        ShowCurrentPage(m_currentPage);
        OnDataChanged(0, 0);
        return;
    }
    const int pos = GetScrollPos32(SB_VERT);
    const GridCellID oldTopLeft = GetTopLeftNonFixedCell();
    CRect client;
    GetClientRect(&client);
    const int page = client.bottom - GetFixedRowHeight();
    int next = pos;
    bool pageMove = false, up = false;
    switch (code) {
    case SB_LINEUP:
        if (pos > 0 && oldTopLeft.row > m_fixedRows)
            next = std::max(0, pos - GetRowHeight(oldTopLeft.row - 1));
        up = true;
        break;
    case SB_LINEDOWN:
        if (pos < m_vScrollMax)
            next = pos + GetRowHeight(oldTopLeft.row);
        break;
    case SB_PAGEUP:
        if (pos > 0) {
            SetRowsSelected(m_focusCell.row, m_focusCell.row, false);
            next = std::max(0, pos - page);
        }
        up = pageMove = true;
        break;
    case SB_PAGEDOWN:
        if (pos < m_vScrollMax) {
            SetRowsSelected(m_focusCell.row, m_focusCell.row, false);
            next = std::min(m_vScrollMax, pos + page);
        }
        pageMove = true;
        break;
    case SB_THUMBPOSITION: next = GetScrollPos32(SB_VERT, true); pageMove = true; break;
    case SB_TOP: next = 0; up = pageMove = true; break;
    case SB_BOTTOM: next = m_vScrollMax; pageMove = true; break;
    default: return;
    }
    // Page moves go on even at the limit, because the focus row may still have to change.
    if (next == pos && !pageMove)
        return;
    SetScrollPos32(SB_VERT, next);
    // Read again after the position is stored, since the bar may have limited it to less than was
    // asked for.
    const GridCellID newTopLeft = GetTopLeftNonFixedCell();
    InvalidateGrid();
    if (fromBar && m_focusCell.IsValid()) {
        // The focus moves by as many rows as the top row did, keeping its place in the view. If
        // the top goes from row 20 to row 11, d is -9 and a focus on row 25 goes to row 16.
        const int d = newTopLeft.row - oldTopLeft.row;
        if (code == SB_THUMBPOSITION || code == SB_TOP || code == SB_BOTTOM)
            up = d <= 0;
        int row = m_focusCell.row;
        if (up)
            row = d == 0 ? m_rows - 1 : std::min(m_focusCell.row + d, m_rows - 1);
        else
            row = d == 0 ? m_fixedRows : std::max(m_focusCell.row + d, m_fixedRows);
        if (row != m_focusCell.row) {
            SetRowsSelected(m_focusCell.row, m_focusCell.row, false);
            SetRowsSelected(row, row, true);
            SetFocusCell(row, m_focusCell.col);
        }
    }
    // Line steps ask for no data; only a page move that changed the position does.
    if (pageMove && next != pos)
        OnDataChanged(0, 0);
}

BOOL CQKGridCtrl::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    // A setting of -1 means whole pages per notch: a delta of 240 posts two page messages.
    if (m_rowsPerWheelNotch == -1) {
        const int notches = std::abs(delta / WHEEL_DELTA);
        for (int k = 0; k < notches; ++k)
            PostMessage(WM_VSCROLL, delta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
        return TRUE;
    }
    // Multiplying first keeps part of a notch: with 3 rows per notch, a delta of 60 gives 180 /
    // 120 = 1 row. The rows are posted as arrow keys, so they take the keyboard path.
    const int n = m_rowsPerWheelNotch * delta / WHEEL_DELTA;
    for (int k = 0; k < std::abs(n); ++k)
        PostMessage(WM_KEYDOWN, n > 0 ? VK_UP : VK_DOWN, 0);
    return TRUE;
}

// A step count of -1 is worked out from the visible columns; other values are used as given. With
// columns 1 to 5 visible, column 7 gives 2 right steps and -6 left steps, and a negative count
// runs no loop. The false argument keeps the handlers from moving m_focusCell.
void CQKGridCtrl::ScrollToRow(int row, int column, int leftSteps, int rightSteps)
{
    GridCellRange visible;
    GetVisibleNonFixedCellRange(&visible);
    if (rightSteps == -1)
        rightSteps = column - visible.maxCol;
    if (leftSteps == -1)
        leftSteps = visible.minCol - column;
    for (int k = 0; k < rightSteps; ++k)
        HandleHScroll(SB_LINERIGHT, 0, false);
    for (int k = 0; k < leftSteps; ++k)
        HandleHScroll(SB_LINELEFT, 0, false);
    if (m_serverPaged)
        return;  // a page shows all its rows; its vertical moves are page moves
    // With 10 rows per panel, rows 1 to 10 give panel 1 and row 11 gives panel 2.
    const int panelOfRow = m_rowsPerPanel > 0 ? (row - 1) / m_rowsPerPanel + 1 : 1;
    const int down = row - panelOfRow * visible.maxRow;
    for (int k = 0; k < down; ++k)
        HandleVScroll(SB_LINEDOWN, 0, false);
    for (int k = 0; k < visible.minRow - row; ++k)
        HandleVScroll(SB_LINEUP, 0, false);
}

// ---- Pages ----

bool CQKGridCtrl::ComputePages(int totalRecords, int focusRecord, DWORD flags)
{
    int rowsPerPanel = 0;
    const int groups = RecountPanels(totalRecords, &rowsPerPanel);
    // Rounds up: 5 groups on 2 panels need (5 + 1) / 2 = 3 pages.
    const int pages = (groups + m_panelCount - 1) / m_panelCount;
    if (pages < 0)
        return false;
    m_totalRecords = totalRecords;
    m_rowsPerPanel = rowsPerPanel;
    SetPageCount(pages);
    if (m_pages.empty() || rowsPerPanel < 1)
        return false;
    // With 2 panels of 10 rows, one fixed row and totalRecords 45, the pages are 1 to 20, 21 to 40
    // and 41 to 44. The bounds are kept as int16_t, so an index must not exceed 32767.
    const int cap = m_panelCount * rowsPerPanel;
    int first = m_fixedRows;
    for (auto& page : m_pages) {
        page.first = static_cast<int16_t>(first);
        page.last = static_cast<int16_t>(std::min(first + cap - 1, totalRecords - 1));
        first = page.last + 1;
    }
    m_pages.back().last = static_cast<int16_t>(totalRecords - 1);
    UpdatePageScrollBars();
    // With this flag set the current page stays as it is, for callers that choose the page
    // themselves.
    if (!(flags & 0x1000000))
        GoToPageOfRecord(focusRecord, true);
    return true;
}

// Keeps m_pageCount equal to the size of m_pages, which GetCurrentPage relies on when it indexes
// the list. The current page is pulled back into range: index 5 becomes 2 when 3 pages remain, and
// 0 when none do.
void CQKGridCtrl::SetPageCount(int n)
{
    m_pages.resize(static_cast<size_t>(std::max(n, 0)));
    m_pageCount = static_cast<int>(m_pages.size());
    if (m_currentPage >= m_pageCount)
        m_currentPage = std::max(0, m_pageCount - 1);
}

const PageRecord* CQKGridCtrl::GetCurrentPage() const
{
    if (m_currentPage < 0 || m_currentPage >= m_pageCount)
        return nullptr;
    return &m_pages[static_cast<size_t>(m_currentPage)];
}

// Searches from the back because pages can overlap after a slide, and the later page then wins. If
// no page holds the record, the current page stays.
void CQKGridCtrl::FindPageOfRecord(int record)
{
    for (int k = m_pageCount - 1; k >= 0; --k)
        if (record >= m_pages[static_cast<size_t>(k)].first && record <= m_pages[static_cast<size_t>(k)].last) {
            m_currentPage = k;
            return;
        }
}

void CQKGridCtrl::GoToPageOfRecord(int record, bool scroll)
{
    // A pending record is used up only when the caller names none; an explicit record leaves it
    // waiting.
    if (m_pendingFocusRecord != -1 && record == -1) {
        record = m_pendingFocusRecord;
        m_pendingFocusRecord = -1;
    }
    if (scroll) {
        if (record == -1)
            m_currentPage = 0;
        else
            FindPageOfRecord(record);
    }
    const PageRecord* page = GetCurrentPage();
    if (!page)
        return;
    if (record != -1) {
        // Record 23 on a page that starts at 21 goes to row 3, below one fixed row. The focus
        // column returns to the first non-fixed one.
        m_focusCell = {record - page->first + 1, m_fixedColumns};
        if (scroll)
            SetScrollPos32(SB_VERT, m_currentPage);
    }
    SetPageRange(*page);
}

void CQKGridCtrl::ShowCurrentPage(int noRecompute)
{
    // Zero asks for a rebuild, which also undoes earlier slides and may change the current page to
    // the one holding the focus record.
    if (noRecompute == 0 && m_pageCount > 1)
        ComputePages(m_totalRecords, GetFocusRecordIndex(), 0);
    const PageRecord* page = GetCurrentPage();
    if (!page)
        return;
    if (m_pendingFocusRecord != -1) {
        m_focusCell = {m_pendingFocusRecord - page->first + 1, m_fixedColumns};
        m_pendingFocusRecord = -1;
    }
    SetPageRange(*page);
}

int CQKGridCtrl::GetFocusRecordIndex() const
{
    const PageRecord* page = GetCurrentPage();
    // The reverse of the row calculation in GoToPageOfRecord: with one fixed row, row 3 on a page
    // starting at 21 is record 23. It depends on m_currentPage, so read it before pages move.
    return m_focusCell.row + (page ? page->first : -1) - m_fixedRows;
}

// Page keys wrap round: page up on the first page goes to the last, and page down on the last goes
// to the first.
void CQKGridCtrl::OnPageKey(UINT key)
{
    if (m_pageCount <= 0)
        return;
    const int last = m_pageCount - 1;
    bool atEnd = false;
    switch (key) {
    case VK_PRIOR:
        if (m_currentPage == 0) {
            m_currentPage = last;
            atEnd = true;
        } else {
            --m_currentPage;
        }
        break;
    case VK_NEXT:
        m_currentPage = m_currentPage >= last ? 0 : m_currentPage + 1;
        atEnd = m_currentPage == last;
        break;
    case VK_HOME: m_currentPage = 0; break;
    case VK_END:
        m_currentPage = last;
        atEnd = true;
        break;
    default: break;
    }
    // Reaching the first page rebuilds the list, so shifted ranges return to their regular bounds.
    // The flag stops the rebuild from jumping to the page of the focus record.
    if (m_currentPage == 0 && m_pageCount > 1)
        ComputePages(m_totalRecords, GetFocusRecordIndex(), 0x1000000);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    SetScrollPos32(SB_VERT, atEnd ? m_pageCount : m_currentPage);
    // Quick repeated page keys ask for data once, 50 ms after the last key.
    if (m_hWnd) {
        if (m_pageTimer)
            KillTimer(m_pageTimer);
        m_pageTimer = SetTimer(kPageTimer, 50, nullptr);
    } else {
        // Without a window there is no timer to wait for, so the data is requested at once.
        OnDataChanged(0, 0);
    }
}

// Moves the page ranges by one record and the focus record with them, so the view shifts by a row
// instead of a page. Returns false when there is only one page or nothing to show.
bool CQKGridCtrl::SlidePages(bool forward)
{
    const int r = m_rowsPerPanel;
    if (m_totalRecords <= 0 || r <= 0 || m_pageCount <= 1)
        return false;
    const int cap = m_panelCount * r;
    const int lastRecord = m_totalRecords - 1;
    const int step = forward ? 1 : -1;
    // Taken before the loop, because the result depends on where the current page starts.
    const int focusRecord = GetFocusRecordIndex();
    // The first page always starts at the first record; the later pages move.
    for (int k = 1; k < static_cast<int>(m_pages.size()); ++k) {
        PageRecord& page = m_pages[static_cast<size_t>(k)];
        const bool last = k == static_cast<int>(m_pages.size()) - 1;
        if (!last) {
            page.first = static_cast<int16_t>(page.first + step);
            page.last = static_cast<int16_t>(std::min(page.last + step, lastRecord));
            continue;
        }
        page.first = static_cast<int16_t>(page.first + step);
        const PageRecord& previous = m_pages[static_cast<size_t>(k - 1)];
        if (page.first > lastRecord) {
            // The page before has already moved and now covers the final record, so the last page
            // has nothing left to show.
            if (previous.last >= lastRecord) {
                m_pages.pop_back();
            } else {
                page.first = static_cast<int16_t>(previous.last + 1);
                page.last = static_cast<int16_t>(lastRecord);
            }
        } else if (page.last - page.first + 1 > cap) {
            const int newFirst = forward ? page.last + 1 : page.last;
            if (forward && page.last + 1 <= lastRecord) {
                page.last = static_cast<int16_t>(page.last + 1);
                m_pages.push_back({static_cast<int16_t>(page.last + 1), static_cast<int16_t>(lastRecord)});
            } else if (!forward) {
                // Sliding back makes the last page one record longer. With a cap of 20, 25 to 44
                // becomes 24 to 44, which is 21 records, so it is cut to 24 to 43 and a new page
                // holds 44. The page is changed before push_back, which can invalidate the
                // reference.
                page.last = static_cast<int16_t>(page.last - 1);
                m_pages.push_back({static_cast<int16_t>(newFirst), static_cast<int16_t>(lastRecord)});
            }
        }
        break;
    }
    // Drop pages that a slide emptied.
    std::erase_if(m_pages, [](const PageRecord& p) { return p.first > p.last; });
    m_pageCount = static_cast<int>(m_pages.size());
    // The first slide forward leaves a gap after the fixed first page. From 1 to 20 and 21 to 40,
    // the second page becomes 22 to 41 and record 21 is on no page, so a page of 2 to 21 is
    // inserted.
    if (forward && m_pages.size() > 1 && m_pages[1].first > m_pages[0].last + 1) {
        const PageRecord inserted{static_cast<int16_t>(m_pages[0].first + 1),
                                  static_cast<int16_t>(std::min(m_pages[0].last + 1, lastRecord))};
        m_pages.insert(m_pages.begin() + 1, inserted);
        m_pageCount = static_cast<int>(m_pages.size());
    }
    // The second page has slid back onto the first, so the shift is fully undone and the regular
    // list is built again.
    if (!forward && m_pages.size() > 1 && m_pages[0].first == m_pages[1].first) {
        ComputePages(m_totalRecords, focusRecord, 0x1000000);
    }
    // The range must match the new page count before GoToPageOfRecord sets a position in it.
    UpdatePageScrollBars();
    GoToPageOfRecord(focusRecord + step, true);
    OnDataChanged(0, 0);
    return true;
}
