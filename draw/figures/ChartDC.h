#pragma once
// The device context of chart painting. On a printer a white pen, white
// text, a black brush and black fills would vanish on paper or blacken it,
// so they become a black pen, black text, a white brush and white fills; on
// screen it behaves like any DC.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

class CChartDC : public CDC {
public:
    // An empty DC that owns what it creates.
    CChartDC() = default;
    // Draws on the other DC's handles without owning them.
    explicit CChartDC(const CDC* other);
    ~CChartDC() override;
    CChartDC(const CChartDC&) = delete;
    CChartDC& operator=(const CChartDC&) = delete;

    COLORREF SetTextColor(COLORREF color) override;
    CPen* SelectPen(CPen* pen);
    CBrush* SelectBrush(CBrush* brush);
    void FillRect(const RECT* rect, CBrush* brush);
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);

    // Painters select and fill through the chart DC under the usual names,
    // so the printing substitution reaches every one of them.
    using CDC::SelectObject;
    CPen* SelectObject(CPen* pen) { return SelectPen(pen); }
    CBrush* SelectObject(CBrush* brush) { return SelectBrush(brush); }

    // The fixed objects of the substitution; made once, before charts draw.
    static BOOL InitChartDCObjects();

private:
    bool m_bOwnsDC = true;
};
