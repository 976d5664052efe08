// Hover tips of the chart panes.
#include "draw/figures/HoverTip.h"

#include <algorithm>
#include <map>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"

namespace {

// Which tip a timer belongs to: the timer id is the tip's own key.
std::map<UINT_PTR, CHoverTip*>& Tips()
{
    static std::map<UINT_PTR, CHoverTip*> tips;
    return tips;
}

enum class TipTimer { ShowCheck, Hide };
std::map<UINT_PTR, TipTimer>& Phases()
{
    static std::map<UINT_PTR, TipTimer> phases;
    return phases;
}

// Ticks arrive with only the id, so the tip is looked up by it. A tick for a tip that has been
// destroyed finds no entry and is dropped instead of calling into a dead object.
void CALLBACK OnTipTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    const auto tip = Tips().find(id);
    if (tip == Tips().end())
        return;
    if (Phases()[id] == TipTimer::ShowCheck)
        tip->second->OnShowCheck();
    else
        tip->second->OnHide();
}

// The object's address is the key. It is unique while the tip lives, so several tips can run
// timers on one window without sharing an id.
UINT_PTR KeyOf(const CHoverTip* tip) { return reinterpret_cast<UINT_PTR>(tip); }

}  // namespace

CHoverTip::CHoverTip(const RECT* rect, UINT style) : CQKDrawObj(rect) { m_dwStyle |= style; }

// The timer is killed first, then both map entries go, because the maps hold plain pointers and do
// not own the tips.
CHoverTip::~CHoverTip()
{
    StopTimer();
    Tips().erase(KeyOf(this));
    Phases().erase(KeyOf(this));
}

void CHoverTip::StopTimer()
{
    if (m_hTimerWnd)
        ::KillTimer(m_hTimerWnd, KeyOf(this));
}

void CHoverTip::StartTimer(UINT elapse)
{
    if (!m_hTimerWnd)
        return;
    Tips()[KeyOf(this)] = this;
    ::SetTimer(m_hTimerWnd, KeyOf(this), elapse, OnTipTimer);
}

RECT CHoverTip::Measure(CDC* dc, RECT r) const
{
    UINT format = DT_CALCRECT | DT_WORDBREAK;
    if (m_dwStyle & (HOVER_TIP_TIME_AXIS | HOVER_TIP_VALUE_AXIS))
        format |= DT_SINGLELINE;
    // Draw selects this same font; with different ones the measured box would not fit the text
    // painted into it.
    CFont* font = GetPublicData()->FontOf(2013);
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->DrawText(m_strText, &r, format);
    if (old)
        dc->SelectObject(old);
    return r;
}

BOOL CHoverTip::SetRect(const RECT* rect, CQKView* view)
{
    if (!view) {
        // Erased from its own view's window.
        if (m_pView && m_pView->GetWnd() && m_pView->GetWnd()->GetSafeHwnd()) {
            CClientDC dc(m_pView->GetWnd());
            dc.FillSolidRect(&m_rect, GetPublicData()->ColorOf(4));
        }
        return FALSE;
    }
    if (!rect)
        return FALSE;
    RECT r = *rect;
    CWnd* window = view->GetWnd();
    if (m_dwStyle & HOVER_TIP_DELAYED) {
        m_pView = view;
        if (window && window->GetSafeHwnd()) {
            ::GetCursorPos(&m_savedCursor);
            ShowObject(FALSE, view);
            // The old timer is killed while m_hTimerWnd still names the window it was set on;
            // after the next assignment it could no longer be reached if the view has changed.
            StopTimer();
            m_hTimerWnd = window->GetSafeHwnd();
            // The phase is set before the timer starts, since OnTipTimer reads it to choose
            // between OnShowCheck and OnHide.
            Phases()[KeyOf(this)] = TipTimer::ShowCheck;
            StartTimer(HOVER_TIP_SHOW_DELAY);
        }
        OffsetRect(&r, 10, 10);
    }
    if (window && window->GetSafeHwnd()) {
        CClientDC dc(window);
        r = Measure(&dc, r);
    }
    m_rect = r;
    m_oldRect = r;
    view->InvalidateObject(this);
    return TRUE;
}

// Windows timers repeat until killed, so each phase stops its own timer first. The hide timer
// starts even when the mouse has moved; OnHide then just hides a tip that was not shown.
void CHoverTip::OnShowCheck()
{
    StopTimer();
    POINT now{};
    ::GetCursorPos(&now);
    // Shown only when the mouse has rested since the tip was placed.
    if (now.x == m_savedCursor.x && now.y == m_savedCursor.y)
        ShowObject(TRUE, m_pView);
    Phases()[KeyOf(this)] = TipTimer::Hide;
    StartTimer(HOVER_TIP_HIDE_DELAY);
}

void CHoverTip::OnHide()
{
    StopTimer();
    ShowObject(FALSE, m_pView);
}

void CHoverTip::Draw(CDC* dc, const RECT*)
{
    if (!dc || !IsVisible() || m_strText.IsEmpty())
        return;
    CPublicData* data = GetPublicData();
    CFont* font = data->FontOf(2013);
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    const int mode = dc->SetBkMode(TRANSPARENT);
    RECT r = Measure(dc, m_rect);
    UINT format = DT_WORDBREAK;
    if (m_dwStyle & HOVER_TIP_VALUE_AXIS) {
        r.left = m_rect.left;
        r.right = m_rect.right;
        // A tip taller than its place opens upwards.
        if (m_rect.bottom < r.bottom) {
            // Mirrors the box about its top edge: with top 100 and a measured bottom of 130 the
            // bottom becomes 2 * 100 - 130 = 70, and the swap gives 70 to 100.
            r.bottom = 2 * r.top - r.bottom;
            std::swap(r.top, r.bottom);
            m_rect = r;
        }
        if (!data->TestOption(0x100000))
            format |= DT_RIGHT;
    } else if (m_dwStyle & HOVER_TIP_TIME_AXIS) {
        if (m_dwStyle & HOVER_TIP_RIGHT) {
            // The right edge lands one pixel inside m_rect, so the mirroring test below cannot be
            // true for a right-aligned tip.
            OffsetRect(&r, m_rect.right - r.right - 1, 0);
            format |= DT_RIGHT;
        }
        if (m_rect.right < r.right) {
            // The same mirroring sideways: left 100 and right 160 become 40 to 100.
            r.right = 2 * r.left - r.right;
            std::swap(r.left, r.right);
            m_rect = r;
        }
    }
    const bool axis = (m_dwStyle & (HOVER_TIP_TIME_AXIS | HOVER_TIP_VALUE_AXIS)) != 0;
    // COLORREF keeps blue in its high byte, so the axis tips are pure blue and the others light
    // blue.
    dc->FillSolidRect(&r, axis ? 0xFF0000 : 0xFFA850);
    if (const CColorItem* frame = data->GetColorItem(21)) {
        CPen pen(std::max(0, frame->m_nPenStyle), frame->m_nPenWidth, frame->m_crColor);
        CPen* oldPen = dc->SelectObject(&pen);
        if (m_dwStyle & HOVER_TIP_TIME_AXIS) {
            const POINT sides[] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
            dc->Polyline(sides, 4);
        } else if (m_dwStyle & HOVER_TIP_VALUE_AXIS) {
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.right, r.top);
            dc->MoveTo(r.left, r.bottom);
            dc->LineTo(r.right, r.bottom);
        }
        // The pen is local to this block and must be out of the DC before it is destroyed.
        dc->SelectObject(oldPen);
    }
    const COLORREF oldColor = dc->SetTextColor(RGB(255, 255, 255));
    dc->DrawText(m_strText, &r, format);
    dc->SetTextColor(oldColor);
    // The stored rectangle takes in the frame lines, which lie on the right and bottom edges that
    // a fill leaves out. SetRect without a view erases exactly this rectangle.
    if (m_dwStyle & HOVER_TIP_TIME_AXIS)
        m_rect = RECT{r.left - 1, r.top, r.right + 2, r.bottom + 1};
    else
        m_rect = RECT{r.left, r.top - 1, r.right, r.bottom + 2};
    dc->SetBkMode(mode);
    if (oldFont)
        dc->SelectObject(oldFont);
}
