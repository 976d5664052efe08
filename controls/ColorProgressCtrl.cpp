/*
 * Paints a progress bar as a run of solid colour bands with the percentage on top. SetPos stores
 * the fraction and invalidates the window; OnPaint works everything out afresh from that fraction,
 * the public colour members and the client size, so a changed colour shows only at the next paint.
 */
#include "controls/ColorProgressCtrl.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/DC.h"
#include "platform/gdi/MemDC.h"
#include "platform/gdi/WinUserDraw.h"

IMPLEMENT_DYNAMIC(CColorProgressCtrl, CProgressCtrl)

BEGIN_MESSAGE_MAP(CColorProgressCtrl, CProgressCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CColorProgressCtrl::CColorProgressCtrl() : m_backColor(::GetSysColor(COLOR_BTNFACE)) {}
CColorProgressCtrl::~CColorProgressCtrl() = default;

void CColorProgressCtrl::SetPos(float fraction)
{
    // Kept even without a window, so a value set before creation shows at the first paint.
    m_fraction = fraction;
    if (m_hWnd) {
        Invalidate(TRUE);
        SendMessage(PBM_SETPOS, static_cast<WPARAM>(static_cast<int>(fraction)));
    }
}

void CColorProgressCtrl::OnPaint()
{
    CPaintDC paintDC(this);
    CMemDC dc(&paintDC);
    CRect client;
    GetClientRect(&client);
    // Nothing done yet: the bar is plain button face, with neither gradient nor percentage text.
    if (m_fraction <= 0.0f) {
        dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
        return;
    }
    const int filled = static_cast<int>(static_cast<float>(client.Width()) * m_fraction);
    const int dr = GetRValue(m_endColor) - GetRValue(m_startColor);
    const int dg = GetGValue(m_endColor) - GetGValue(m_startColor);
    const int db = GetBValue(m_endColor) - GetBValue(m_startColor);
    // One band for each unit of the channel that changes most; red to blue gives 255, so no
    // channel moves more than one level between bands.
    const int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    if (steps > 0) {
        const double stepWidth = static_cast<double>(client.Width()) / steps;
        const double ir = static_cast<double>(dr) / steps, ig = static_cast<double>(dg) / steps,
                     ib = static_cast<double>(db) / steps;
        for (int i = 0; i < steps; ++i) {
            const int left = static_cast<int>(i * stepWidth);
            // Computed like the next band's left edge, so rounding leaves no gap. With 510 pixels,
            // 255 steps and half done, filled is 255; the band from 254 to 256 is the last, and
            // the rest gets the back colour.
            const int right = static_cast<int>((i + 1) * stepWidth);
            CRect band(left, client.top, right, client.bottom + 1);
            dc.FillSolidRect(&band, RGB(static_cast<int>(GetRValue(m_startColor) + i * ir),
                                        static_cast<int>(GetGValue(m_startColor) + i * ig),
                                        static_cast<int>(GetBValue(m_startColor) + i * ib)));
            if (filled < right) {
                CRect rest(right, client.top, client.right, client.bottom + 1);
                dc.FillSolidRect(&rest, m_backColor);
                break;
            }
        }
    }
    if (m_showPercent) {
        CString text;
        text.Format("%d%%", static_cast<int>(m_fraction * 100));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(m_textColor);
        dc.DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}
