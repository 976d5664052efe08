/*
 * Gives flat controls flicker-free painting, scoped GDI selection, derived tints and hover state.
 * The DC and selector classes do their cleanup in destructors, so the order in which a caller
 * declares them decides the order of restoring. Tints are made by turning a system colour into
 * hue, lightness and saturation bytes, shifting the last two by percentages and turning the result
 * back. The hover tracker changes state on mouse messages and asks its owner window to repaint
 * only when hover begins or ends.
 */
#include "controls/XPDraw.h"

#include <algorithm>

#include "platform/base/Geometry.h"
#include "platform/gdi/WinUserDraw.h"

CClipMemDC::CClipMemDC(HDC target, const RECT& rect) : m_target(target), m_rect(rect)
{
    if (::IsRectEmpty(&m_rect))
        ::GetClipBox(target, &m_rect);
    m_dc = ::CreateCompatibleDC(target);
    // The bitmap reaches from the origin so drawing keeps the target's coordinates.
    m_bitmap = ::CreateCompatibleBitmap(target, std::max<LONG>(m_rect.right, 1), std::max<LONG>(m_rect.bottom, 1));
    m_old = ::SelectObject(m_dc, m_bitmap);
    // These two exclusions leave just the wanted rectangle drawable. For (100,50)-(180,70) the
    // bitmap is 180 by 70; the strip above row 50 goes first, then the part left of column 100 in
    // rows 50 to 70.
    if (m_rect.top > 0)
        ::ExcludeClipRect(m_dc, 0, 0, m_rect.right, m_rect.top);
    if (m_rect.left > 0)
        ::ExcludeClipRect(m_dc, 0, m_rect.top, m_rect.left, m_rect.bottom);
}

// The copy must come while the bitmap is still selected, and the bitmap must be deselected before
// it is deleted. The whole rectangle is copied, so the user of the DC has to paint all of it.
CClipMemDC::~CClipMemDC()
{
    ::BitBlt(m_target, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_dc,
             m_rect.left, m_rect.top, SRCCOPY);
    ::SelectObject(m_dc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
}

// Releasing first puts the DC's original object back, so m_old is that original even after several
// colour changes.
void CGdiSelector::Select(HGDIOBJ object, bool owned)
{
    Release();
    m_object = object;
    m_owned = owned;
    m_old = ::SelectObject(m_dc, object);
}

// Deselects before deleting, because a GDI object must not be deleted while a DC holds it.
// Clearing the members makes a second call, such as the destructor's, do nothing.
void CGdiSelector::Release()
{
    if (!m_object)
        return;
    ::SelectObject(m_dc, m_old);
    if (m_owned)
        ::DeleteObject(m_object);
    m_object = nullptr;
    m_old = nullptr;
}

void CPenSelector::SetColor(COLORREF colour)
{
    m_colour = colour;
    Select(::CreatePen(PS_SOLID, 1, colour), true);
}

void CBrushSelector::SetColor(COLORREF colour)
{
    // The stock brush is shared by the system, so it is passed as not owned and Release leaves it
    // alone.
    if (colour == static_cast<COLORREF>(-1))
        Select(::GetStockObject(NULL_BRUSH), false);
    else
        Select(::CreateSolidBrush(colour), true);
}

CFontSelector::CFontSelector(HDC dc, bool bold) : CGdiSelector(dc)
{
    LOGFONTA font{};
    if (!::GetObjectA(::GetCurrentObject(dc, OBJ_FONT), sizeof font, &font))
        return;
    // Weights are compared exactly: a semibold font of 600 is still replaced by one of 700 when
    // bold is asked for.
    const LONG wanted = bold ? FW_BOLD : FW_NORMAL;
    if (font.lfWeight == wanted)
        return;
    font.lfWeight = wanted;
    Select(::CreateFontIndirectA(&font), true);
}

CStockFontSelector::CStockFontSelector(HDC dc, int stockIndex, COLORREF textColour) : m_dc(dc)
{
    m_old = ::SelectObject(dc, ::GetStockObject(stockIndex));
    // 0xFF000000 means "keep the text colour"; m_oldText then stays -1 and the destructor restores
    // no colour.
    if (textColour != 0xFF000000)
        m_oldText = ::SetTextColor(dc, textColour);
}

CStockFontSelector::~CStockFontSelector()
{
    ::SelectObject(m_dc, m_old);
    if (m_oldText != static_cast<COLORREF>(-1))
        ::SetTextColor(m_dc, m_oldText);
}

// Works on the largest and smallest channel. Pure red gives lightness 0.5, saturation 1 and hue
// 360, packed as the bytes 255, 127, 255.
COLORREF RGBtoHLS(COLORREF colour)
{
    const double r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double sum = mx + mn;
    const double l = sum / 510.0;
    double h = 0, s = 0;
    // Greys skip this block and keep hue and saturation 0; black and white would otherwise divide
    // by zero.
    if (mx != mn) {
        const double d = mx - mn;
        s = l <= 0.5 ? d / sum : d / (510.0 - sum);
        const double rr = (mx - r) / d, gg = (mx - g) / d, bb = (mx - b) / d;
        if (b == mx)
            h = (4 + gg - rr) * 60;
        else if (g == mx)
            h = (2 + rr - bb) * 60;
        else
            h = (6 + bb - gg) * 60;
        // Orange (255,128,0) comes out near 390 degrees and wraps to about 30.
        if (h > 360)
            h -= 360;
    }
    return RGB(static_cast<int>(h * 255 / 360), static_cast<int>(l * 255), static_cast<int>(s * 255));
}

namespace {

// One channel as a function of hue: it rises from m1 to m2 up to 60 degrees, stays at m2 to 180,
// falls back by 240 and stays at m1. Callers pass -120 to 480, so a single wrap is enough.
double HueToRGB(double m1, double m2, double h)
{
    if (h < 0)
        h += 360;
    else if (h > 360)
        h -= 360;
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

// Moves a byte part of the way to 255 or to 0 in integer steps: 200 by 20 gives 200 + 55 * 20 /
// 100 = 211, and by -18 gives 200 * 82 / 100 = 164.
int Shift(int value, int percent)
{
    if (percent > 0)
        return (value + (255 - value) * percent / 100) & 0xFF;
    if (percent < 0)
        return (value * (100 + percent) / 100) & 0xFF;
    return value;
}

}  // namespace

COLORREF HLStoRGB(COLORREF hls)
{
    const int lb = GetGValue(hls);
    const double s = GetBValue(hls) / 255.0;
    if (s == 0)
        return RGB(lb, lb, lb);
    const double l = lb / 255.0;
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    const double h = GetRValue(hls) * 360.0 / 255;
    return RGB(static_cast<int>(HueToRGB(m1, m2, h + 120) * 255), static_cast<int>(HueToRGB(m1, m2, h) * 255),
               static_cast<int>(HueToRGB(m1, m2, h - 120) * 255));
}

COLORREF AdjustColor(COLORREF colour, int lightness, int saturation)
{
    const COLORREF hls = RGBtoHLS(colour);
    return HLStoRGB(RGB(GetRValue(hls), Shift(GetGValue(hls), lightness), Shift(GetBValue(hls), saturation)));
}

namespace xp_tint {
COLORREF FaceLight() { return AdjustColor(::GetSysColor(COLOR_BTNFACE), 20, 0); }
COLORREF MenuPaper() { return AdjustColor(::GetSysColor(COLOR_BTNFACE), 75, 0); }
COLORREF DarkLine() { return AdjustColor(::GetSysColor(COLOR_BTNFACE), -18, 0); }
COLORREF GreyImage() { return AdjustColor(::GetSysColor(COLOR_BTNFACE), -27, 0); }
// Lightening and desaturating together gives a pale tint. For Hover, lightness 127 becomes 229 and
// saturation 255 becomes 86. The system colour is read at each call, so a changed scheme shows at
// the next paint.
COLORREF Selection() { return AdjustColor(::GetSysColor(COLOR_HIGHLIGHT), 70, -57); }
COLORREF Pressed() { return AdjustColor(::GetSysColor(COLOR_HIGHLIGHT), 50, -50); }
COLORREF Hover() { return AdjustColor(::GetSysColor(COLOR_HIGHLIGHT), 80, -66); }
}  // namespace xp_tint

void CMouseHoverTracker::Init(HWND owner, unsigned options)
{
    m_owner = owner;
    m_options = options;
}

void CMouseHoverTracker::Apply()
{
    if (m_options & kInvalidate)
        ::InvalidateRect(m_owner, nullptr, FALSE);
    // The flags make the zero position and size ignored; the call only has the window's frame
    // recalculated and redrawn.
    if (m_options & kFrameChanged)
        ::SetWindowPos(m_owner, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CMouseHoverTracker::TrackLeave(HWND window, bool cancel)
{
    // A leave request is used up once its message is posted, so each new hover has to ask again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | (cancel ? TME_CANCEL : 0u), window, 0};
    ::TrackMouseEvent(&track);
}

// Returns true only for the move that starts the hover. Moving on to another window of the same
// control shifts the tracking there without a repaint.
bool CMouseHoverTracker::OnMouseMove(HWND window)
{
    if (!window)
        window = m_owner;
    if (!m_hover) {
        m_hover = true;
        m_tracked = window;
        Apply();
        TrackLeave(window, false);
        return true;
    }
    if (window != m_tracked) {
        TrackLeave(m_tracked, true);
        m_tracked = window;
        TrackLeave(window, false);
    }
    return false;
}

void CMouseHoverTracker::OnMouseLeave(HWND window)
{
    if (!window)
        window = m_owner;
    // A late leave message from a window that is no longer tracked must not end the hover.
    if (window != m_tracked)
        return;
    m_hover = false;
    m_tracked = nullptr;
    Apply();
}
