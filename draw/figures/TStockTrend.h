#pragma once
// The minute-trend pane's figures: the price figure with its value axis
// symmetric around the previous close (so the percent axis reads change
// against it), its average line, the percent scale shared with overlaid
// stocks; and the minute volume figure with its rise and fall sticks.

#include <cstdint>
#include <vector>

#include "draw/figures/MinutePoint.h"
#include "draw/figures/TechKLine.h"

// An extra line of a minute figure (a fund's order-book or net-value line):
// its values per point, 0 where it has none.
struct MinuteLine {
    const int32_t* values = nullptr;
    COLORREF colour = 0;
};

// The series the pane hands over: one value per minute point.
struct MinuteSeriesInput {
    // The pane's point records: the volume sticks take their colours from
    // their prices (the plain prices when there are none).
    const MinutePoint* points = nullptr;
    int count = 0;
    int firstChanged = 0;
    int32_t reference = 0;  // the previous close
    int32_t dayHigh = 0;
    int32_t dayLow = 0;
    const int32_t* prices = nullptr;
    const int32_t* averages = nullptr;  // averages or a leading index
    const int32_t* volumes = nullptr;
    bool leading = false;  // the averages are a leading index
    // The series of the index indicator figures (bid and ask totals, ratios,
    // open interest, long/short, ADL).
    const int32_t* series1 = nullptr;
    const int32_t* series2 = nullptr;
    // Set: the figure draws these lines instead of the price and average,
    // its range the day's high and low and the lines' own.
    const std::vector<MinuteLine>* lines = nullptr;
};

// The layout of minute figures: the value strip on the left, the title row
// on top, and every point of the day on the plot (slots + 1 positions).
// With sidesByStyle the value strips are those the engine's style has (a
// price axis on the left, a percent axis on the right), else the left one.
void LayOutMinuteSlots(CStdChartDrawer& engine, const RECT& drawRect, const RECT& rect, int slots,
                       std::vector<BarSlot>& positions, bool sidesByStyle = false);

// An integer line over the figure's slots from point first; missing values
// (and, with positiveOnly, values of 0 or less) break it.
void DrawMinuteIntLine(CDC* dc, const CDrawTechKLine& figure, const int32_t* values, int first, int count,
                       COLORREF colour, bool positiveOnly, int width = 1);

// How overlaid stocks share the percent scale: 0 each its own, 1 the
// widest, 2 a fixed 10 percent.
struct PercentScale {
    double range = 0.0;
    uint8_t mode = 0;
};

// The 10-percent command and overlay changes: see the pane's percent scale.
void SetPercentScaleMode(PercentScale* scale, int newMode);

class CDrawTStockTrend : public CDrawTechKLine {
public:
    // slots: minute points of a day (241 for the stock markets); rows: an
    // even number of value rows.
    CDrawTStockTrend(const RECT* rect, int slots, int rows);

    void RecalAxisScalePos() override;
    void Draw(CDC* dc, const RECT* area) override;
    // Takes the pane's series: the half range covers the day's deviation
    // from the reference, at least one price step per row of the upper half.
    // The shared scale (may be null) gets this figure's percent range.
    void OnUpdateData(const MinuteSeriesInput& input, PercentScale* shared);

    // The axis: reference -/+ rows/2 steps, the step the figure's own or
    // the shared percent range's; overlays round their ends.
    void AxisRange(double* min, double* max) const;
    void SetShared(const PercentScale* shared) { m_pShared = shared; }
    void SetOverlay(bool overlay) { m_bOverlay = overlay; }
    int HalfRange() const { return m_nHalfRange; }
    double ValueStep() const { return m_dValueStep; }
    int Rows() const { return m_nRowCount; }

protected:
    void LayOutMinutes();

    int m_nHalfRange = 0;
    int32_t m_nReference = 0;
    int m_nPointCount = 0;
    const int32_t* m_pPrices = nullptr;
    const int32_t* m_pAverages = nullptr;
    std::vector<MinuteLine> m_lines;
    bool m_bLines = false;  // the extra lines are drawn instead of price and average
    const PercentScale* m_pShared = nullptr;
    bool m_bOverlay = false;
};

class CDrawTVolume : public CDrawTechKLine {
public:
    CDrawTVolume(const RECT* rect, int slots, int rows);

    void RecalAxisScalePos() override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdateData(const MinuteSeriesInput& input);
    // "跳动量   " for forex stocks, "成交量   " otherwise.
    static CString TitleFor(uint16_t marketType);
    void SetMarketType(uint16_t market) { m_wMarket = market; }
    double Maximum() const { return m_valueMax.value; }

private:
    int m_nPointCount = 0;
    const int32_t* m_pVolumes = nullptr;
    const int32_t* m_pPrices = nullptr;
    const MinutePoint* m_pPoints = nullptr;
    uint16_t m_wMarket = 0;
};
