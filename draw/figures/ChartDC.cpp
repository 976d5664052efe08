/*
 * Swaps colours on their way to CDC while m_bPrinting is set: each method compares the colour it
 * is handed, or that of the pen or brush, and passes on either the original or a replacement. The
 * replacement pen and brush are shared by all instances and come from InitChartDCObjects; until it
 * has run, pens and brushes go through unchanged, while text and solid fills, which need no
 * object, are still swapped.
 */
#include "draw/figures/ChartDC.h"

#include <memory>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

std::unique_ptr<CPen>& FixedPen()
{
    static std::unique_ptr<CPen> pen;
    return pen;
}

std::unique_ptr<CBrush>& FixedBrush()
{
    static std::unique_ptr<CBrush> brush;
    return brush;
}

// CLR_INVALID equals neither white nor black, so a null pen or a failed query never triggers the
// substitution.
COLORREF PenColor(CPen* pen)
{
    LOGPEN log{};
    if (pen && pen->GetLogPen(&log))
        return log.lopnColor;
    return CLR_INVALID;
}

COLORREF BrushColor(CBrush* brush)
{
    LOGBRUSH log{};
    if (brush && brush->GetLogBrush(&log))
        return log.lbColor;
    return CLR_INVALID;
}

}  // namespace

BOOL CChartDC::InitChartDCObjects()
{
    // Existing objects are kept, so a repeated call does not replace one that is selected
    // somewhere.
    if (!FixedBrush())
        FixedBrush() = std::make_unique<CBrush>(kWhite);
    if (!FixedPen())
        FixedPen() = std::make_unique<CPen>(PS_SOLID, 1, kBlack);
    return TRUE;
}

CChartDC::CChartDC(const CDC* other) : m_bOwnsDC(false)
{
    if (other) {
        m_hDC = other->m_hDC;
        m_hAttribDC = other->m_hAttribDC;
        m_bPrinting = other->m_bPrinting;
    }
}

CChartDC::~CChartDC()
{
    // A borrowed DC stays alive for its owner.
    if (!m_bOwnsDC) {
        m_hDC = nullptr;
        m_hAttribDC = nullptr;
        return;
    }
    if (m_hDC)
        DeleteDC();
}

COLORREF CChartDC::SetTextColor(COLORREF color)
{
    return CDC::SetTextColor(m_bPrinting && color == kWhite ? kBlack : color);
}

CPen* CChartDC::SelectPen(CPen* pen)
{
    if (m_bPrinting && pen && FixedPen() && PenColor(pen) == kWhite)
        return CDC::SelectObject(FixedPen().get());
    return CDC::SelectObject(pen);
}

CBrush* CChartDC::SelectBrush(CBrush* brush)
{
    if (m_bPrinting && brush && FixedBrush() && BrushColor(brush) == kBlack)
        return CDC::SelectObject(FixedBrush().get());
    return CDC::SelectObject(brush);
}

void CChartDC::FillRect(const RECT* rect, CBrush* brush)
{
    if (m_bPrinting && brush && FixedBrush() && BrushColor(brush) == kBlack)
        brush = FixedBrush().get();
    CDC::FillRect(rect, brush);
}

void CChartDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    CDC::FillSolidRect(rect, m_bPrinting && color == kBlack ? kWhite : color);
}

void CChartDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const RECT rect{x, y, x + cx, y + cy};
    // Goes through the RECT overload so that the colour swap is done there.
    FillSolidRect(&rect, color);
}
