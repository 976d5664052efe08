/*
 * Draws a drag rectangle on a device context by XOR. The constructor selects the pen, a hollow
 * brush and the raster mode, each move redraws the old outline to erase it before drawing the new
 * one, and the destructor puts the context back.
 */
#include "draw/figures/XorBand.h"

#include <algorithm>

#include "draw/base/PublicData.h"

namespace {

bool IsEmptyBand(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

COLORREF InverseBackground()
{
    const COLORREF background = GetPublicData()->ColorOf(4);
    return RGB(255 - GetRValue(background), 255 - GetGValue(background), 255 - GetBValue(background));
}

}  // namespace

CXorBand::CXorBand(CDC* dc) : m_pDC(dc), m_pen(PS_SOLID, 1, InverseBackground())
{
    if (!m_pDC)
        return;
    m_pOldPen = m_pDC->SelectObject(&m_pen);
    // Only the outline: a fill would XOR the whole band.
    m_pOldBrush = m_pDC->SelectStockObject(NULL_BRUSH);
    m_oldRop = m_pDC->SetROP2(R2_XORPEN);
}

CXorBand::~CXorBand()
{
    if (!m_pDC)
        return;
    m_pDC->SetROP2(m_oldRop);
    if (m_pOldBrush)
        m_pDC->SelectObject(m_pOldBrush);
    // m_pen is destroyed after this body, and GDI cannot delete a pen that is still selected.
    if (m_pOldPen)
        m_pDC->SelectObject(m_pOldPen);
}

void CXorBand::Outline(const RECT& band)
{
    if (m_pDC && !IsEmptyBand(band))
        m_pDC->Rectangle(&band);
}

void CXorBand::MoveTo(POINT anchor, POINT point)
{
    const RECT next{std::min(anchor.x, point.x), std::min(anchor.y, point.y), std::max(anchor.x, point.x),
                    std::max(anchor.y, point.y)};
    Outline(m_band);
    m_band = next;
    Outline(m_band);
}

// The destructor does not erase, so this has to run first while a band is shown.
void CXorBand::Clear()
{
    Outline(m_band);
    m_band = RECT{0, 0, 0, 0};
}
