#pragma once
// The concrete drawing engine: the data range of the x/y transform, hit
// tests in data coordinates, the drawing bracket and the painters of
// candles and indicator lines.

#include <cstdint>

#include "core/KLineRecord.h"
#include "draw/figures/ChartDrawer.h"
#include "formula/engine/CalcValue.h"

class CColorItem;
class CDC;

class CStdChartDrawer : public CChartDrawer {
public:
    explicit CStdChartDrawer(CQKMinuteFigure* figure) : CChartDrawer(figure) {}

    BOOL SetDataRange(double x0, double y0, double x1, double y1) override;
    // The corners of rc are data coordinates (-1 stays -1).
    int HitTest(UINT flags, const POINT* pt, RECT* rc, short index) override;
    POINT* PointToPixelF(POINT* out, float x, float y) { return PointToPixel(out, x, y); }
    void PixelToPoint(const POINT* pt, float* x, float* y) const;

    // The drawing bracket: painters draw only between these two.
    BOOL BeginDraw(CDC* dc);
    void EndDraw();
    CDC* GetDC() const { return m_pDC; }

    // Fills the outer rectangle with the background and draws the frame
    // around the plot.
    void DrawFrame();
    // Horizontal grid at every row position, vertical at every column.
    void DrawGridLines(const float* rows, int rowCount, const float* columns, int columnCount);

    // Candles: wick from high to low, a body from open to close w wide;
    // rising bars in the up colours, falling in the down ones. xs are the
    // bar positions of the visible window (xs[0] belongs to bar first).
    void DrawCandles(const float* xs, const KLineRecord* bars, int first, int n, int w, const CColorItem& up,
                     const CColorItem& down, const CColorItem& upFill, const CColorItem& downFill);
    // A plain indicator line through the valid values; invalid values break it.
    void DrawValueLine(const float* xs, const CalcValue* values, int first, int n, const CColorItem& color);

    // Bars with a close above (or equal to) the open rise; a caller-provided
    // rule replaces this for figures with their own notion of rising.
    virtual BOOL IsRisingBar(const KLineRecord& bar, const KLineRecord* previous) const;

private:
    CDC* m_pDC = nullptr;
    int m_nSavedBkMode = 0;
};
