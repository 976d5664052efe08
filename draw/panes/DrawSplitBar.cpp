/*
 * Turns a left-button drag on a bar into new rectangles for the bar and its neighbours.
 * OnLButtonDown gets the screen clip from GetDragClipRect, lets TrackLine run its own message
 * loop, and passes the resulting offset to ApplyShift. During the drag only a line is drawn; the
 * rectangles change once, after the loop ends. Links must be added and a parent set before that
 * has an effect on neighbours.
 */
#include "draw/panes/DrawSplitBar.h"

#include <algorithm>
#include <cstdint>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/DC.h"
#include "platform/window/Wnd.h"
#include "platform/window/WinUser.h"

namespace {

// Puts the edges in order, since an edge pushed past its opposite one leaves a reversed rectangle:
// left 100 and right 79 come back as 79 and 100.
RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The link calls carry an id in a pointer argument. It is cut to the width of UINT and never
// dereferenced.
UINT IdOf(void* p) { return static_cast<UINT>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

CDrawSplitBar::CDrawSplitBar(Axis axis, RECT rc, CQKView* view, CQKBase* parent) : CQKDrawObj(&rc), m_axis(axis)
{
    m_pView = view;
    m_pParent = parent;
    SetKind(axis == Axis::Vertical ? 0 : 1);
}

void CDrawSplitBar::FreeData()
{
    m_first.clear();
    m_second.clear();
}

// With both lists empty HasLinks is false, so the bar refuses drags until links are added again.
void CDrawSplitBar::ResetLinks()
{
    FreeData();
    m_rect = RECT{};
}

BOOL CDrawSplitBar::IsLinked(UINT id, BOOL first) const
{
    const auto& ids = first ? m_first : m_second;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

int CDrawSplitBar::GetFirstLink(BOOL first) const
{
    const auto& ids = first ? m_first : m_second;
    return ids.empty() ? -1 : static_cast<int>(ids.front());
}

template <typename F>
void CDrawSplitBar::ForEachNeighbour(const std::vector<UINT>& ids, F&& f) const
{
    if (m_pParent == nullptr)
        return;
    // Neighbours the parent no longer has are skipped.
    for (UINT id : ids)
        if (CQKBase* n = m_pParent->FindChild(id))
            f(n);
}

void CDrawSplitBar::RecalcLayout()
{
    const RECT bar = Normalised(m_rect);
    auto move = [this](CQKBase* n, auto&& edit) {
        RECT r{};
        n->GetRect(&r);
        edit(r);
        r = Normalised(r);
        n->SetRect(&r, m_pView);
    };
    if (m_axis == Axis::Vertical) {
        // Vertical neighbours stay clear of the bar: with the bar at 100 to 104 the left one ends
        // at 99 and the right one starts at 105.
        ForEachNeighbour(m_first, [&](CQKBase* n) { move(n, [&](RECT& r) { r.right = bar.left - 1; }); });
        ForEachNeighbour(m_second, [&](CQKBase* n) { move(n, [&](RECT& r) { r.left = bar.right + 1; }); });
    } else {
        // The lower neighbour starts one pixel below the bar's top and covers
        // the rest of the bar.
        ForEachNeighbour(m_first, [&](CQKBase* n) { move(n, [&](RECT& r) { r.bottom = bar.top; }); });
        ForEachNeighbour(m_second, [&](CQKBase* n) { move(n, [&](RECT& r) { r.top = bar.top + 1; }); });
    }
}

RECT CDrawSplitBar::LogicalDragClip() const
{
    // The clip starts as the bar and only grows along the drag axis, so the furthest neighbour on
    // each side sets the limit. A bar at 100 to 104 between neighbours reaching from 0 to 300
    // gives 10 to 290. A side without neighbours stays at the bar's own edge.
    RECT clip = m_rect;
    const bool vertical = m_axis == Axis::Vertical;
    // The pointer stays ten pixels inside the outermost neighbours.
    ForEachNeighbour(m_first, [&](CQKBase* n) {
        RECT r{};
        n->GetRect(&r);
        if (vertical)
            clip.left = std::min(clip.left, r.left + 10);
        else
            clip.top = std::min(clip.top, r.top + 10);
    });
    ForEachNeighbour(m_second, [&](CQKBase* n) {
        RECT r{};
        n->GetRect(&r);
        if (vertical)
            clip.right = std::max(clip.right, r.right - 10);
        else
            clip.bottom = std::max(clip.bottom, r.bottom - 10);
    });
    // Only the drag axis is tested here; a bar without extent across it is caught by IsRectEmpty
    // in GetDragClipRect.
    if ((vertical && clip.left >= clip.right) || (!vertical && clip.top >= clip.bottom))
        return RECT{};
    return clip;
}

BOOL CDrawSplitBar::GetDragClipRect(RECT* out, int, int)
{
    RECT clip = LogicalDragClip();
    if (out == nullptr || ::IsRectEmpty(&clip))
        return FALSE;
    // ClipCursor takes screen coordinates, so the clip goes from logical to device and then to
    // screen. Without a view it stays logical, without a window it stays in device units.
    if (m_pView != nullptr) {
        m_pView->LogicalToDeviceRect(&clip);
        if (HWND hwnd = m_pView->GetSafeHwnd()) {
            POINT a{clip.left, clip.top};
            POINT b{clip.right, clip.bottom};
            ::ClientToScreen(hwnd, &a);
            ::ClientToScreen(hwnd, &b);
            clip = RECT{a.x, a.y, b.x, b.y};
        }
    }
    *out = clip;
    return TRUE;
}

void CDrawSplitBar::ApplyShift(int delta)
{
    RECT moved = m_rect;
    if (m_axis == Axis::Vertical)
        ::OffsetRect(&moved, delta, 0);
    else
        ::OffsetRect(&moved, 0, delta);
    // RecalcLayout places the neighbours from the bar's rectangle, so the bar has to move first.
    SetRect(&moved, m_pView);
    RecalcLayout();
}

// Needs a view with a window, which OnLButtonDown checks. The result is the last pointer position
// minus the press position along the axis, 0 when the pointer never moved.
int CDrawSplitBar::TrackLine(int x, int y, const RECT& screenClip)
{
    HWND hwnd = m_pView->GetSafeHwnd();
    ::SetCapture(hwnd);
    ::ClipCursor(&screenClip);
    CClientDC dc(CWnd::FromHandle(hwnd));
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, GetPublicData()->GetBackgroundColor() ^ 0x00FFFFFFu);
    CPen* oldPen = dc.SelectObject(&pen);
    RECT device = Normalised(m_rect);
    m_pView->LogicalToDeviceRect(&device);
    const bool vertical = m_axis == Axis::Vertical;
    // The moving line is drawn with R2_NOT, so drawing it again erases it.
    auto drawLine = [&](int at) {
        const int old = dc.SetROP2(R2_NOT);
        if (vertical) {
            dc.MoveTo(at, device.top);
            dc.LineTo(at, device.bottom);
        } else {
            dc.MoveTo(device.left, at);
            dc.LineTo(device.right, at);
        }
        dc.SetROP2(old);
    };
    int delta = 0;
    bool drawn = false;
    int last = 0;
    MSG msg{};
    while (::GetCapture() == hwnd) {
        // GetMessage returns 0 for WM_QUIT. The loop has taken that message, so it is posted again
        // for the outer loop to see.
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE) {
            // The casts keep the sign, because a captured mouse also reports points left of or
            // above the client area: 0xFFFB means -5, not 65531.
            const int at = vertical ? static_cast<short>(LOWORD(msg.lParam)) : static_cast<short>(HIWORD(msg.lParam));
            delta = at - (vertical ? x : y);
            // When the position has not changed the two draws cancel each other and the line stays
            // visible.
            drawLine(at);
            if (drawn)
                drawLine(last);
            drawn = true;
            last = at;
            continue;
        }
        // Escape ends the drag like a release: the position reached stays.
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN ||
            (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE))
            break;
        ::DispatchMessage(&msg);
    }
    // The loop also ends when another window takes the capture, which must not be released then.
    // The cursor clip is lifted in either case.
    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    ::ClipCursor(nullptr);
    // The pen is destroyed on return and must not be selected into the DC at that point.
    dc.SelectObject(oldPen);
    return delta;
}

BOOL CDrawSplitBar::OnLButtonDown(UINT, int x, int y, void*)
{
    RECT clip{};
    if (!HasLinks() || m_pView == nullptr || m_pView->GetSafeHwnd() == nullptr || !GetDragClipRect(&clip, x, y))
        return FALSE;
    const int delta = TrackLine(x, y, clip);
    // A press without a net offset leaves the layout alone and reports FALSE.
    if (delta == 0)
        return FALSE;
    ApplyShift(delta);
    return TRUE;
}

int CDrawSplitBar::HitTest(UINT flag, int, int)
{
    // The coordinates take no part in the answer; visibility and a zero flag decide it.
    if (!IsVisible() || flag != 0)
        return 0;
    ::SetCursor(::LoadCursor(nullptr, m_axis == Axis::Vertical ? IDC_SIZEWE : IDC_SIZENS));
    return 1;
}

void CDrawSplitBar::DrawBackground(CDC* dc)
{
    if (dc != nullptr)
        dc->FillSolidRect(&m_rect, RGB(255, 255, 255));
}

// An id is stored as often as it is added; a repeated one is just laid out twice with the same
// result.
BOOL CDrawVSplitBar::AddLink(void* id)
{
    AddFirst(IdOf(id));
    return TRUE;
}

BOOL CDrawVSplitBar::AddLink2(void* id)
{
    AddSecond(IdOf(id));
    return TRUE;
}

BOOL CDrawHSplitBar::AddLink3(void* id)
{
    AddFirst(IdOf(id));
    return TRUE;
}

BOOL CDrawHSplitBar::AddLink4(void* id)
{
    AddSecond(IdOf(id));
    return TRUE;
}
