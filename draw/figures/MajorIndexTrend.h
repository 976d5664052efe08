#pragma once
// The price figure of the market-index panes: the index line of one day,
// a second line and signed sticks from the middle, on a value axis
// symmetric around the previous close whose half range is a whole percent.

#include "draw/figures/TStockTrend.h"

class CDrawTMajorIndexTrend : public CDrawTechKLine {
public:
    CDrawTMajorIndexTrend(const RECT* rect, int slots, int rows, UINT style = 0);

    BOOL CanDraw() const override { return FALSE; }
    void RecalAxisScalePos() override;
    void Draw(CDC* dc, const RECT* area) override;
    // The series: the index (prices), a second line (averages) and the
    // signed sticks (series1). The half range only grows until an empty update.
    void OnUpdate(const MinuteSeriesInput& input);
    void SetReferencePrice(int price) { m_nReference = price; }
    // A half range that is not a whole percent of the reference (to within
    // 0.01 %) grows to the next whole percent.
    static int WholePercentHalfRange(int halfRange, int reference, double* exact);

    int HalfRange() const { return m_nHalfRange; }
    double HalfRangeExact() const { return m_dHalfRangeExact; }
    void AxisRange(double* min, double* max) const;

private:
    int m_nHalfRange = 0;
    double m_dHalfRangeExact = 0.0;
    int m_nReference = 0;
    int m_nPointCount = 0;
    const int32_t* m_pPrices = nullptr;
    const int32_t* m_pAverages = nullptr;
    const int32_t* m_pNetCounts = nullptr;
};
