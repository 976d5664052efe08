/*
 * Lays out, paints and drives the splitter bars of a page, with the split mode deciding how keys,
 * resizing and bar colours behave. A size change goes through RelayoutUnlessProportional to
 * RecalcLayout, except in mode 5, where the owner has to ask for the layout. That layout scales
 * the sizes from the client rectangle remembered by the previous one, and the end of a bar drag
 * empties that rectangle so the dragged sizes become the new base. Keys are handed to the active
 * page view or come back from a view as PymParentMessage, which moves the focus to a neighbouring
 * pane or climbs to the parent window. The static helpers walk up through nested splitters as far
 * as the frame.
 */
#include "pages/QKSplitterWnd.h"

#include <vector>

#include "draw/base/PublicData.h"
#include "grid/table/PymGridTableSpe.h"
#include "grid/table/QKGridTable.h"
#include "platform/gdi/DC.h"
#include "pages/PageColors.h"
#include "pages/PageFrameBase.h"

namespace {

// Keys forwarded with this lParam lose their original repeat count and flags, so a receiving view
// cannot rely on them.
constexpr LPARAM kForwardedKeyFlags = static_cast<LPARAM>(0xFFFF0000u);

// Not a constant, because m_pBarColor is a plain COLORREF pointer and may point here.
COLORREF g_defaultBarColor = RGB(128, 0, 0);

// Scales the first entry from the previous extent to the new one; the
// others share the rest (their sizes are the rest as one).
void ScaleProportionally(const std::vector<CSplitterWnd::CRowColInfo>& before, CSplitterWnd::CRowColInfo* info,
                         int count, int newExtent, int previousExtent)
{
    // With 200 of 800 pixels before and 1000 now, the first entry becomes 250 and the next one
    // 750.
    if (count < 1)
        return;
    // An ideal size of -1 means none was set, so the size last laid out stands in for it.
    int old = before[0].nIdealSize == -1 ? before[0].nCurSize : before[0].nIdealSize;
    float scaled = static_cast<float>(old) * (static_cast<float>(newExtent) / static_cast<float>(previousExtent));
    // A first entry that would vanish, or leave nothing for the others, gets half of the extent
    // instead. A single entry may fill it all.
    if (scaled <= 0.0f || (scaled >= static_cast<float>(newExtent) && count > 1))
        scaled = static_cast<float>(newExtent / 2);
    info[0].nIdealSize = static_cast<int>(scaled + 0.5f);
    info[0].nMinSize = 0;
    for (int i = 1; i < count; ++i) {
        info[i].nIdealSize = newExtent - static_cast<int>(scaled);
        info[i].nMinSize = 0;
    }
}

// Each of the window and its parents, up to (short of) its frame, that is a
// splitter's pane, with that splitter.
template <typename Visit>
void ForEachSplitterAbove(CWnd* window, Visit visit)
{
    // The walk goes from the inside out, so the nearest splitter is visited first. The window
    // handed to the visitor is the direct child of that splitter, which may be a cell several
    // levels above the starting window.
    for (CWnd* at = window; at && ::IsWindow(at->m_hWnd) && !DYNAMIC_DOWNCAST(CFrameWnd, at); at = at->GetParent())
        if (auto* splitter = DYNAMIC_DOWNCAST(CQKSplitterWnd, at->GetParent()))
            visit(*splitter, at);
}

}  // namespace

UINT PymParentMessage()
{
    // Registering the same string gives the same number throughout the session, so sender and
    // receiver agree without a shared constant. It is fetched once, on the first call.
    static const UINT message = ::RegisterWindowMessageA("PYM_PARENT_MSG");
    return message;
}

namespace {
// The message map stores the address of a variable for a registered message, so the number has to
// live in one and not just come from the function.
const UINT g_parentMsg = PymParentMessage();
}  // namespace

IMPLEMENT_DYNCREATE(CQKSplitterWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CQKSplitterWnd, CSplitterWnd)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_SYSCHAR()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONDOWN()
    ON_WM_CONTEXTMENU()
    ON_WM_SIZE()
    ON_WM_KILLFOCUS()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(g_parentMsg, OnParentMsg)
END_MESSAGE_MAP()

CQKSplitterWnd::CQKSplitterWnd()
{
    m_rectSpare.SetRectEmpty();
    // The address is kept rather than the colour, so mode 4 paints whatever the shared entry holds
    // at that moment.
    m_pBarColor = PublicColorAddress(PageColorIds::kSplitFrame);
    if (!m_pBarColor)
        m_pBarColor = &g_defaultBarColor;
    // One-pixel lines instead of the standard thick bars.
    m_cxSplitter = m_cySplitter = 1;
    m_cxSplitterGap = m_cySplitterGap = 1;
    m_cxBorderShare = m_cyBorderShare = 0;
    m_cxBorder = m_cyBorder = 0;
}

BOOL CQKSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                            DWORD dwStyle, UINT nID)
{
    return CSplitterWnd::Create(pParentWnd, nMaxRows, nMaxCols, sizeMin, pContext, dwStyle, nID);
}

BOOL CQKSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    return CSplitterWnd::CreateStatic(pParentWnd, nRows, nCols, dwStyle, nID);
}

BOOL CQKSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    // An exception while the view is being made becomes a plain FALSE, so callers have one kind of
    // failure to handle.
    try {
        if (!CSplitterWnd::CreateView(row, col, pViewClass, sizeInit, pContext))
            return FALSE;
    } catch (...) {
        return FALSE;
    }
    // A changed border style does not reach the window's frame until SWP_FRAMECHANGED makes
    // Windows work out the non-client area again.
    if (CWnd* pane = GetPane(row, col))
        pane->ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
    return TRUE;
}

// Without a colour the earlier pointer stays. A given pointer is stored as it is, so the colour
// behind it must outlive the splitter or be replaced first.
void CQKSplitterWnd::SetSplitMode(int mode, COLORREF* color)
{
    m_nSplitMode = mode;
    if (color)
        m_pBarColor = color;
    if (mode == 5) {
        int width = PublicLineWidth(PageColorIds::kSplitFrame, 1);
        // An unusable width is also corrected in the shared settings, so later readers get 1 as
        // well.
        if (width <= 0) {
            width = 1;
            SetPublicLineWidth(PageColorIds::kSplitFrame, 1);
        }
        m_cxSplitter = m_cySplitter = width;
        m_cxSplitterGap = m_cySplitterGap = width;
    }
    // This only repaints. A new bar width moves the panes at the next RecalcLayout.
    Redraw();
}

void CQKSplitterWnd::Redraw()
{
    // The check lets the mode be set before the window has been created.
    if (::IsWindow(m_hWnd))
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

CWnd* CQKSplitterWnd::GetPaneWnd(int row, int col)
{
    // Looking the pane up by its child id gives NULL for an empty place, so callers can probe any
    // row and column.
    return ::IsWindow(m_hWnd) ? GetDlgItem(IdFromRowCol(row, col)) : nullptr;
}

bool CQKSplitterWnd::PaneOf(CWnd* pane, int& row, int& col)
{
    if (!pane)
        return false;
    // Handles are compared because two CWnd objects can stand for the same window. The row and
    // column mean something only when the result is true; after a failed search they have run past
    // the last pane.
    for (row = 0; row < m_nRows; ++row) {
        for (col = 0; col < m_nCols; ++col) {
            CWnd* wnd = GetPaneWnd(row, col);
            if (wnd && wnd->m_hWnd == pane->m_hWnd)
                return true;
        }
    }
    return false;
}

CWnd* CQKSplitterWnd::FindNeighbourPane(CWnd* pane, char direction)
{
    // In a 2 by 2 splitter 'R' visits (0,0), (0,1), (1,0), (1,1) and 'B' visits (0,0), (1,0),
    // (0,1), (1,1). From (0,1), 'R' therefore leads to (1,0) and 'L' to (0,0). A lone pane is its
    // own neighbour, which callers have to check for.
    if (!pane || m_nRows < 1 || m_nCols < 1)
        return nullptr;
    bool byColumns = direction == 'B' || direction == 'T';
    bool backwards = direction == 'L' || direction == 'T';
    if (direction != 'R' && direction != 'B' && !backwards)
        return nullptr;
    // The visiting order; 'L' and 'T' run 'R' and 'B' backwards.
    std::vector<std::pair<int, int>> order;
    if (byColumns) {
        for (int c = 0; c < m_nCols; ++c)
            for (int r = 0; r < m_nRows; ++r)
                order.emplace_back(r, c);
    } else {
        for (int r = 0; r < m_nRows; ++r)
            for (int c = 0; c < m_nCols; ++c)
                order.emplace_back(r, c);
    }
    if (backwards)
        std::reverse(order.begin(), order.end());
    int row = 0;
    int col = 0;
    // Only a direct pane is found; a window nested deeper inside a pane gives NULL.
    if (!PaneOf(pane, row, col))
        return nullptr;
    auto it = std::find(order.begin(), order.end(), std::make_pair(row, col));
    // Stepping on is valid because the order holds all rows and columns, so the pane's position
    // was certainly found.
    ++it;
    if (it == order.end())
        it = order.begin();
    return GetPaneWnd(it->first, it->second);
}

int CQKSplitterWnd::ReplacePaneWindow(CWnd* oldPane, CWnd* newWnd)
{
    int row = 0;
    int col = 0;
    if (!newWnd || !PaneOf(oldPane, row, col))
        return 0;
    // The old window keeps its parent and id here. The caller has to move or destroy it, or two
    // children answer to the same id, and has to ask for a layout to place the new one.
    newWnd->SetParent(this);
    newWnd->SetDlgCtrlID(IdFromRowCol(row, col));
    return 1;
}

int CQKSplitterWnd::ToggleMaximizeAbove(CWnd* window)
{
    int toggled = 0;
    // For a cell in a splitter nested in another, the inner one toggles the cell, the outer one
    // toggles the pane holding the inner splitter, and the result is 2.
    ForEachSplitterAbove(window, [&](CQKSplitterWnd& splitter, CWnd* pane) {
        splitter.ToggleMaximize(pane);
        ++toggled;
    });
    return toggled;
}

BOOL CQKSplitterWnd::IsMaximizedAbove(CWnd* window)
{
    BOOL parked = FALSE;
    ForEachSplitterAbove(window, [&](CQKSplitterWnd& splitter, CWnd*) { parked = parked || splitter.HasParkedPane(); });
    return parked;
}

CQKSplitterWnd* CQKSplitterWnd::NearestAbove(CWnd* window, CWnd** pane)
{
    CQKSplitterWnd* nearest = nullptr;
    ForEachSplitterAbove(window, [&](CQKSplitterWnd& splitter, CWnd* at) {
        // The visitor cannot stop the walk, so splitters further out are passed over once one is
        // found. The caller's pane pointer is left untouched when there is none.
        if (nearest)
            return;
        nearest = &splitter;
        if (pane)
            *pane = at;
    });
    return nearest;
}

int CQKSplitterWnd::RelayoutUnlessProportional()
{
    if (m_nSplitMode == 5)
        return 0;
    RecalcLayout();
    return 1;
}

void CQKSplitterWnd::RecalcLayout()
{
    // A layout can be requested before the rows and columns exist; there is nothing to place then.
    if (!m_hWnd || !m_pColInfo || !m_pRowInfo)
        return;
    // The sizes are copied first because LayoutRowCol works on the live entries, while the scaling
    // below needs them as they were.
    std::vector<CRowColInfo> cols(m_pColInfo, m_pColInfo + m_nCols);
    std::vector<CRowColInfo> rows(m_pRowInfo, m_pRowInfo + m_nRows);
    CRect inside;
    GetInsideRect(inside);
    LayoutRowCol(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
    LayoutRowCol(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);

    bool proportional = m_nSplitMode == 5;
    if (proportional) {
        // Inside a page frame, mode 5 scales only while the page's m_nAutoZoom is set; without a
        // page frame it scales regardless.
        auto* page = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame());
        proportional = !page || page->GetPageInfo().m_nAutoZoom;
    }
    CRect client;
    GetClientRect(&client);
    // An empty client area is neither scaled to nor remembered, so the last usable size remains
    // the base and the division never meets a zero.
    if (proportional && client.Width() > 0 && client.Height() > 0) {
        // The first layout records the proportions; each later one keeps
        // them for the new size.
        if (!m_rectPrevClient.IsRectEmpty() && m_rectPrevClient.Width() >= 1 && m_rectPrevClient.Height() >= 1) {
            ScaleProportionally(cols, m_pColInfo, m_nCols, client.Width(), m_rectPrevClient.Width());
            ScaleProportionally(rows, m_pRowInfo, m_nRows, client.Height(), m_rectPrevClient.Height());
            // Scaling changes the ideal sizes only, so a second pass is needed to turn them into
            // current ones.
            LayoutRowCol(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
            LayoutRowCol(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);
        }
        m_rectPrevClient = client;
    }
    // The panes move once, after the sizes are final. Drawing without a device context then merely
    // invalidates the bars through OnDrawSplitter.
    PlacePanes();
    DrawAllSplitBars(nullptr, inside.right, inside.bottom);
}

void CQKSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    // Without a device context the bar is just marked for a later paint. Children are left out so
    // the panes do not flicker along with it.
    if (!pDC) {
        ::RedrawWindow(m_hWnd, &rect, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        return;
    }
    const COLORREF frame = PublicColor(PageColorIds::kBackground, RGB(0, 0, 0));
    if (nType == splitBorder) {
        CRect inner = rect;
        pDC->Draw3dRect(&inner, frame, frame);
        inner.InflateRect(-1, -1);
        pDC->Draw3dRect(&inner, frame, frame);
        return;
    }
    if (nType == splitBox || nType == splitBar)
        pDC->Draw3dRect(&rect, frame, frame);
    COLORREF fill = PublicColor(PageColorIds::kSplitFrame, g_defaultBarColor);
    // Mode 4 bars use the owner's colour, but bars with a gap of 3 take the background colour and
    // blend in.
    if (m_nSplitMode == 4)
        fill = m_cxSplitterGap == 3 ? frame : *m_pBarColor;
    pDC->FillSolidRect(&rect, fill);
}

bool CQKSplitterWnd::ResizeLocked()
{
    CPageFrameBase* frame = GetActivePageFrame();
    // Without an active page frame resizing is allowed.
    return frame && frame->GetPageInfo().m_nNoResize;
}

CWnd* CQKSplitterWnd::ActivePageView()
{
    // A result other than NULL proves that the active frame exists, which the key handlers rely on
    // when they use the frame unchecked.
    CPageFrameBase* frame = GetActivePageFrame();
    CView* view = frame ? frame->GetActiveView() : nullptr;
    return view && ::IsWindow(view->m_hWnd) ? view : nullptr;
}

void CQKSplitterWnd::PublishSecondColumnShown(BOOL shown)
{
    if (shown)
        GetPublicData()->SetStyleFlags(0x80, 0);
    else
        GetPublicData()->ClearStyleFlags(0x80, 0);
}

void CQKSplitterWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The base class never sees the click while the page is locked, so no bar drag can start.
    if (ResizeLocked())
        return;
    m_bKeyboardSplit = 0;
    CSplitterWnd::OnLButtonDown(nFlags, point);
}

void CQKSplitterWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (ResizeLocked())
        return;
    CSplitterWnd::OnMouseMove(nFlags, point);
}

void CQKSplitterWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (ResizeLocked())
        return;
    m_bKeyboardSplit = 0;
    // This must come before the base call, which lays out at the end of a drag: with no remembered
    // size, that layout records the dragged proportions instead of scaling from the old ones.
    m_rectPrevClient.SetRectEmpty();
    CSplitterWnd::OnLButtonUp(nFlags, point);
    OnTrackEnd(CRect(0, 0, 0, 0));
    // A second column dragged down to zero width counts as hidden.
    if (m_nSplitMode == 4 && m_nCols >= 2)
        PublishSecondColumnShown(m_pColInfo[1].nCurSize > 0);
}

void CQKSplitterWnd::OnRButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnRButtonDown(nFlags, point);
    // The cell menu of a split view is the split view's own (it handles
    // the right click on its cell); the splitter adds nothing here.
}

// The empty handler ends the message here. Default handling would pass it to the parent, and a
// right click on a bar could open a menu there.
void CQKSplitterWnd::OnContextMenu(CWnd*, CPoint) {}

void CQKSplitterWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CPageFrameBase* frame = GetActivePageFrame();
    // In these modes the splitter keeps no keys for itself: the active view gets them, and they
    // are dropped when there is none.
    if (m_nSplitMode >= 3 && m_nSplitMode <= 5) {
        if (CWnd* view = ActivePageView()) {
            frame->SetActiveView(static_cast<CView*>(view), TRUE);
            view->SendMessage(WM_KEYDOWN, nChar, kForwardedKeyFlags);
        }
        return;
    }
    if (nChar == VK_ESCAPE) {
        if (frame)
            frame->SendMessage(WM_KEYDOWN, nChar, kForwardedKeyFlags);
        return;
    }
    if (nChar == VK_RETURN) {
        CSplitterWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        ::ReleaseCapture();
        ::SetCursorPos(0, 0);
        m_bKeyboardSplit = 0;
        // Rows and columns of zero size are skipped from the end, so the focus lands on a visible
        // pane. With row heights 300 and 0, row 0 is chosen.
        int row = m_nRows - 1;
        while (row > 0 && m_pRowInfo[row].nCurSize <= 0)
            --row;
        int col = m_nCols - 1;
        while (col > 0 && m_pColInfo[col].nCurSize <= 0)
            --col;
        // The pane is looked up first because SetActivePane needs an existing one.
        if (row >= 0 && col >= 0 && GetPaneWnd(row, col))
            SetActivePane(row, col);
        return;
    }
    // The first range is the numeric keypad's digits. These keys go to the view without activating
    // it and with a zero lParam.
    if ((nChar >= 96 && nChar <= 105) || (nChar >= 130 && nChar <= 155)) {
        if (CWnd* view = ActivePageView())
            view->SendMessage(WM_KEYDOWN, nChar, 0);
        return;
    }
    // The mark stays until Return, or a mouse button press or release that is not blocked by the
    // resize lock, clears it.
    m_bKeyboardSplit = 1;
    CSplitterWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CQKSplitterWnd::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Characters take the same way as key presses, so both halves of a keystroke reach the same
    // view.
    if (m_nSplitMode >= 3 && m_nSplitMode <= 5) {
        if (CWnd* view = ActivePageView()) {
            GetActivePageFrame()->SetActiveView(static_cast<CView*>(view), TRUE);
            view->SendMessage(WM_CHAR, nChar, kForwardedKeyFlags);
        }
        return;
    }
    CWnd::OnChar(nChar, nRepCnt, nFlags);
}

void CQKSplitterWnd::OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The view, not the splitter, gets the first chance at an Alt combination in these modes.
    if (m_nSplitMode >= 3 && m_nSplitMode <= 5) {
        if (CWnd* view = ActivePageView()) {
            GetActivePageFrame()->SetActiveView(static_cast<CView*>(view), TRUE);
            view->SendMessage(WM_SYSCHAR, nChar, kForwardedKeyFlags);
        }
        return;
    }
    CWnd::OnSysChar(nChar, nRepCnt, nFlags);
}

void CQKSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    // Minimising reports no usable size, and laying out for it would squash the panes.
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0)
        RelayoutUnlessProportional();
    // CSplitterWnd's own handler is bypassed because it would lay out unconditionally, in mode 5
    // too.
    CWnd::OnSize(nType, cx, cy);
    OnSplitterSize(nType, cx, cy);
}

void CQKSplitterWnd::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    if (m_nSplitMode == 2)
        Invalidate();
}

void CQKSplitterWnd::OnDestroy()
{
    // WM_DESTROY reaches a parent before its children, so the panes go down while the splitter and
    // its rows and columns are still intact.
    for (int row = 0; row < m_nRows; ++row) {
        for (int col = 0; col < m_nCols; ++col) {
            if (CWnd* pane = GetPaneWnd(row, col); pane && ::IsWindow(pane->m_hWnd))
                pane->DestroyWindow();
        }
    }
    CSplitterWnd::OnDestroy();
}

LRESULT CQKSplitterWnd::OnParentMsg(WPARAM wParam, LPARAM lParam)
{
    // Both parameters carry raw pointers, so the message has to be sent within the process and not
    // posted: the MSG may be gone by the time a posted one arrives.
    auto* msg = reinterpret_cast<MSG*>(lParam);
    CWnd* parent = GetParent();
    if (!msg || !parent)
        return 0;
    // What this splitter does not handle climbs to its parent, and the parent's answer is
    // returned, so nested splitters can each have a turn.
    auto passOn = [&] { return parent->SendMessage(PymParentMessage(), wParam, lParam); };
    if (msg->message != WM_KEYDOWN)
        return passOn();
    auto* sender = reinterpret_cast<CWnd*>(wParam);
    const bool pageView = sender && IsKindOfName(sender, "CViewCutPage");
    CPageFrameBase* frame = GetActivePageFrame();
    // A page view moves from the frame's focused view; another view (a
    // grid in a cell) from itself.
    CWnd* focused = pageView ? static_cast<CWnd*>(frame ? frame->GetActiveView() : nullptr) : sender;
    // 0 tells the sender that the focus did not move, 1 that it did.
    if (!frame || !focused)
        return 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const UINT key = static_cast<UINT>(msg->wParam);
    char direction = 0;
    switch (key) {
    case VK_TAB:
        direction = shift ? 'L' : 'R';
        break;
    case VK_LEFT:
        direction = 'L';
        break;
    case VK_UP:
        direction = 'T';
        break;
    case VK_RIGHT:
        direction = 'R';
        break;
    case VK_DOWN:
        direction = 'B';
        break;
    default:
        return passOn();
    }
    // A page view moves the focus with the arrows only while Shift is held.
    if (pageView && key != VK_TAB && !shift)
        return passOn();
    CWnd* neighbour = FindNeighbourPane(focused, direction);
    // Wrapping around in a splitter with one pane leads back to the start, which is no move.
    if (!neighbour || neighbour == focused)
        return 0;
    if (pageView) {
        auto* view = DYNAMIC_DOWNCAST(CView, neighbour);
        if (!view)
            return 0;
        // A page view marks whether it is the frame's current one: both
        // views paint again, the one losing the mark and the one taking it.
        focused->Invalidate(FALSE);
        view->Invalidate(FALSE);
        frame->SetActiveView(view, TRUE);
        view->SetFocus();
        return 1;
    }
    auto* grid = dynamic_cast<CPymGridTableSpe*>(neighbour);
    if (key == VK_UP || key == VK_DOWN) {
        // Up and Down go on only into a ranking grid that takes the focus
        // row over from the grid the key came from.
        return grid && grid->MoveFocusBetweenGrids(focused, key) ? 1 : 0;
    }
    // Sideways and Tab moves give any kind of window the focus, and a ranking grid then also takes
    // over the row. Up and Down above move only if the grid accepts.
    neighbour->SetFocus();
    if (grid)
        grid->MoveFocusBetweenGrids(focused, key);
    return 1;
}
