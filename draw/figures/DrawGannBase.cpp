// The Gann tools' shared part: areas, zoom and scrolling, title bar.
#include "draw/figures/DrawGannBase.h"

#include <algorithm>

#include "core/DateValues.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

IMPLEMENT_DYNCREATE(CDrawGannBase, CQKDrawObj)

namespace {

int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

CDrawGannBase::CDrawGannBase()
{
    CPublicData* data = GetPublicData();
    m_crText = data->ColorOf(5);
    m_crBackground = data->ColorOf(4);
    m_crLine = data->ColorOf(18);
    m_nStartDate = GetTodayYYYYMMDD();
}

CDrawGannBase::~CDrawGannBase() = default;

RECT* CDrawGannBase::GetOldRect(RECT* out) const
{
    *out = m_rect;
    return out;
}

void CDrawGannBase::SetAreas(const RECT* area)
{
    m_rect = *area;
    // An area from 0 to 300 gives a title from 0 to 20 and a plot from 20 to 300.
    m_titleRect = RECT{area->left, area->top, area->right, area->top + 20};
    m_plot = RECT{area->left, area->top + 20, area->right, area->bottom};
}

RECT CDrawGannBase::GetGridRect() const
{
    RECT grid = m_plot;
    // Zoom 10 is full size: a plot 400 wide becomes 600 at zoom 15 and 200 at zoom 5.
    grid.right = Trunc(grid.left + (m_plot.right - m_plot.left) * m_nZoom * 0.1);
    grid.bottom = Trunc(grid.top + (m_plot.bottom - m_plot.top) * m_nZoom * 0.1);
    return grid;
}

BOOL CDrawGannBase::Layout()
{
    if (m_bLaidOut || IsRectEmpty(&m_plot))
        return TRUE;
    // FALSE is returned once after each invalidation, telling an override to compute now. The flag
    // is already set by then, so a second call does nothing until it is cleared.
    m_bLaidOut = TRUE;
    return FALSE;
}

void CDrawGannBase::ZoomCells(BOOL larger)
{
    m_nZoom = larger ? std::min(m_nZoom + 1, 20) : std::max(m_nZoom - 1, 5);
    // The grid size depends on the zoom, so the old layout must be dropped before Layout, which
    // would otherwise return at once.
    m_bLaidOut = FALSE;
    Layout();
    if (m_pView)
        m_pView->InvalidateObject(this);
}

BOOL CDrawGannBase::MoveOrigin(const POINT* delta, BOOL reset, BOOL resetZoom)
{
    // A reset wins over a delta passed with it. Moving alone keeps the layout; only a changed zoom
    // needs a new one.
    if (reset)
        m_origin = POINT{0, 0};
    else if (delta)
        m_origin = POINT{m_origin.x + delta->x, m_origin.y + delta->y};
    if (resetZoom && m_nZoom != 10) {
        m_nZoom = 10;
        m_bLaidOut = FALSE;
        Layout();
    }
    if (m_pView)
        m_pView->InvalidateObject(this);
    return TRUE;
}

BOOL CDrawGannBase::OnLButtonDown(UINT, int x, int y, void*)
{
    if (!PtInRect(&m_plot, POINT{x, y}) && !m_pView)
        return FALSE;
    m_last = POINT{x, y};
    m_bDragging = TRUE;
    return TRUE;
}

BOOL CDrawGannBase::OnMouseMove(UINT, int x, int y, void*)
{
    if (!m_bDragging)
        return TRUE;
    if (!m_pView || !m_pView->GetWnd())
        return FALSE;
    // Adds just the step since the last mouse position. Pressed at x 100 and moved to 110, then
    // 125, the origin shifts by 10 and then 15, which is why m_last must follow each move.
    m_origin = POINT{m_origin.x + x - m_last.x, m_origin.y + y - m_last.y};
    m_pView->InvalidateObject(this);
    m_last = POINT{x, y};
    return TRUE;
}

BOOL CDrawGannBase::OnLButtonUp(UINT, int, int, void*)
{
    m_bDragging = FALSE;
    return TRUE;
}

BOOL CDrawGannBase::OnLButtonDblClk(UINT, int x, int y, void*)
{
    if (PtInRect(&m_titleRect, POINT{x, y}))
        EditParams();
    else
        SelectAt(1, x, y);
    return FALSE;
}

// Hook for derived tools; the base selects nothing.
BOOL CDrawGannBase::SelectAt(int, int, int) { return FALSE; }

CString CDrawGannBase::GetTitle() const { return "江恩分析工具"; }

int CDrawGannBase::GetTipText(void* tip, int, int*)
{
    // The pointer is cast unchecked, so callers must pass a ChartTipText or null.
    auto* out = static_cast<ChartTipText*>(tip);
    if (!out)
        return FALSE;
    out->title.Empty();
    out->text = "江恩分析公具";
    return TRUE;
}

void CDrawGannBase::Draw(CDC*, const RECT* area)
{
    // Paints nothing itself. A null area keeps the rectangles of the previous call.
    if (area)
        SetAreas(area);
    Layout();
}

void CDrawGannBase::FillBackground(CDC* dc) { dc->FillSolidRect(&m_rect, m_crBackground); }

void CDrawGannBase::DrawTitleBar(CDC* dc)
{
    CPublicData* data = GetPublicData();
    CFont* font = data->FontOf(2013);
    // Without a font the DC keeps its own, and there is nothing to put back at the end.
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    dc->FillSolidRect(&m_titleRect, m_crBackground);
    const COLORREF oldColor = dc->SetTextColor(data->ColorOf(4) ^ 0x00FFFFFFu);
    RECT text = m_titleRect;
    text.left += 1;
    dc->DrawText(GetTitle(), &text, DT_SINGLELINE | DT_VCENTER);
    CPen dotted(PS_DOT, 1, data->ColorOf(18));
    CPen* oldPen = dc->SelectObject(&dotted);
    dc->MoveTo(m_titleRect.left + 1, m_titleRect.bottom - 1);
    dc->LineTo(m_titleRect.right, m_titleRect.bottom - 1);
    // The dotted pen is destroyed on return, so it must leave the DC first.
    dc->SelectObject(oldPen);
    dc->SetTextColor(oldColor);
    if (oldFont)
        dc->SelectObject(oldFont);
}
