#pragma once
// The rubber band of a drag over a chart: an outline drawn in XOR with the
// inverse of the chart background, so drawing it again over itself erases it
// and the chart under it never needs repainting while the mouse moves.

#include "platform/base/WinTypes.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

class CXorBand {
public:
    // Selects the band's pen and raster operation into dc until destruction.
    explicit CXorBand(CDC* dc);
    ~CXorBand();
    CXorBand(const CXorBand&) = delete;
    CXorBand& operator=(const CXorBand&) = delete;

    // Erases the band shown and shows the one from the anchor to the point
    // (normalised); an empty band is not drawn.
    void MoveTo(POINT anchor, POINT point);
    // Erases the band shown, leaving the chart as it was.
    void Clear();
    const RECT& Band() const { return m_band; }

private:
    void Outline(const RECT& band);

    CDC* m_pDC;
    CPen m_pen;
    CPen* m_pOldPen = nullptr;
    CGdiObject* m_pOldBrush = nullptr;
    int m_oldRop = 0;
    RECT m_band{0, 0, 0, 0};
};
