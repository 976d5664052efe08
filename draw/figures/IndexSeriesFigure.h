#pragma once
// The small minute figures under a minute chart that draw one or two integer
// series of the day: buy/sell force, volume ratio, open interest and, for the
// index panes, long/short and ADL; with the legend of the cursor's values.

#include <vector>

#include "draw/figures/StdChartDrawer.h"
#include "draw/figures/TStockTrend.h"

enum class IndexSeriesKind { BuySellForce, VolumeRatio, OpenInterest, LongShort, Adl };

// One item of the legend row: label, value (0.0: the label alone), colour
// and decimals.
struct LegendItem {
    CString label;
    double value = 0.0;
    COLORREF color = 0;
    int16_t decimals = 0;
};

class CDrawTIndexSeries : public CDrawTechKLine {
public:
    CDrawTIndexSeries(IndexSeriesKind kind, const RECT* rect, int slots, int rows);

    void RecalAxisScalePos() override;
    void Draw(CDC* dc, const RECT* area) override;
    // Takes the pane's series; the value range only widens until an empty update.
    void OnUpdateData(const MinuteSeriesInput& input);
    // The cursor to a point (negative: the last one for the stock figures)
    // and the legend written when a DC is given.
    void SetCursorPoint(int point, CDC* dc);
    std::vector<LegendItem> LegendItems() const;
    void DrawCursorLegend(CDC* dc);
    // The largest stick of the buy/sell differences the plot holds: 2 (e - c).
    int StickMaximum() const;

    IndexSeriesKind Kind() const { return m_kind; }
    double Maximum() const { return m_valueMax.value; }
    double Minimum() const { return m_valueMin.value; }

private:
    int VisibleCount() const;
    // An integer line of n values over the visible slots in a colour item.
    void Line(const int32_t* values, int n, int colorId);
    int LegendColour() const;

    IndexSeriesKind m_kind;
    int m_nPointCount = 0;
    const int32_t* m_pFirst = nullptr;
    const int32_t* m_pSecond = nullptr;
    std::vector<int32_t> m_owned;  // open interest's copy, buy/sell differences
};
