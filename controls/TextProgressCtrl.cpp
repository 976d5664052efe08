/*
 * Paints a progress bar entirely from the range, position and text kept in the object. SetPos
 * turns the position into a bar width in pixels and repaints only when that width differs from the
 * last one it recorded. OnPaint works out the split again from the current client area, so it does
 * not depend on the recorded width.
 */
#include "controls/TextProgressCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "controls/XPDraw.h"

BEGIN_MESSAGE_MAP(CTextProgressCtrl, CProgressCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
END_MESSAGE_MAP()

CTextProgressCtrl::CTextProgressCtrl()
    : m_bar(::GetSysColor(COLOR_HIGHLIGHT)),
      m_bg(::GetSysColor(COLOR_WINDOW)),
      m_textOverBg(::GetSysColor(COLOR_HIGHLIGHT)),
      m_textOverBar(::GetSysColor(COLOR_WINDOW))
{
}

int CTextProgressCtrl::BarWidth() const
{
    // An empty or reversed range yields zero, which also keeps the division below away from a zero
    // divisor.
    if (!m_hWnd || m_lower >= m_upper)
        return 0;
    CRect client;
    GetClientRect(&client);
    // With a range of 0 to 200, position 50 and a client 300 pixels wide, the fraction is 0.25 and
    // the bar 75 pixels.
    const double f = static_cast<double>(m_pos - m_lower) / (m_upper - m_lower);
    return static_cast<int>(client.Width() * f);
}

void CTextProgressCtrl::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    if (m_hWnd)
        Invalidate();
}

int CTextProgressCtrl::SetPos(int position)
{
    // Without a window the new position is not stored, and -1 is returned in place of the old one.
    if (!m_hWnd)
        return -1;
    const int old = m_pos;
    m_pos = position;
    const int width = BarWidth();
    // On a 100 pixel bar with range 0 to 1000, going from 500 to 505 stays at 50 pixels and causes
    // no redraw.
    if (width != m_barWidth) {
        m_barWidth = width;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    return old;
}

void CTextProgressCtrl::SetShowText(bool show)
{
    if (show == m_showText)
        return;
    m_showText = show;
    if (m_hWnd)
        Invalidate(TRUE);
}

LRESULT CTextProgressCtrl::OnSetText(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = Default();
    const char* text = reinterpret_cast<const char*>(lParam);
    const std::string now = text ? text : "";
    if (now != m_text) {
        m_text = now;
        Invalidate();
    }
    static_cast<void>(wParam);
    return result;
}

LRESULT CTextProgressCtrl::OnGetText(WPARAM wParam, LPARAM lParam)
{
    auto* out = reinterpret_cast<char*>(lParam);
    if (!out || wParam == 0)
        return 0;
    // One byte is reserved for the terminator: a 4 byte buffer receives "hel" from "hello".
    const size_t n = std::min<size_t>(wParam - 1, m_text.size());
    std::memcpy(out, m_text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(std::min<size_t>(wParam, m_text.size()));
}

void CTextProgressCtrl::OnSize(UINT nType, int cx, int cy)
{
    CProgressCtrl::OnSize(nType, cx, cy);
    // No in-range position gives a negative width, so the next SetPos is sure to repaint.
    m_barWidth = -1;
}

// Claiming the erase is done prevents a separate background wipe before painting, which would
// flicker.
BOOL CTextProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CTextProgressCtrl::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC target = ::BeginPaint(m_hWnd, &ps);
    ++m_paints;
    CRect client;
    GetClientRect(&client);
    if (m_lower < m_upper) {
        CClipMemDC dc(target, client);
        const double f = static_cast<double>(m_pos - m_lower) / (m_upper - m_lower);
        const RECT bar{client.left, client.top, client.left + static_cast<int>(client.Width() * f), client.bottom};
        const RECT rest{bar.right, client.top, client.right, client.bottom};
        HBRUSH barBrush = ::CreateSolidBrush(m_bar);
        HBRUSH restBrush = ::CreateSolidBrush(m_bg);
        ::FillRect(dc, &bar, barBrush);
        if (rest.left < rest.right)
            ::FillRect(dc, &rest, restBrush);
        ::DeleteObject(barBrush);
        ::DeleteObject(restBrush);
        if (m_showText) {
            std::string text = m_text;
            // An empty text is replaced by the percentage, cut to a whole number: position 1 in a
            // range of 0 to 3 shows 33%.
            if (text.empty()) {
                char percent[32];
                std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(f * 100));
                text = percent;
            }
            HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
            if (!oldFont)
                oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
            ::SetBkMode(dc, TRANSPARENT);
            // The same text is drawn once per side, clipped to that side, so a letter crossing the
            // bar's edge changes colour partway through.
            for (const auto& [clip, colour] : {std::pair{bar, m_textOverBar}, std::pair{rest, m_textOverBg}}) {
                if (clip.left >= clip.right)
                    continue;
                HRGN region = ::CreateRectRgnIndirect(&clip);
                ::SelectClipRgn(dc, region);
                ::SetTextColor(dc, colour);
                // Both passes centre in the full client area, not in their clip, so the two halves
                // of the text line up.
                RECT all = client;
                ::DrawTextA(dc, text.c_str(), -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                ::SelectClipRgn(dc, nullptr);
                ::DeleteObject(region);
            }
            ::SelectObject(dc, oldFont);
        }
    }
    ::EndPaint(m_hWnd, &ps);
}
