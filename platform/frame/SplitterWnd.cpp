/*
 * Divides a window into a grid of child panes, separated by bars the user can drag by mouse or
 * keyboard. Row and column records hold a wanted, a minimum and a current size; RecalcLayout turns
 * wanted sizes into current ones, moves the child windows and invalidates the bars. Input goes
 * through HitTest to StartTracking, OnMouseMove and StopTracking, which changes the wanted sizes
 * or adds and removes panes. Panes are found by control id, which encodes row and column, so ids
 * must match the grid. Create or CreateStatic must succeed before panes can be made or laid out.
 */
#include "platform/frame/SplitterWnd.h"

#include <algorithm>
#include <memory>

#include "platform/controls/WinControls.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/View.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"

using tidemark::frame::detail::MoveChild;

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CANCELMODE()
    ON_WM_KEYDOWN()
    ON_WM_SETCURSOR()
    ON_WM_CAPTURECHANGED()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

constexpr int kTrackerBorder = 1;  // the tracker shows the bar without its border
constexpr int kKeyboardStep = 8;

}  // namespace

// Sizes in pixels. The gap is the distance from one pane to the next, the splitter size is the
// width of the bar drawn in it, and the border share is the distance from the pane's edge to that
// bar. With these values the bar fills the whole gap, 7 = 7 + 2 * 0, and the 2 pixel borders are
// painted over its edges.
CSplitterWnd::CSplitterWnd()
    : m_cxSplitter(7),
      m_cySplitter(7),
      m_cxBorderShare(0),
      m_cyBorderShare(0),
      m_cxSplitterGap(7),
      m_cySplitterGap(7),
      m_cxBorder(2),
      m_cyBorder(2)
{
}

// The splitter owns the two size arrays. The pane objects are not freed here.
CSplitterWnd::~CSplitterWnd()
{
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
}

// ---------------------------------------------------------------------------
// Creation

BOOL CSplitterWnd::CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID)
{
    // An existing window is refused, so the arrays below are not replaced under a live splitter.
    // The limit of 16 comes from the pane ids, which keep row and column in 4 bits each.
    if (!pParentWnd || m_hWnd || m_nMaxRows < 1 || m_nMaxCols < 1 || m_nMaxRows > 16 || m_nMaxCols > 16)
        return FALSE;
    // The scroll styles ask for shared scroll bar controls, created further down from dwStyle.
    // Left in the window style, they would give the splitter standard scroll bars of its own. The
    // border is painted by DrawAllSplitBars instead.
    const DWORD createStyle = dwStyle & ~(WS_HSCROLL | WS_VSCROLL | WS_BORDER);
    // Without CS_DBLCLKS Windows would send no double click messages and OnLButtonDblClk would not
    // run.
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!CWnd::CreateEx(0, cls, nullptr, createStyle | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    delete[] m_pColInfo;
    delete[] m_pRowInfo;
    // The arrays are sized for the maximum, not the current count, so a later split finds its
    // record in place. The window exists before they do; RecalcLayout returns early while they are
    // null, which covers size messages during creation.
    m_pColInfo = new CRowColInfo[static_cast<size_t>(m_nMaxCols)];
    m_pRowInfo = new CRowColInfo[static_cast<size_t>(m_nMaxRows)];
    for (int col = 0; col < m_nMaxCols; ++col)
        m_pColInfo[col] = CRowColInfo{sizeMin.cx, 0, 0};
    for (int row = 0; row < m_nMaxRows; ++row)
        m_pRowInfo[row] = CRowColInfo{sizeMin.cy, 0, 0};
    // Shared scroll bars: one per column below, one per row to the right.
    if (dwStyle & WS_HSCROLL) {
        // Bars are made for the maximum number of columns at once. PlacePanes shows or hides them
        // as the column count changes, so splitting creates no scroll bars.
        for (int col = 0; col < m_nMaxCols; ++col)
            if (!CreateScrollBarCtrl(SBS_HORZ, AFX_IDW_HSCROLL_FIRST + col))
                return FALSE;
        m_bHasHScroll = TRUE;
    }
    if (dwStyle & WS_VSCROLL) {
        for (int row = 0; row < m_nMaxRows; ++row)
            if (!CreateScrollBarCtrl(SBS_VERT, AFX_IDW_VSCROLL_FIRST + row))
                return FALSE;
        m_bHasVScroll = TRUE;
    }
    if (m_bHasHScroll && m_bHasVScroll && !CreateScrollBarCtrl(SBS_SIZEBOX, AFX_IDW_SIZE_BOX))
        return FALSE;
    return TRUE;
}

// The bar starts at 1 by 1 pixel and gets its real place from PlacePanes. For a child window the
// menu argument of CreateWindowEx carries the control id, by which PlacePanes finds the bar again.
BOOL CSplitterWnd::CreateScrollBarCtrl(DWORD dwStyle, UINT nID)
{
    return ::CreateWindowExA(0, WC_SCROLLBARA, nullptr, dwStyle | WS_VISIBLE | WS_CHILD, 0, 0, 1, 1, m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), nullptr, nullptr) != nullptr;
}

// Makes a dynamic splitter: it starts with one pane and can grow to at most 2 by 2. The
// SPLS_DYNAMIC_SPLIT bit is stored in the window style, where SplitRow, SplitColumn and the
// tracking code look for it.
BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                          DWORD dwStyle, UINT nID)
{
    if (nMaxRows < 1 || nMaxRows > 2 || nMaxCols < 1 || nMaxCols > 2 || !pContext || !pContext->m_pNewViewClass)
        return FALSE;
    m_nMaxRows = nMaxRows;
    m_nMaxCols = nMaxCols;
    m_nRows = m_nCols = 1;
    if (!CreateCommon(pParentWnd, sizeMin, dwStyle | SPLS_DYNAMIC_SPLIT, nID))
        return FALSE;
    // Kept because SplitRow and SplitColumn create their new panes from the same view class.
    m_pDynamicViewClass = pContext->m_pNewViewClass;
    return CreateView(0, 0, m_pDynamicViewClass, CSize(0, 0), pContext);
}

// Makes a splitter whose rows and columns exist from the start, with minimum sizes of zero. No
// panes are created here; the caller fills the cells through CreateView.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    if (nRows < 1 || nRows > 16 || nCols < 1 || nCols > 16)
        return FALSE;
    m_nRows = m_nMaxRows = nRows;
    m_nCols = m_nMaxCols = nCols;
    return CreateCommon(pParentWnd, CSize(0, 0), dwStyle, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    // The check is against the maximum counts because a split creates its panes in the new row or
    // column before m_nRows or m_nCols is raised.
    if (!m_hWnd || row < 0 || col < 0 || row >= m_nMaxRows || col >= m_nMaxCols || !pViewClass)
        return FALSE;
    if (GetDlgItem(IdFromRowCol(row, col)))
        return FALSE;  // the pane exists already
    // The size given here becomes the wanted size of the whole row and column, so with several
    // panes in one row the last call decides its height. SplitRow passes each column's present
    // wanted width to leave it unchanged.
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    m_pRowInfo[row].nIdealSize = sizeInit.cy;

    // Without a context the new pane shows the document of the active one.
    bool sendInitialUpdate = false;
    // Must be declared at this level, since pContext may point to it until the pane has been
    // created.
    CCreateContext own;
    if (!pContext) {
        if (auto* old = DYNAMIC_DOWNCAST(CView, GetActivePane())) {
            own.m_pLastView = old;
            own.m_pCurrentDoc = old->GetDocument();
            if (own.m_pCurrentDoc)
                own.m_pNewDocTemplate = own.m_pCurrentDoc->GetDocTemplate();
        }
        pContext = &own;
        // With a context from the caller this function sends no initial update; a pane made for a
        // split gets it below, once its window exists.
        sendInitialUpdate = true;
    }
    CObject* object = pViewClass->CreateObject();
    auto* pane = DYNAMIC_DOWNCAST(CWnd, object);
    // Reached when no object was created or when it is not a window. Deleting a null pointer does
    // nothing, so both cases share this path.
    if (!pane) {
        delete object;
        return FALSE;
    }
    // Determined before Create, because a view may have deleted itself by the time a failed Create
    // returns. Asking the object afterwards, or deleting it a second time, would touch freed
    // memory.
    const bool selfDeleting = pane->IsKindOf(RUNTIME_CLASS(CView));
    if (!pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(CPoint(0, 0), sizeInit), this,
                      static_cast<UINT>(IdFromRowCol(row, col)), pContext)) {
        if (!selfDeleting)
            delete pane;
        return FALSE;
    }
    if (sendInitialUpdate)
        pane->SendMessage(WM_INITIALUPDATE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Attributes

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    // Both results are set to zero first, so a row out of range or a splitter not yet created
    // gives zeros instead of leaving the caller's variables unset.
    cyCur = cyMin = 0;
    if (row >= 0 && row < m_nMaxRows && m_pRowInfo) {
        cyCur = m_pRowInfo[row].nCurSize;
        cyMin = m_pRowInfo[row].nMinSize;
    }
}

// Changes the wanted and minimum size only. The panes stay where they are until the next
// RecalcLayout computes nCurSize from them.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row >= 0 && row < m_nMaxRows && m_pRowInfo) {
        m_pRowInfo[row].nIdealSize = cyIdeal;
        m_pRowInfo[row].nMinSize = cyMin;
    }
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = cxMin = 0;
    if (col >= 0 && col < m_nMaxCols && m_pColInfo) {
        cxCur = m_pColInfo[col].nCurSize;
        cxMin = m_pColInfo[col].nMinSize;
    }
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col >= 0 && col < m_nMaxCols && m_pColInfo) {
        m_pColInfo[col].nIdealSize = cxIdeal;
        m_pColInfo[col].nMinSize = cxMin;
    }
}

DWORD CSplitterWnd::GetScrollStyle() const
{
    return (m_bHasHScroll ? WS_HSCROLL : 0u) | (m_bHasVScroll ? WS_VSCROLL : 0u);
}

// Sets the flags that GetInsideRect and PlacePanes read. It creates no scroll bar controls and
// does not redo the layout.
void CSplitterWnd::SetScrollStyle(DWORD dwStyle)
{
    m_bHasHScroll = (dwStyle & WS_HSCROLL) != 0;
    m_bHasVScroll = (dwStyle & WS_VSCROLL) != 0;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (!m_hWnd)
        return nullptr;
    return CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IdFromRowCol(row, col)));
}

// Accepts direct children only; a control inside a pane is not a pane. pRow and pCol are written
// only on success, and either may be null.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol)
{
    if (!pWnd || !pWnd->m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    const int id = ::GetDlgCtrlID(pWnd->m_hWnd) - AFX_IDW_PANE_FIRST;
    if (id < 0 || id > 0xFF)
        return FALSE;
    // Reverses the id layout of 16 ids per row: an offset of 18 from the first pane id means row
    // 1, column 2.
    const int row = id / 16;
    const int col = id % 16;
    // Compared with the current counts, so a pane just created for a split is not reported until
    // the split has been completed.
    if (row >= m_nRows || col >= m_nCols)
        return FALSE;
    if (pRow)
        *pRow = row;
    if (pCol)
        *pCol = col;
    return TRUE;
}

// The frame's active view comes first, and the focus window is tried only when there is none. An
// active view that lies outside this splitter gives null, even if one of the panes has the focus.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    CWnd* view = nullptr;
    if (CFrameWnd* frame = GetParentFrame())
        view = frame->GetActiveView();
    if (!view)
        view = CWnd::FromHandlePermanent(::GetFocus());
    if (view && !IsChildPane(view, pRow, pCol))
        view = nullptr;
    return view;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    // A window passed in takes precedence over row and col, so StopTracking can pass -1 for both.
    CWnd* pane = pWnd ? pWnd : GetPane(row, col);
    if (!pane)
        return;
    if (auto* view = DYNAMIC_DOWNCAST(CView, pane)) {
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(view);
    } else if (pane->m_hWnd) {
        ::SetFocus(pane->m_hWnd);
    }
}

BOOL CSplitterWnd::CanActivateNext(BOOL) { return m_nRows > 1 || m_nCols > 1; }

void CSplitterWnd::ActivateNext(BOOL bPrev)
{
    int row = 0;
    int col = 0;
    if (!GetActivePane(&row, &col))
        return;
    // Panes in reading order, wrapping at either end.
    const int count = m_nRows * m_nCols;
    int index = row * m_nCols + col;
    index = (index + (bPrev ? count - 1 : 1)) % count;
    SetActivePane(index / m_nCols, index % m_nCols);
}

// ---------------------------------------------------------------------------
// Layout

void CSplitterWnd::GetInsideRect(CRect& rect) const
{
    GetClientRect(&rect);
    if (m_bHasVScroll)
        rect.right -= ::GetSystemMetrics(SM_CXVSCROLL);
    if (m_bHasHScroll)
        rect.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
    rect.InflateRect(-m_cxBorder, -m_cyBorder);
}

// Hands out nSize from first to last. Each entry gets its wanted size as far as there is room, and
// the last one takes the rest. With 200 pixels, a gap of 7 and a wanted size of 120 the first gets
// 120 and the last 200 - 120 - 7 = 73.
void CSplitterWnd::LayoutRowCol(CRowColInfo* pInfoArray, int nMax, int nSize, int nSizeSplitter)
{
    if (!pInfoArray || nMax < 1)
        return;
    nSize = std::max(nSize, 0);
    // A row or column asked to be smaller than its minimum is not shown.
    for (int i = 0; i < nMax - 1; ++i) {
        if (pInfoArray[i].nIdealSize < pInfoArray[i].nMinSize)
            pInfoArray[i].nIdealSize = 0;
    }
    int remaining = nSize;
    for (int i = 0; i < nMax; ++i) {
        CRowColInfo& info = pInfoArray[i];
        // The remainder can be negative, since the gap is taken off even when an entry has used up
        // the space.
        if (remaining <= 0) {
            info.nCurSize = 0;
            continue;
        }
        if (i > 0 && remaining < info.nMinSize) {
            // No room for this one: the previous one takes what is left.
            pInfoArray[i - 1].nCurSize += remaining + nSizeSplitter;
            info.nCurSize = 0;
            remaining = 0;
            continue;
        }
        info.nCurSize = i == nMax - 1 ? remaining : std::min(std::max(info.nIdealSize, 0), remaining);
        remaining -= info.nCurSize + nSizeSplitter;
    }
}

void AfxLayoutRowCol(CSplitterWnd::CRowColInfo* pInfoArray, int nMax, int nSize, int nSizeSplitter)
{
    CSplitterWnd::LayoutRowCol(pInfoArray, nMax, nSize, nSizeSplitter);
}

// Applies the current sizes to the child windows and changes no sizes itself, so LayoutRowCol must
// have run for both directions before it.
void CSplitterWnd::PlacePanes()
{
    CRect inside;
    GetInsideRect(inside);
    CRect client;
    GetClientRect(&client);
    // Shared scroll bars follow their columns and rows.
    if (m_bHasHScroll) {
        const int cy = ::GetSystemMetrics(SM_CYHSCROLL);
        int x = inside.left;
        for (int col = 0; col < m_nMaxCols; ++col) {
            HWND bar = ::GetDlgItem(m_hWnd, AFX_IDW_HSCROLL_FIRST + col);
            if (!bar)
                continue;
            // Bars beyond the current columns get no width and are hidden. They come last, so the
            // gap still added for them moves no visible bar.
            const int cx = col < m_nCols ? m_pColInfo[col].nCurSize : 0;
            MoveChild(bar, CRect(x, client.bottom - cy, x + cx, client.bottom));
            ::ShowWindow(bar, col < m_nCols ? SW_SHOWNA : SW_HIDE);
            x += cx + m_cxSplitterGap;
        }
    }
    if (m_bHasVScroll) {
        const int cx = ::GetSystemMetrics(SM_CXVSCROLL);
        int y = inside.top;
        for (int row = 0; row < m_nMaxRows; ++row) {
            HWND bar = ::GetDlgItem(m_hWnd, AFX_IDW_VSCROLL_FIRST + row);
            if (!bar)
                continue;
            const int cy = row < m_nRows ? m_pRowInfo[row].nCurSize : 0;
            MoveChild(bar, CRect(client.right - cx, y, client.right, y + cy));
            ::ShowWindow(bar, row < m_nRows ? SW_SHOWNA : SW_HIDE);
            y += cy + m_cySplitterGap;
        }
    }
    if (HWND box = ::GetDlgItem(m_hWnd, AFX_IDW_SIZE_BOX))
        MoveChild(box, CRect(client.right - ::GetSystemMetrics(SM_CXVSCROLL),
                             client.bottom - ::GetSystemMetrics(SM_CYHSCROLL), client.right, client.bottom));
    int y = inside.top;
    for (int row = 0; row < m_nRows; ++row) {
        const int cy = m_pRowInfo[row].nCurSize;
        int x = inside.left;
        for (int col = 0; col < m_nCols; ++col) {
            const int cx = m_pColInfo[col].nCurSize;
            if (HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col)))
                MoveChild(pane, CRect(x, y, x + cx, y + cy));
            x += cx + m_cxSplitterGap;
        }
        y += cy + m_cySplitterGap;
    }
}

// The order matters: sizes first, then the windows that use them, then the bars between them. It
// has to run after a change of wanted sizes, minimums or counts for that change to show.
void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd || !m_pColInfo || !m_pRowInfo)
        return;
    CRect inside;
    GetInsideRect(inside);
    LayoutRowCol(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
    LayoutRowCol(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);
    PlacePanes();
    // Without a DC the bars are only invalidated, and OnPaint draws them later.
    DrawAllSplitBars(nullptr, inside.right, inside.bottom);
}

// ---------------------------------------------------------------------------
// Drawing

void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rectArg)
{
    if (!pDC) {
        ::RedrawWindow(m_hWnd, &rectArg, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        return;
    }
    CRect rect = rectArg;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    switch (nType) {
    case splitBorder:
        pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        rect.InflateRect(-1, -1);
        pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_WINDOWFRAME), face);
        // Returns without the fill below, because the rectangle encloses a pane and only its two
        // outer pixel rings belong to the border.
        return;
    case splitBox:
        pDC->Draw3dRect(&rect, face, ::GetSysColor(COLOR_WINDOWFRAME));
        rect.InflateRect(-1, -1);
        pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
        rect.InflateRect(-1, -1);
        break;
    case splitIntersection:
    case splitBar:
    default:
        break;
    }
    pDC->FillSolidRect(&rect, face);
}

void CSplitterWnd::DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside)
{
    CRect client;
    GetClientRect(&client);
    // Column bars, top to bottom of the window.
    int x = client.left + m_cxBorder;
    for (int col = 0; col + 1 < m_nCols; ++col) {
        // Moves from the pane's left edge to its bar. With a first column of 100 and a border of 2
        // the bar covers 102 up to but not including 109, and the next pane starts at 109.
        x += m_pColInfo[col].nCurSize + m_cxBorderShare;
        if (x > cxInside)
            break;
        OnDrawSplitter(pDC, splitBar, CRect(x, client.top, x + m_cxSplitter, client.bottom));
        x += m_cxSplitterGap - m_cxBorderShare;
    }
    // Row bars, across the window.
    int y = client.top + m_cyBorder;
    for (int row = 0; row + 1 < m_nRows; ++row) {
        y += m_pRowInfo[row].nCurSize + m_cyBorderShare;
        if (y > cyInside)
            break;
        OnDrawSplitter(pDC, splitBar, CRect(client.left, y, client.right, y + m_cySplitter));
        y += m_cySplitterGap - m_cyBorderShare;
    }
    // When only invalidating, the bars are enough.
    if (!pDC || m_cxBorder == 0 || m_cyBorder == 0)
        return;
    // The border around each pane.
    x = client.left;
    for (int col = 0; col < m_nCols; ++col) {
        // Each frame extends one border width beyond its pane on both sides, so it reaches into
        // the neighbouring bar. The frames are therefore drawn after the bars, which would
        // otherwise cover them. Taking 2 * m_cxBorder off the step below brings x back to the
        // border width before the next pane.
        const int cx = m_pColInfo[col].nCurSize + 2 * m_cxBorder;
        y = client.top;
        for (int row = 0; row < m_nRows; ++row) {
            const int cy = m_pRowInfo[row].nCurSize + 2 * m_cyBorder;
            OnDrawSplitter(pDC, splitBorder, CRect(x, y, x + cx, y + cy));
            y += cy + m_cySplitterGap - 2 * m_cyBorder;
        }
        x += cx + m_cxSplitterGap - 2 * m_cxBorder;
    }
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    client.InflateRect(-m_cxBorder, -m_cyBorder);
    CRect inside;
    GetInsideRect(inside);
    // A split box appears only while another row can still be added. HitTest repeats this
    // condition and rectangle, so both must change together.
    if (m_bHasVScroll && m_nRows < m_nMaxRows)
        OnDrawSplitter(&dc, splitBox, CRect(inside.right, client.top, client.right, client.top + m_cySplitter));
    if (m_bHasHScroll && m_nCols < m_nMaxCols)
        OnDrawSplitter(&dc, splitBox, CRect(client.left, inside.bottom, client.left + m_cxSplitter, client.bottom));
    DrawAllSplitBars(&dc, inside.right, inside.bottom);
    // Where a row bar crosses a column bar.
    int y = inside.top;
    for (int row = 0; row + 1 < m_nRows; ++row) {
        y += m_pRowInfo[row].nCurSize;
        int x = inside.left;
        for (int col = 0; col + 1 < m_nCols; ++col) {
            x += m_pColInfo[col].nCurSize;
            OnDrawSplitter(&dc, splitIntersection, CRect(x, y, x + m_cxSplitterGap, y + m_cySplitterGap));
            x += m_cxSplitterGap;
        }
        y += m_cySplitterGap;
    }
}

// Reports the background as erased. Panes and painted bars cover the window, and erasing first
// would make it flicker.
BOOL CSplitterWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    // A minimized or empty window keeps its last layout; laying out at zero would set the current
    // sizes to zero.
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0)
        RecalcLayout();
    CWnd::OnSize(nType, cx, cy);
}

// ---------------------------------------------------------------------------
// Hit testing and tracking

int CSplitterWnd::HitTest(CPoint pt) const
{
    CRect client;
    GetClientRect(&client);
    client.InflateRect(-m_cxBorder, -m_cyBorder);
    CRect inside;
    GetInsideRect(inside);
    if (m_bHasVScroll && m_nRows < m_nMaxRows &&
        CRect(inside.right, client.top, client.right, client.top + m_cySplitter).PtInRect(pt))
        return vSplitterBox;
    if (m_bHasHScroll && m_nCols < m_nMaxCols &&
        CRect(client.left, inside.bottom, client.left + m_cxSplitter, client.bottom).PtInRect(pt))
        return hSplitterBox;
    // The bars include the panes' borders beside them.
    int col = 0;
    CRect rect = client;
    // The rectangle keeps the full client height while its left and right edges step from bar to
    // bar. If no bar matches, col ends at m_nCols - 1, which is not the index of a bar and so
    // serves as "none".
    for (; col < m_nCols - 1; ++col) {
        rect.left += m_pColInfo[col].nCurSize;
        rect.right = rect.left + m_cxSplitterGap;
        if (rect.PtInRect(pt))
            break;
        rect.left = rect.right;
    }
    int row = 0;
    rect = client;
    for (; row < m_nRows - 1; ++row) {
        rect.top += m_pRowInfo[row].nCurSize;
        rect.bottom = rect.top + m_cySplitterGap;
        if (rect.PtInRect(pt))
            break;
        rect.top = rect.bottom;
    }
    if (col != m_nCols - 1) {
        if (row != m_nRows - 1)
            return splitterIntersection1 + row * 15 + col;
        return hSplitterBar1 + col;
    }
    if (row != m_nRows - 1)
        return vSplitterBar1 + row;
    return noHit;
}

// Besides the rectangle this sets m_ptTrackOffset and narrows m_rectLimit for the drag. The limit
// must hold the inside rectangle before the first call. For a crossing it is called once per
// direction, and each call narrows its own direction.
void CSplitterWnd::GetHitRect(int ht, CRect& rectHit)
{
    CRect client;
    GetClientRect(&client);
    client.InflateRect(-m_cxBorder, -m_cyBorder);
    int x = client.left;
    int y = client.top;
    int cx = client.Width();
    int cy = client.Height();
    m_ptTrackOffset = CPoint(0, 0);
    if (ht == vSplitterBox) {
        cy = m_cySplitter;
        // Centres the bar on the pointer: for a height of 7 the offset is -3, so a pointer at 105
        // puts the top edge at 102.
        m_ptTrackOffset.y = -(cy / 2);
        m_rectLimit.bottom -= cy;
    } else if (ht == hSplitterBox) {
        cx = m_cxSplitter;
        m_ptTrackOffset.x = -(cx / 2);
        m_rectLimit.right -= cx;
    } else if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
        // Between the top of the row above and the bottom of the row below.
        cy = m_cySplitter;
        m_ptTrackOffset.y = -(cy / 2);
        const int row = ht - vSplitterBar1;
        for (int r = 0; r < row; ++r)
            y += m_pRowInfo[r].nCurSize + m_cySplitterGap;
        m_rectLimit.top = y;
        y += m_pRowInfo[row].nCurSize + m_cyBorderShare;
        // The limit applies to the bar's top edge, hence the bar's own height is taken off. With
        // rows of 100 and 93, a gap of 7 and a border of 2, the top may move from 2 to 102 + 7 +
        // 93 - 7 = 195.
        m_rectLimit.bottom = std::min<LONG>(m_rectLimit.bottom, y + m_cySplitterGap + m_pRowInfo[row + 1].nCurSize - cy);
    } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
        cx = m_cxSplitter;
        m_ptTrackOffset.x = -(cx / 2);
        const int col = ht - hSplitterBar1;
        for (int c = 0; c < col; ++c)
            x += m_pColInfo[c].nCurSize + m_cxSplitterGap;
        m_rectLimit.left = x;
        x += m_pColInfo[col].nCurSize + m_cxBorderShare;
        m_rectLimit.right = std::min<LONG>(m_rectLimit.right, x + m_cxSplitterGap + m_pColInfo[col + 1].nCurSize - cx);
    }
    rectHit = CRect(x, y, x + cx, y + cy);
}

void CSplitterWnd::SetSplitCursor(int ht)
{
    LPCSTR cursor = IDC_ARROW;
    if (ht == vSplitterBox || (ht >= vSplitterBar1 && ht <= vSplitterBar15))
        cursor = IDC_SIZENS;
    else if (ht == hSplitterBox || (ht >= hSplitterBar1 && ht <= hSplitterBar15))
        cursor = IDC_SIZEWE;
    else if (ht == bothSplitterBox || (ht >= splitterIntersection1 && ht <= splitterIntersection225))
        cursor = IDC_SIZEALL;
    ::SetCursor(::LoadCursorA(nullptr, cursor));
}

// Inverts the pixels through a halftone pattern, so drawing the same rectangle twice restores the
// screen. Each call that shows the tracker must be matched by one with the same rectangle before
// it moves or goes away.
void CSplitterWnd::OnInvertTracker(const CRect& rect)
{
    if (rect.IsRectEmpty())
        return;
    CClientDC dc(this);
    CBrush* brush = CDC::GetHalftoneBrush();
    CBrush* old = dc.SelectObject(brush);
    dc.PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), PATINVERT);
    dc.SelectObject(old);
}

// Begins a drag and draws the tracker. For a crossing m_rectTracker is the row bar and
// m_rectTracker2 the column bar; a single bar of either kind uses m_rectTracker alone.
void CSplitterWnd::StartTracking(int ht)
{
    if (ht == noHit || m_bTracking)
        return;
    GetInsideRect(m_rectLimit);
    if (ht >= splitterIntersection1 && ht <= splitterIntersection225) {
        const int row = (ht - splitterIntersection1) / 15;
        const int col = (ht - splitterIntersection1) % 15;
        GetHitRect(row + vSplitterBar1, m_rectTracker);
        // The second GetHitRect resets the whole offset to zero before setting x, so the y part of
        // the first call is saved and put back.
        const int yOffset = m_ptTrackOffset.y;
        m_bTracking2 = TRUE;
        GetHitRect(col + hSplitterBar1, m_rectTracker2);
        m_ptTrackOffset.y = yOffset;
    } else if (ht == bothSplitterBox) {
        GetHitRect(vSplitterBox, m_rectTracker);
        const int yOffset = m_ptTrackOffset.y;
        m_bTracking2 = TRUE;
        GetHitRect(hSplitterBox, m_rectTracker2);
        m_ptTrackOffset.y = yOffset;
    } else {
        GetHitRect(ht, m_rectTracker);
    }
    m_hWndFocusBeforeTrack = ::GetFocus();
    ::SetCapture(m_hWnd);
    m_bTracking = TRUE;
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
    m_htTrack = ht;
    SetSplitCursor(ht);
}

// Ends a drag, applying it if bAccept is set and dropping it otherwise. Calls without a drag in
// progress do nothing, so a stray button release or cancel message is harmless.
void CSplitterWnd::StopTracking(BOOL bAccept)
{
    if (!m_bTracking)
        return;
    m_bTracking = FALSE;  // before the capture goes, which comes back here
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The trackers are erased before anything moves. After a new layout, inverting the same
    // rectangles would hit changed pixels and leave marks.
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
    const bool both = m_bTracking2;
    m_bTracking2 = FALSE;
    CWnd* oldActive = GetActivePane();
    m_rectTracker.OffsetRect(-kTrackerBorder, -kTrackerBorder);
    m_rectTracker2.OffsetRect(-kTrackerBorder, -kTrackerBorder);
    if (bAccept) {
        const int ht = m_htTrack;
        if (ht == vSplitterBox) {
            SplitRow(m_rectTracker.top);
        } else if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
            // Tracking a bar only changes wanted sizes or deletes a row, so a layout follows here.
            // SplitRow and SplitColumn do their own.
            TrackRowSize(m_rectTracker.top, ht - vSplitterBar1);
            RecalcLayout();
        } else if (ht == hSplitterBox) {
            SplitColumn(m_rectTracker.left);
        } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
            TrackColumnSize(m_rectTracker.left, ht - hSplitterBar1);
            RecalcLayout();
        } else if (ht >= splitterIntersection1 && ht <= splitterIntersection225) {
            TrackRowSize(m_rectTracker.top, (ht - splitterIntersection1) / 15);
            TrackColumnSize(m_rectTracker2.left, (ht - splitterIntersection1) % 15);
            RecalcLayout();
        } else if (ht == bothSplitterBox && both) {
            SplitRow(m_rectTracker.top);
            SplitColumn(m_rectTracker2.left);
        }
    }
    // The accepted change may have destroyed this pane. It is compared by address first and passed
    // on only if it is still the active one.
    if (oldActive && oldActive == GetActivePane())
        SetActivePane(-1, -1, oldActive);
}

// Turns the bar's new position into a wanted height for the row above it. If that row or the one
// below would fall under its minimum, a dynamic splitter deletes it; without the dynamic style the
// row stays and LayoutRowCol settles the sizes.
void CSplitterWnd::TrackRowSize(int y, int row)
{
    if (row < 0 || row + 1 >= m_nRows)
        return;
    // The new height in the coordinates of the row's first pane.
    CPoint pt(0, y);
    if (CWnd* pane = GetPane(row, 0))
        ::MapWindowPoints(m_hWnd, pane->m_hWnd, &pt, 1);
    m_pRowInfo[row].nIdealSize = pt.y;
    if (pt.y < m_pRowInfo[row].nMinSize) {
        m_pRowInfo[row].nIdealSize = 0;
        if (GetStyle() & SPLS_DYNAMIC_SPLIT)
            DeleteRow(row);
    } else if (m_pRowInfo[row].nCurSize + m_pRowInfo[row + 1].nCurSize < pt.y + m_pRowInfo[row + 1].nMinSize) {
        if (GetStyle() & SPLS_DYNAMIC_SPLIT)
            DeleteRow(row + 1);
    }
}

// The same steps as TrackRowSize for a column bar, measured in the column's pane in row 0.
void CSplitterWnd::TrackColumnSize(int x, int col)
{
    if (col < 0 || col + 1 >= m_nCols)
        return;
    CPoint pt(x, 0);
    if (CWnd* pane = GetPane(0, col))
        ::MapWindowPoints(m_hWnd, pane->m_hWnd, &pt, 1);
    m_pColInfo[col].nIdealSize = pt.x;
    if (pt.x < m_pColInfo[col].nMinSize) {
        m_pColInfo[col].nIdealSize = 0;
        if (GetStyle() & SPLS_DYNAMIC_SPLIT)
            DeleteColumn(col);
    } else if (m_pColInfo[col].nCurSize + m_pColInfo[col + 1].nCurSize < pt.x + m_pColInfo[col + 1].nMinSize) {
        if (GetStyle() & SPLS_DYNAMIC_SPLIT)
            DeleteColumn(col + 1);
    }
}

void CSplitterWnd::OnMouseMove(UINT, CPoint pt)
{
    if (!m_bTracking) {
        SetSplitCursor(HitTest(pt));
        return;
    }
    pt.Offset(m_ptTrackOffset);
    // std::clamp requires the upper bound not to be below the lower one. A very small window can
    // give an inverted limit, so the upper bound is raised to the lower first.
    pt.x = std::clamp<LONG>(pt.x, m_rectLimit.left, std::max(m_rectLimit.left, m_rectLimit.right));
    pt.y = std::clamp<LONG>(pt.y, m_rectLimit.top, std::max(m_rectLimit.top, m_rectLimit.bottom));
    const int ht = m_htTrack;
    const bool rows = ht == vSplitterBox || (ht >= vSplitterBar1 && ht <= vSplitterBar15);
    const bool cols = ht == hSplitterBox || (ht >= hSplitterBar1 && ht <= hSplitterBar15);
    // A row bar, or the row part of a crossing, moves vertically only. Nothing is drawn while the
    // position is unchanged, which avoids flicker.
    if (rows || (!cols && m_rectTracker.top != pt.y)) {
        if (m_rectTracker.top != pt.y) {
            OnInvertTracker(m_rectTracker);
            m_rectTracker.OffsetRect(0, pt.y - m_rectTracker.top);
            OnInvertTracker(m_rectTracker);
        }
    }
    if (cols) {
        if (m_rectTracker.left != pt.x) {
            OnInvertTracker(m_rectTracker);
            m_rectTracker.OffsetRect(pt.x - m_rectTracker.left, 0);
            OnInvertTracker(m_rectTracker);
        }
    } else if (m_bTracking2 && m_rectTracker2.left != pt.x) {
        OnInvertTracker(m_rectTracker2);
        m_rectTracker2.OffsetRect(pt.x - m_rectTracker2.left, 0);
        OnInvertTracker(m_rectTracker2);
    }
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint pt)
{
    if (!m_bTracking)
        StartTracking(HitTest(pt));
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint) { StopTracking(TRUE); }

void CSplitterWnd::OnLButtonDblClk(UINT, CPoint pt)
{
    const int ht = HitTest(pt);
    // The first click of a double click may have left a drag open. It is dropped, so the button
    // release that follows finds nothing to accept.
    StopTracking(FALSE);
    CRect inside;
    GetInsideRect(inside);
    // A double click on a split box splits in the middle.
    if (ht == vSplitterBox && m_nRows < m_nMaxRows)
        SplitRow(inside.Height() / 2);
    else if (ht == hSplitterBox && m_nCols < m_nMaxCols)
        SplitColumn(inside.Width() / 2);
}

void CSplitterWnd::OnCancelMode()
{
    StopTracking(FALSE);
    CWnd::OnCancelMode();
}

void CSplitterWnd::OnCaptureChanged(CWnd* pWnd)
{
    // Another window has taken the capture, so button messages may no longer arrive here and the
    // drag is dropped. When StopTracking releases the capture itself, m_bTracking is already clear
    // and this does nothing.
    if (m_bTracking && (!pWnd || pWnd->m_hWnd != m_hWnd))
        StopTracking(FALSE);
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_bTracking) {
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    CPoint pt = m_rectTracker.TopLeft();
    if (m_bTracking2)
        pt.x = m_rectTracker2.left;
    // Works back to the pointer position that would give the present tracker, because OnMouseMove
    // adds the offset again. A top of 102 with offset -3 gives 105; the down key makes it 113, and
    // the tracker lands at 110. The mouse limits thus hold for the keys too.
    pt -= m_ptTrackOffset;
    switch (nChar) {
    case VK_RETURN:
        StopTracking(TRUE);
        return;
    case VK_ESCAPE:
        StopTracking(FALSE);
        return;
    case VK_LEFT:
        pt.x -= kKeyboardStep;
        break;
    case VK_RIGHT:
        pt.x += kKeyboardStep;
        break;
    case VK_UP:
        pt.y -= kKeyboardStep;
        break;
    case VK_DOWN:
        pt.y += kKeyboardStep;
        break;
    default:
        return;
    }
    OnMouseMove(0, pt);
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The cursor over the bars is set by the mouse moves.
    if (nHitTest == HTCLIENT && pWnd == this && !m_bTracking)
        return TRUE;
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// Starts a drag without the mouse, on the first crossing or bar if there is one and otherwise on a
// split box for adding a row or column. OnKeyDown then moves the tracker and ends the drag.
// Returns FALSE when the grid is a single pane that cannot be split.
BOOL CSplitterWnd::DoKeyboardSplit()
{
    int ht = noHit;
    if (m_nRows > 1 && m_nCols > 1)
        ht = splitterIntersection1;
    else if (m_nRows > 1)
        ht = vSplitterBar1;
    else if (m_nCols > 1)
        ht = hSplitterBar1;
    else if (m_nMaxRows > 1)
        ht = vSplitterBox;
    else if (m_nMaxCols > 1)
        ht = hSplitterBox;
    if (ht == noHit)
        return FALSE;
    StartTracking(ht);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Dynamic splitting

void CSplitterWnd::DeleteView(int row, int col)
{
    CWnd* pane = GetPane(row, col);
    if (!pane)
        return;
    // The pane going away cannot stay the active one.
    if (GetActivePane() == pane) {
        // If the next pane could not take over, the frame would still hold this view as active
        // after its window is gone, so it is cleared explicitly.
        ActivateNext(FALSE);
        if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == pane)
            frame->SetActiveView(nullptr);
    }
    pane->DestroyWindow();
}

namespace {

// The size left for a new pane split off at `before`, or -1 when either
// part would be smaller than the minimum.
int SizeAfterSplit(const CSplitterWnd::CRowColInfo& info, int before, int gap)
{
    if (before < info.nMinSize)
        return -1;
    const int after = info.nCurSize - before - gap;
    return after < info.nMinSize ? -1 : after;
}

}  // namespace

// Splits the last row at cyBefore, measured from the top of the client area, and returns FALSE
// with the row count unchanged if that is not possible. SplitColumn does the same for columns.
BOOL CSplitterWnd::SplitRow(int cyBefore)
{
    if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nRows >= m_nMaxRows || !m_pDynamicViewClass)
        return FALSE;
    // The rows start below the border, so this gives the distance from the inside top.
    cyBefore -= m_cyBorder;
    const int rowNew = m_nRows;
    const int cyNew = SizeAfterSplit(m_pRowInfo[rowNew - 1], cyBefore, m_cySplitterGap);
    if (cyNew < 0)
        return FALSE;
    for (int col = 0; col < m_nCols; ++col)
        if (!CreateView(rowNew, col, m_pDynamicViewClass, CSize(m_pColInfo[col].nIdealSize, cyNew), nullptr)) {
            // One pane failed, so those already made for this row are destroyed. Left behind, they
            // would lie outside the counted grid and make the next attempt fail because their ids
            // are taken.
            for (int c = 0; c < col; ++c)
                if (CWnd* pane = GetPane(rowNew, c))
                    pane->DestroyWindow();
            return FALSE;
        }
    m_pRowInfo[rowNew - 1].nIdealSize = cyBefore;
    // Raised only after the whole row exists, so IsChildPane and the layout do not see a
    // half-filled row.
    m_nRows = rowNew + 1;
    RecalcLayout();
    return TRUE;
}

BOOL CSplitterWnd::SplitColumn(int cxBefore)
{
    if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nCols >= m_nMaxCols || !m_pDynamicViewClass)
        return FALSE;
    cxBefore -= m_cxBorder;
    // As in SplitRow, the new column's panes are created under ids beyond the current count, which
    // is raised only once they all exist.
    const int colNew = m_nCols;
    const int cxNew = SizeAfterSplit(m_pColInfo[colNew - 1], cxBefore, m_cxSplitterGap);
    if (cxNew < 0)
        return FALSE;
    for (int row = 0; row < m_nRows; ++row)
        if (!CreateView(row, colNew, m_pDynamicViewClass, CSize(cxNew, m_pRowInfo[row].nIdealSize), nullptr)) {
            for (int r = 0; r < row; ++r)
                if (CWnd* pane = GetPane(r, colNew))
                    pane->DestroyWindow();
            return FALSE;
        }
    m_pColInfo[colNew - 1].nIdealSize = cxBefore;
    m_nCols = colNew + 1;
    RecalcLayout();
    return TRUE;
}

// Removes a row and closes the gap in ids and size records. The last remaining row cannot be
// deleted.
void CSplitterWnd::DeleteRow(int rowDelete)
{
    if (m_nRows <= 1 || rowDelete < 0 || rowDelete >= m_nRows)
        return;
    // The row count is still the old one here, because DeleteView may call ActivateNext, which
    // steps through the whole grid. If the active pane is in this row, activation moves on as its
    // panes go.
    for (int col = 0; col < m_nCols; ++col)
        DeleteView(rowDelete, col);
    // The panes below move up one row.
    for (int row = rowDelete + 1; row < m_nRows; ++row) {
        for (int col = 0; col < m_nCols; ++col)
            if (CWnd* pane = GetPane(row, col))
                pane->SetDlgCtrlID(IdFromRowCol(row - 1, col));
        m_pRowInfo[row - 1] = m_pRowInfo[row];
    }
    --m_nRows;
    RecalcLayout();
}

void CSplitterWnd::DeleteColumn(int colDelete)
{
    if (m_nCols <= 1 || colDelete < 0 || colDelete >= m_nCols)
        return;
    for (int row = 0; row < m_nRows; ++row)
        DeleteView(row, colDelete);
    // Panes to the right move one column to the left in ascending order, so no two share an id,
    // and their size records go with them.
    for (int col = colDelete + 1; col < m_nCols; ++col) {
        for (int row = 0; row < m_nRows; ++row)
            if (CWnd* pane = GetPane(row, col))
                pane->SetDlgCtrlID(IdFromRowCol(row, col - 1));
        m_pColInfo[col - 1] = m_pColInfo[col];
    }
    --m_nCols;
    RecalcLayout();
}

BOOL CSplitterWnd::DoScroll(CView* pViewFrom, UINT nScrollCode, BOOL bDoScroll)
{
    return pViewFrom ? pViewFrom->OnScroll(nScrollCode, 0, bDoScroll) : FALSE;
}

BOOL CSplitterWnd::DoScrollBy(CView* pViewFrom, CSize sizeScroll, BOOL bDoScroll)
{
    return pViewFrom ? pViewFrom->OnScrollBy(sizeScroll, bDoScroll) : FALSE;
}

// A shared bar scrolls the view in the active pane, whichever column the bar stands under. Nothing
// happens if the active pane is not a view.
void CSplitterWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    if (auto* view = DYNAMIC_DOWNCAST(CView, GetActivePane()))
        DoScroll(view, MAKEWORD(nSBCode, 0xFF), TRUE), static_cast<void>(nPos);
}

void CSplitterWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    if (auto* view = DYNAMIC_DOWNCAST(CView, GetActivePane()))
        DoScroll(view, MAKEWORD(0xFF, nSBCode), TRUE), static_cast<void>(nPos);
}
