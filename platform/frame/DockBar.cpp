/*
 * Arranges control bars in rows along a side of a frame or inside a floating mini frame, and saves
 * and restores that arrangement. A dock bar's m_rows holds the order while each bar's m_pDockBar
 * points back to it, and the two must change together. The frame's layout pass reaches
 * OnSizeParent, which claims a strip of the frame and has LayoutBars place the bars in it; a
 * floating frame sizes itself to its bars instead. CFrameWnd turns the arrangement into a
 * CDockState, stored in the application's profile or an archive, and replays it through
 * DockControlBarAt and FloatControlBar.
 */
#include "platform/frame/DockBar.h"

#include <algorithm>
#include <tuple>

#include "platform/base/Archive.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/frame/ExtPaintManager.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/window/WinApp.h"

using tidemark::frame::BarSizes;
using tidemark::frame::detail::MoveChild;

// ---------------------------------------------------------------------------
// CDockBar

IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating)
{
    // Without borders LayoutBars can use the whole client area.
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
}

CDockBar::~CDockBar()
{
    // Bars may outlive the dock bar, so their back pointers are cleared. The test spares a bar
    // that already points to another dock bar.
    for (auto& row : m_rows)
        for (CControlBar* bar : row)
            if (bar->m_pDockBar == this)
                bar->m_pDockBar = nullptr;
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The CBRS bits are kept in m_dwStyle, where the alignment is looked up later; just the listed
    // window style bits go on to Windows.
    m_dwStyle = dwStyle & CBRS_ALL;
    const DWORD windowStyle = (dwStyle & (WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) | WS_CHILD;
    // The window starts empty and gets its size from OnSizeParent or from the mini frame.
    return CWnd::CreateEx(0, nullptr, nullptr, windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

int CDockBar::GetDockedCount() const
{
    int count = 0;
    for (const auto& row : m_rows)
        count += static_cast<int>(row.size());
    return count;
}

int CDockBar::GetDockedVisibleCount() const
{
    int count = 0;
    for (const auto& row : m_rows)
        for (CControlBar* bar : row)
            if (bar->IsVisible())
                ++count;
    return count;
}

// Either output pointer may be null, and both targets are left untouched when the bar is not
// found.
BOOL CDockBar::FindBar(const CControlBar* pBar, int* pRow, int* pPos) const
{
    for (size_t r = 0; r < m_rows.size(); ++r)
        for (size_t p = 0; p < m_rows[r].size(); ++p)
            if (m_rows[r][p] == pBar) {
                if (pRow)
                    *pRow = static_cast<int>(r);
                if (pPos)
                    *pPos = static_cast<int>(p);
                return TRUE;
            }
    return FALSE;
}

// Rows are addressed by index, so dropping one shifts those after it: when row 0 empties, the old
// row 1 becomes row 0. Row numbers taken before a removal may no longer fit.
void CDockBar::DropEmptyRows()
{
    std::erase_if(m_rows, [](const std::vector<CControlBar*>& row) { return row.empty(); });
}

// Takes the bar out of the rows and clears its link, but neither moves its window nor redoes the
// layout; that is left to the caller. A bar linked to another dock bar keeps that link.
BOOL CDockBar::RemoveControlBar(CControlBar* pBar)
{
    bool found = false;
    for (auto& row : m_rows)
        if (auto it = std::find(row.begin(), row.end(), pBar); it != row.end()) {
            row.erase(it);
            found = true;
        }
    DropEmptyRows();
    if (pBar->m_pDockBar == this)
        pBar->m_pDockBar = nullptr;
    return found;
}

// Takes the bar out of the dock bar it is in, reparents it here and gives
// it this side's alignment.
static void AdoptBar(CDockBar* dock, CControlBar* pBar)
{
    // Remembered here because RemoveControlBar clears m_pDockBar, and the old dock bar is needed
    // again at the end to see whether it was left empty.
    CDockBar* old = pBar->m_pDockBar;
    if (old)
        old->RemoveControlBar(pBar);
    if (::GetParent(pBar->m_hWnd) != dock->m_hWnd)
        ::SetParent(pBar->m_hWnd, dock->m_hWnd);
    pBar->m_pDockBar = dock;
    // Alignment and the floating flag describe the place, not the bar, so the old ones are
    // stripped and this dock bar's are put in; the other style bits survive the move.
    DWORD style = (pBar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (dock->m_dwStyle & CBRS_ALIGN_ANY);
    if (dock->m_bFloating)
        style |= CBRS_FLOATING;
    pBar->SetBarStyle(style);
    // A floating frame left empty goes away.
    if (old && old != dock && old->m_bFloating && old->GetDockedCount() == 0)
        if (CWnd* mini = old->GetParent(); mini && mini->m_hWnd)
            mini->DestroyWindow();
}

// lpRect is in screen coordinates and its top left corner picks the place. Without it, or with no
// rows yet, the bar gets a new last row. The frame's layout is redone at the end, unlike in
// DockControlBarAt.
void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    AdoptBar(this, pBar);
    // Keeps the bar from being listed twice in these rows. It also clears the link that AdoptBar
    // has just set, which is why m_pDockBar is assigned again below.
    RemoveControlBar(pBar);
    pBar->m_pDockBar = this;
    if (!lpRect || m_rows.empty()) {
        m_rows.push_back({pBar});
    } else {
        // The row under the point (rows across the dock bar), and the place
        // before the first bar that starts after it.
        CPoint pt(lpRect->left, lpRect->top);
        ::ScreenToClient(m_hWnd, &pt);
        const bool horz = IsHorz();
        const int across = horz ? pt.y : pt.x;
        const int along = horz ? pt.x : pt.y;
        // Stays at the row count when the point lies beyond the last row, which later means a new
        // row at the end.
        size_t rowIndex = m_rows.size();
        int offset = 0;
        // Rows have no stored thickness, so it is measured from the bars' present windows. With
        // two rows 26 thick, a point at 30 is past the first (30 is not below 26) and inside the
        // second (30 is below 52); a point at 60 is past both.
        for (size_t r = 0; r < m_rows.size(); ++r) {
            int thickness = 0;
            for (CControlBar* bar : m_rows[r]) {
                CRect rect = tidemark::frame::detail::ChildRect(bar->m_hWnd);
                thickness = std::max<int>(thickness, horz ? rect.Height() : rect.Width());
            }
            if (across < offset + thickness) {
                rowIndex = r;
                break;
            }
            offset += thickness;
        }
        // A point before the dock bar's edge asks for a new first row, not a place in the existing
        // one.
        if (across < 0)
            rowIndex = 0;
        if (rowIndex == m_rows.size() || across < 0) {
            m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(std::min(rowIndex, m_rows.size())), {pBar});
        } else {
            auto& row = m_rows[rowIndex];
            // If no bar starts after the point, the bar goes to the end of the row.
            size_t pos = row.size();
            for (size_t p = 0; p < row.size(); ++p) {
                CRect rect = tidemark::frame::detail::ChildRect(row[p]->m_hWnd);
                if ((horz ? rect.left : rect.top) > along) {
                    pos = p;
                    break;
                }
            }
            row.insert(row.begin() + static_cast<std::ptrdiff_t>(pos), pBar);
        }
    }
    // Laying out the frame lets the dock bar change thickness and moves the bars to their new
    // places.
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
}

// Docks by index for a caller that restores several bars, so it leaves the layout to that caller.
// The bar is removed before nRow is checked, so the indexes refer to the rows without it.
void CDockBar::DockControlBarAt(CControlBar* pBar, int nRow, int nPos)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    AdoptBar(this, pBar);
    RemoveControlBar(pBar);
    pBar->m_pDockBar = this;
    // A row number outside the present rows adds a new last row. Into an empty dock bar, bars for
    // rows 0, 0 and 1 give one row of two bars and a second row of one.
    if (nRow < 0 || nRow >= static_cast<int>(m_rows.size())) {
        m_rows.push_back({pBar});
        return;
    }
    auto& row = m_rows[static_cast<size_t>(nRow)];
    // The place is clamped: in a row of two bars, -1 becomes 0 and 9 becomes 2.
    const size_t pos = std::min(static_cast<size_t>(std::max(nPos, 0)), row.size());
    row.insert(row.begin() + static_cast<std::ptrdiff_t>(pos), pBar);
}

// Asks the bar for its size in the mode that fits this dock bar; a floating one counts as
// horizontal whatever its alignment. A length of 0 or more caps the size along the row, so a bar
// 300 wide in a row of 200 gives 200, while -1 leaves it uncapped.
CSize CDockBar::BarSize(CControlBar* pBar, int nLength) const
{
    const bool horz = IsHorz() || m_bFloating;
    DWORD mode = horz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
    if (m_bFloating)
        mode = LM_HORZ | LM_MRUWIDTH;
    CSize size = pBar->CalcDynamicLayout(-1, mode);
    if (nLength >= 0) {
        if (horz)
            size.cx = std::min<LONG>(size.cx, nLength);
        else
            size.cy = std::min<LONG>(size.cy, nLength);
    }
    return size;
}

// Lengths add up and the thickest bar sets the thickness: horizontal bars of 100x24 and 60x28 make
// a row of 160x28. Hidden bars take no room, so a row with no visible bar measures 0x0.
CSize CDockBar::RowSize(const std::vector<CControlBar*>& row, int nLength) const
{
    const bool horz = IsHorz() || m_bFloating;
    CSize total(0, 0);
    for (CControlBar* bar : row) {
        if (!bar->IsVisible())
            continue;
        const CSize size = BarSize(bar, nLength);
        if (horz) {
            total.cx += size.cx;
            total.cy = std::max(total.cy, size.cy);
        } else {
            total.cy += size.cy;
            total.cx = std::max(total.cx, size.cx);
        }
    }
    return total;
}

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Without a length to fit, each row takes what its bars ask for.
    const bool horz = IsHorz() || m_bFloating;
    CSize total(0, 0);
    // Rows stack across the dock bar, so here thicknesses add up and the longest row sets the
    // length, the reverse of RowSize.
    for (const auto& row : m_rows) {
        const CSize size = RowSize(row, -1);
        if (horz) {
            total.cy += size.cy;
            total.cx = std::max(total.cx, size.cx);
        } else {
            total.cx += size.cx;
            total.cy = std::max(total.cy, size.cy);
        }
    }
    // bHorz chooses the stretched direction, and the measured length in that direction is
    // replaced.
    if (bStretch) {
        if (bHorz)
            total.cx = 32767;
        else
            total.cy = 32767;
    }
    return total;
}

// Places visible bars end to end in each row, and the rows one after another across. Thickness
// comes from RowSize with the same length as in OnSizeParent, so the rows fill the strip claimed
// there. In a client area 400 wide, a bar of 100 followed by a filling bar of 60 gives 0 to 100
// and 100 to 400.
void CDockBar::LayoutBars(const CRect& rcClient)
{
    const bool horz = IsHorz() || m_bFloating;
    const int length = horz ? rcClient.Width() : rcClient.Height();
    int across = horz ? rcClient.top : rcClient.left;
    for (const auto& row : m_rows) {
        const CSize rowSize = RowSize(row, length);
        const int thickness = horz ? rowSize.cy : rowSize.cx;
        // The last visible bar that fills its row takes the rest of the length.
        CControlBar* filler = nullptr;
        // Each visible bar overwrites the result of the one before, so a last visible bar that
        // does not fill leaves no filler.
        for (CControlBar* bar : row)
            if (bar->IsVisible())
                filler = bar->FillsDockRow() ? bar : nullptr;
        int along = horz ? rcClient.left : rcClient.top;
        for (CControlBar* bar : row) {
            if (!bar->IsVisible())
                continue;
            CSize size = BarSize(bar, length);
            int extent = horz ? size.cx : size.cy;
            if (bar == filler || bar->FillsDockRow())
                extent = std::max(extent, (horz ? rcClient.right : rcClient.bottom) - along);
            // The filler gets exactly what is left, even when that is less than it asked for.
            if (bar == filler)
                extent = (horz ? rcClient.right : rcClient.bottom) - along;
            // No bar may reach past the client edge; one that starts at the edge gets no length.
            const int end = std::min(along + extent, horz ? static_cast<int>(rcClient.right)
                                                           : static_cast<int>(rcClient.bottom));
            CRect rect = horz ? CRect(along, across, end, across + thickness)
                              : CRect(across, along, across + thickness, end);
            MoveChild(bar->m_hWnd, rect);
            along = end;
        }
        across += thickness;
    }
}

// Takes this side's strip from the rectangle the frame still has free and reports its thickness in
// sizeTotal. Bars are asked in turn, so the next one sees the reduced rectangle: a top dock bar 26
// thick moves layout->rect.top down by 26.
LRESULT CDockBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // A hidden dock bar claims nothing and leaves the rectangle as it was.
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    const bool horz = IsHorz();
    CRect rect(layout->rect);
    const int length = horz ? rect.Width() : rect.Height();
    int thickness = 0;
    for (const auto& row : m_rows) {
        const CSize size = RowSize(row, length);
        thickness += horz ? size.cy : size.cx;
    }
    if (horz) {
        // Limited to the space left, so the free rectangle cannot turn inside out in a small
        // frame.
        thickness = std::min<int>(thickness, rect.Height());
        if (m_dwStyle & CBRS_ALIGN_TOP) {
            rect.bottom = rect.top + thickness;
            layout->rect.top += thickness;
        } else {
            rect.top = rect.bottom - thickness;
            layout->rect.bottom -= thickness;
        }
        layout->sizeTotal.cy += thickness;
    } else {
        thickness = std::min<int>(thickness, rect.Width());
        if (m_dwStyle & CBRS_ALIGN_LEFT) {
            rect.right = rect.left + thickness;
            layout->rect.left += thickness;
        } else {
            rect.left = rect.right - thickness;
            layout->rect.right -= thickness;
        }
        layout->sizeTotal.cx += thickness;
    }
    // Without hDWP this is a measuring pass: the numbers above are updated but no window moves.
    // Otherwise the bars are laid out here as well as in OnSize, because Windows sends no WM_SIZE
    // when the size stays the same, though the bars inside may have changed.
    if (layout->hDWP) {
        AfxRepositionWindow(layout, m_hWnd, &rect);
        LayoutBars(CRect(0, 0, rect.Width(), rect.Height()));
    }
    return 0;
}

void CDockBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    LayoutBars(CRect(0, 0, cx, cy));
}

void CDockBar::OnPaint()
{
    // Constructing and destroying the paint DC validates the update region; without it Windows
    // would keep sending WM_PAINT. There is nothing else to draw, since the background comes from
    // OnEraseBkgnd.
    CPaintDC dc(this);
}

BOOL CDockBar::OnEraseBkgnd(CDC* pDC)
{
    // The kit's paint manager draws the dock bars' background.
    CRect client;
    GetClientRect(&client);
    g_PaintManager->PaintDockBarClientArea(*pDC, client, this);
    // TRUE tells Windows that the background is done, so it does not erase it again.
    return TRUE;
}

// ---------------------------------------------------------------------------
// CMiniDockFrameWnd

IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_NCLBUTTONDBLCLK()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() { m_bAutoMenuBar = FALSE; }
CMiniDockFrameWnd::~CMiniDockFrameWnd() = default;

// Makes a hidden popup with a small caption and a dock bar inside it. The 100x100 size is
// provisional until RecalcLayout fits the window to its bars.
BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle)
{
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    if (!CWnd::CreateEx(WS_EX_TOOLWINDOW, nullptr, "", style, 0, 0, 100, 100, pParent ? pParent->GetSafeHwnd() : nullptr,
                        nullptr))
        return FALSE;
    // Left alignment is used for a purely vertical bar; one that allows both directions, or names
    // neither, gets the top.
    const DWORD align = (dwBarStyle & CBRS_ORIENT_VERT) && !(dwBarStyle & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_LEFT
                                                                                            : CBRS_ALIGN_TOP;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | align, AFX_IDW_DOCKBAR_FLOAT)) {
        DestroyWindow();
        return FALSE;
    }
    // The floating dock bar is not one of the frame's bars.
    RemoveControlBar(&m_wndDockBar);
    return TRUE;
}

// Fits the window to the bars, not the bars to the window. The client width is that of the widest
// bar and the height is the sum of their heights, at least 24 by 8: bars of 120x40 and 200x30 give
// 200x70.
void CMiniDockFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd || m_bInRecalcLayout)
        return;
    // SetWindowPos below sends WM_SIZE before it returns; the flag makes OnSize skip its own
    // layout then and stops a nested call here.
    m_bInRecalcLayout = TRUE;
    // The frame wraps its bars at their floating sizes.
    CSize size(0, 0);
    for (const auto& row : m_wndDockBar.Rows())
        for (CControlBar* bar : row)
            if (bar->IsVisible()) {
                CSize one = bar->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
                size.cx = std::max(size.cx, one.cx);
                size.cy += one.cy;
            }
    size.cx = std::max<LONG>(size.cx, 24);
    size.cy = std::max<LONG>(size.cy, 8);
    CRect window(0, 0, size.cx, size.cy);
    ::AdjustWindowRectEx(&window, GetStyle(), FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.Width(), window.Height(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Read back instead of reusing the computed size, because Windows may enforce a minimum size
    // for a captioned window.
    CRect client;
    GetClientRect(&client);
    MoveChild(m_wndDockBar.m_hWnd, client);
    m_wndDockBar.LayoutBars(client);
    m_bInRecalcLayout = FALSE;
}

// Handles a resize from outside RecalcLayout, such as dragging the border: the dock bar follows
// the window, and the window is not fitted back to its bars.
void CMiniDockFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while the frame is being created, before the dock bar has a window.
    if (m_wndDockBar.m_hWnd && !m_bInRecalcLayout) {
        MoveChild(m_wndDockBar.m_hWnd, CRect(0, 0, cx, cy));
        m_wndDockBar.LayoutBars(CRect(0, 0, cx, cy));
    }
}

void CMiniDockFrameWnd::OnClose()
{
    // Closing a floating frame hides its bars; they stay where they float.
    CFrameWnd* frame = GetParentFrame();
    for (const auto& row : m_wndDockBar.Rows())
        for (CControlBar* bar : row)
            ::ShowWindow(bar->m_hWnd, SW_HIDE);
    ShowWindow(SW_HIDE);
    if (frame)
        frame->RecalcLayout();
}

void CMiniDockFrameWnd::OnNcLButtonDblClk(UINT nHitTest, CPoint point)
{
    if (nHitTest != HTCAPTION) {
        CFrameWnd::OnNcLButtonDblClk(nHitTest, point);
        return;
    }
    // A double click on the caption docks the bars again.
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return;
    // The bars are copied first, because docking one elsewhere removes it from Rows(). Once the
    // last has left, AdoptBar destroys this window, so the loop below works on local variables
    // alone.
    std::vector<CControlBar*> bars;
    for (const auto& row : m_wndDockBar.Rows())
        bars.insert(bars.end(), row.begin(), row.end());
    for (CControlBar* bar : bars)
        frame->DockControlBar(bar);
}

// ---------------------------------------------------------------------------
// Saved layouts

IMPLEMENT_SERIAL(CDockState, CObject, 1)

CDockState::~CDockState() { Clear(); }

void CDockState::Clear()
{
    // The array holds untyped pointers and owns what they point to, so each is cast back to its
    // real type before it is deleted.
    for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i)
        delete static_cast<CControlBarInfo*>(m_arrBarInfo[i]);
    m_arrBarInfo.RemoveAll();
}

namespace {

// The profile of the application, when there is one.
CWinApp* ProfileApp() { return AfxGetApp(); }

CString BarSection(LPCSTR profile, int index)
{
    CString section;
    // Profile "Main" and index 2 give the section "Main-Bar2".
    section.Format("%s-Bar%d", profile, index);
    return section;
}

void WriteInt(LPCSTR section, LPCSTR key, int value)
{
    if (CWinApp* app = ProfileApp())
        app->WriteProfileInt(section, key, value);
}

int ReadInt(LPCSTR section, LPCSTR key, int fallback)
{
    CWinApp* app = ProfileApp();
    return app ? static_cast<int>(app->GetProfileInt(section, key, fallback)) : fallback;
}

}  // namespace

BOOL CControlBarInfo::SaveState(LPCSTR lpszProfileName, int nIndex) const
{
    if (!ProfileApp())
        return FALSE;
    const CString section = BarSection(lpszProfileName, nIndex);
    // A null key deletes the whole section, so no value from an earlier layout is left among the
    // new ones.
    ProfileApp()->WriteProfileString(section.GetString(), nullptr, nullptr);
    const LPCSTR s = section.GetString();
    WriteInt(s, "BarID", static_cast<int>(m_nBarID));
    WriteInt(s, "Visible", m_bVisible);
    WriteInt(s, "Floating", m_bFloating);
    WriteInt(s, "Horz", m_bHorz);
    WriteInt(s, "DockBarID", static_cast<int>(m_nDockBarID));
    WriteInt(s, "Row", m_nRow);
    WriteInt(s, "Pos", m_nPos);
    WriteInt(s, "XPos", m_pointPos.x);
    WriteInt(s, "YPos", m_pointPos.y);
    WriteInt(s, "MRUWidth", static_cast<int>(m_nMRUWidth));
    WriteInt(s, "DockedHX", m_sizeDockedH.cx);
    WriteInt(s, "DockedHY", m_sizeDockedH.cy);
    WriteInt(s, "DockedVX", m_sizeDockedV.cx);
    WriteInt(s, "DockedVY", m_sizeDockedV.cy);
    WriteInt(s, "FloatedX", m_sizeFloated.cx);
    WriteInt(s, "FloatedY", m_sizeFloated.cy);
    WriteInt(s, "SizeX", m_sizeBar.cx);
    WriteInt(s, "SizeY", m_sizeBar.cy);
    return TRUE;
}

// Reads what SaveState wrote, with a default for each missing value. A bar id of 0 means there is
// no usable entry; the method then returns FALSE with the remaining fields untouched.
BOOL CControlBarInfo::LoadState(LPCSTR lpszProfileName, int nIndex)
{
    const CString section = BarSection(lpszProfileName, nIndex);
    const LPCSTR s = section.GetString();
    m_nBarID = static_cast<UINT>(ReadInt(s, "BarID", 0));
    if (m_nBarID == 0)
        return FALSE;
    m_bVisible = ReadInt(s, "Visible", TRUE);
    m_bFloating = ReadInt(s, "Floating", FALSE);
    m_bHorz = ReadInt(s, "Horz", TRUE);
    m_nDockBarID = static_cast<UINT>(ReadInt(s, "DockBarID", 0));
    m_nRow = ReadInt(s, "Row", 0);
    m_nPos = ReadInt(s, "Pos", 0);
    m_pointPos = CPoint(ReadInt(s, "XPos", 0), ReadInt(s, "YPos", 0));
    m_nMRUWidth = static_cast<UINT>(ReadInt(s, "MRUWidth", 32767));
    m_sizeDockedH = CSize(ReadInt(s, "DockedHX", 0), ReadInt(s, "DockedHY", 0));
    m_sizeDockedV = CSize(ReadInt(s, "DockedVX", 0), ReadInt(s, "DockedVY", 0));
    m_sizeFloated = CSize(ReadInt(s, "FloatedX", 0), ReadInt(s, "FloatedY", 0));
    m_sizeBar = CSize(ReadInt(s, "SizeX", 0), ReadInt(s, "SizeY", 0));
    return TRUE;
}

// Storing and loading must agree on the order and on the count of 21, since the archive carries no
// field names. The last two values are written as zero and ignored when read. Changing the
// sequence would make saved layouts unreadable without a new version in CDockState::Serialize.
void CControlBarInfo::Serialize(CArchive& ar)
{
    // Every field as a 32-bit integer, in a fixed order.
    int32_t fields[21];
    if (ar.IsStoring()) {
        const int32_t values[21] = {static_cast<int32_t>(m_nBarID), m_bVisible, m_bFloating, m_bHorz, m_bDockBar,
                                    static_cast<int32_t>(m_nDockBarID), m_nRow, m_nPos, m_pointPos.x, m_pointPos.y,
                                    static_cast<int32_t>(m_nMRUWidth), m_sizeDockedH.cx, m_sizeDockedH.cy,
                                    m_sizeDockedV.cx, m_sizeDockedV.cy, m_sizeFloated.cx, m_sizeFloated.cy,
                                    m_sizeBar.cx, m_sizeBar.cy, 0, 0};
        for (int32_t v : values)
            ar << v;
        return;
    }
    for (int32_t& v : fields)
        ar >> v;
    m_nBarID = static_cast<UINT>(fields[0]);
    // Comparing with zero turns any stored non-zero value into a plain TRUE.
    m_bVisible = fields[1] != 0;
    m_bFloating = fields[2] != 0;
    m_bHorz = fields[3] != 0;
    m_bDockBar = fields[4] != 0;
    m_nDockBarID = static_cast<UINT>(fields[5]);
    m_nRow = fields[6];
    m_nPos = fields[7];
    m_pointPos = CPoint(fields[8], fields[9]);
    m_nMRUWidth = static_cast<UINT>(fields[10]);
    m_sizeDockedH = CSize(fields[11], fields[12]);
    m_sizeDockedV = CSize(fields[13], fields[14]);
    m_sizeFloated = CSize(fields[15], fields[16]);
    m_sizeBar = CSize(fields[17], fields[18]);
}

void CDockState::SaveState(LPCSTR lpszProfileName) const
{
    CWinApp* app = ProfileApp();
    if (!app)
        return;
    // Serves as both section index and total. It grows after a successful save, so the sections
    // run without gaps from 0 to count - 1. If five bars were saved before and three now, the
    // sections of the last two remain but LoadState no longer reads them.
    int count = 0;
    for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i)
        if (static_cast<CControlBarInfo*>(m_arrBarInfo[i])->SaveState(lpszProfileName, count))
            ++count;
    CString summary;
    summary.Format("%s-Summary", lpszProfileName);
    app->WriteProfileInt(summary.GetString(), "Bars", count);
}

void CDockState::LoadState(LPCSTR lpszProfileName)
{
    // Cleared before the application is looked up, so without one the state ends up empty, not
    // stale.
    Clear();
    CWinApp* app = ProfileApp();
    if (!app)
        return;
    CString summary;
    summary.Format("%s-Summary", lpszProfileName);
    const int count = static_cast<int>(app->GetProfileInt(summary.GetString(), "Bars", 0));
    // The count comes from the profile and is capped at 256, so a damaged value cannot keep the
    // loop running. Entries without a bar id are dropped.
    for (int i = 0; i < count && i < 256; ++i) {
        auto* info = new CControlBarInfo;
        if (info->LoadState(lpszProfileName, i))
            m_arrBarInfo.Add(info);
        else
            delete info;
    }
}

// Writes the version, the number of records, then the records. Loading replaces the present
// contents, and records read before a failure stay in the array, where Clear or the destructor
// frees them.
void CDockState::Serialize(CArchive& ar)
{
    constexpr int32_t kVersion = 1;
    if (ar.IsStoring()) {
        ar << kVersion << static_cast<int32_t>(m_arrBarInfo.GetSize());
        for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i)
            static_cast<CControlBarInfo*>(m_arrBarInfo[i])->Serialize(ar);
        return;
    }
    Clear();
    int32_t version = 0;
    int32_t count = 0;
    ar >> version >> count;
    // A layout from elsewhere is read only when it is one we understand.
    if (version != kVersion || count < 0 || count > 1024)
        throw CArchiveException(CArchiveException::badSchema);
    for (int32_t i = 0; i < count; ++i) {
        auto* info = new CControlBarInfo;
        try {
            info->Serialize(ar);
        } catch (...) {
            // The record is not in the array yet, so nothing else would free it when reading
            // fails.
            delete info;
            throw;
        }
        m_arrBarInfo.Add(info);
    }
}

// ---------------------------------------------------------------------------
// The frame's side of saved layouts

void CFrameWnd::GetDockState(CDockState& state) const
{
    // Starts from an empty state, then records the bars that have a window and are not dock bars
    // themselves.
    state.Clear();
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (!bar->m_hWnd || bar->IsDockBar())
            continue;
        // Narrowing to a WORD turns an id of -1 into 0xFFFF, so the test below catches both forms.
        const UINT id = static_cast<WORD>(::GetDlgCtrlID(bar->m_hWnd));
        if (id == 0 || id == 0xFFFF)
            continue;  // a bar without an id of its own cannot be found again
        auto* info = new CControlBarInfo;
        info->m_nBarID = id;
        info->m_bVisible = bar->IsVisible();
        info->m_bFloating = bar->IsFloating();
        info->m_bHorz = (bar->m_dwStyle & CBRS_ORIENT_HORZ) != 0;
        info->m_nMRUWidth = bar->m_nMRUWidth;
        if (bar->m_pDockBar) {
            info->m_nDockBarID = static_cast<WORD>(::GetDlgCtrlID(bar->m_pDockBar->m_hWnd));
            // Row and place are indexes into the present rows, the same numbers DockControlBarAt
            // takes when the layout is restored.
            bar->m_pDockBar->FindBar(bar, &info->m_nRow, &info->m_nPos);
            if (info->m_bFloating) {
                CRect rect;
                ::GetWindowRect(::GetParent(bar->m_pDockBar->m_hWnd), &rect);
                // The dock bar's parent is the mini frame, so this is the window's corner in
                // screen coordinates.
                info->m_pointPos = rect.TopLeft();
            }
        }
        BarSizes sizes;
        if (bar->SaveBarSizes(sizes)) {
            info->m_sizeDockedH = sizes.dockedH;
            info->m_sizeDockedV = sizes.dockedV;
            info->m_sizeFloated = sizes.floated;
            info->m_sizeBar = sizes.own;
        }
        // The state now owns the record and deletes it in Clear.
        state.m_arrBarInfo.Add(info);
    }
}

void CFrameWnd::SetDockState(const CDockState& state)
{
    // Restores in passes: sizes, docked bars, floating bars, visibility, and one layout at the
    // end. Bars are looked up by id each time, and records whose bar no longer exists are skipped.
    std::vector<CControlBarInfo*> infos;
    for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i)
        infos.push_back(static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]));

    // Sizes first, so that docking lays the bars out at their saved sizes.
    for (CControlBarInfo* info : infos) {
        CControlBar* bar = GetControlBar(info->m_nBarID);
        if (!bar)
            continue;
        bar->m_nMRUWidth = info->m_nMRUWidth;
        BarSizes sizes{info->m_sizeDockedH, info->m_sizeDockedV, info->m_sizeFloated, info->m_sizeBar};
        bar->LoadBarSizes(sizes);
    }
    // Docked bars: taken out of their dock bars, then docked again side by
    // side, row by row and place by place as they were saved.
    std::vector<CControlBarInfo*> docked;
    // Only records whose bar and dock bar both exist are kept, so the loops below use the lookups
    // without testing them again.
    for (CControlBarInfo* info : infos)
        if (!info->m_bFloating && info->m_nDockBarID && GetDockBar(info->m_nDockBarID) &&
            GetControlBar(info->m_nBarID))
            docked.push_back(info);
    // DockControlBarAt inserts by index, so bars must arrive in ascending order. Places 0, 1 and 2
    // then land one after another; if place 2 came first, it would be clamped to the front of the
    // row.
    std::sort(docked.begin(), docked.end(), [](const CControlBarInfo* a, const CControlBarInfo* b) {
        return std::tie(a->m_nDockBarID, a->m_nRow, a->m_nPos) < std::tie(b->m_nDockBarID, b->m_nRow, b->m_nPos);
    });
    // All are removed before any is docked again; bars still in their old places would shift the
    // row and place numbers being restored.
    for (CControlBarInfo* info : docked) {
        CControlBar* bar = GetControlBar(info->m_nBarID);
        if (bar->m_pDockBar)
            bar->m_pDockBar->RemoveControlBar(bar);
    }
    for (CControlBarInfo* info : docked)
        GetDockBar(info->m_nDockBarID)->DockControlBarAt(GetControlBar(info->m_nBarID), info->m_nRow, info->m_nPos);
    for (CControlBarInfo* info : infos) {
        CControlBar* bar = GetControlBar(info->m_nBarID);
        if (bar && info->m_bFloating)
            FloatControlBar(bar, info->m_pointPos, info->m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    }
    // Visibility comes after docking and floating, when each bar is already in its final parent.
    for (CControlBarInfo* info : infos)
        if (CControlBar* bar = GetControlBar(info->m_nBarID))
            ShowControlBar(bar, info->m_bVisible, FALSE);
    // DockControlBarAt does no layout of its own, so this call puts the docked bars on screen in
    // their new places.
    RecalcLayout();
}

void CFrameWnd::SaveBarState(LPCSTR lpszProfileName) const
{
    CDockState state;
    GetDockState(state);
    state.SaveState(lpszProfileName);
}

void CFrameWnd::LoadBarState(LPCSTR lpszProfileName)
{
    CDockState state;
    state.LoadState(lpszProfileName);
    // With nothing saved, as on a first run, the frame keeps the arrangement it was created with.
    if (state.m_arrBarInfo.GetSize() > 0)
        SetDockState(state);
}
