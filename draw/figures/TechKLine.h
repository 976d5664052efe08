#pragma once
// The K-line figure: a window of bars from the pane's buffer at a zoom
// level, candles in the rise and fall colours, moving-average lines over
// them, value range taken from the visible window.

#include <vector>

#include "core/KLineRecord.h"
#include "draw/base/PublicData.h"
#include "draw/figures/MinuteFigure.h"

class CDrawTechKLine : public CQKMinuteFigure {
public:
    // The title row takes 14 pixels at the top of the drawing rectangle.
    CDrawTechKLine(const RECT* rect, const char* name, int zoomLevel, bool wideTable = false);

    BOOL CanDraw() const override;
    void Draw(CDC* dc, const RECT* area) override;
    void RecalAxisScalePos() override;
    BOOL IsUpBar(int index) const override;

    // The bars stay the caller's; the figure keeps the pointer until the next call.
    void SetBars(const KLineRecord* bars, int count);
    void SetZoomLevel(int level);
    // Moving average of the close over the period, drawn in the colour.
    void AddAverageLine(int period, const CColorItem& color);
    // Any other output line over the bars (values in stored units), in the
    // draw style of its flags.
    void AddLine(std::vector<CalcValue> values, uint32_t flags, const CColorItem& color);
    // Indicator figures show their lines without the candles.
    void SetShowBars(bool show);
    void SetFirstBar(int first);

    int FirstBar() const { return m_nFirstBar; }
    double Pitch() const { return m_dPitch; }
    double Body() const { return m_dBody; }
    // The pitch of the layout: the level's, or the fitted one at the fit-all level.
    double LayoutPitch() const { return m_dLayoutPitch; }
    int VisibleBars() const { return m_nVisibleBars; }
    const std::vector<CalcValue>& AverageSeries(int index) const { return m_averages[static_cast<size_t>(index)].values; }
    // The y pixel of a shown value on the plot.
    int ValueToY(double value) const;

private:
    struct AverageLine {
        int period;  // 0: values given, not averaged
        CColorItem color;
        std::vector<CalcValue> values;
        uint32_t flags = 0;
    };
    // The title row and the window's extreme prices.
    void DrawTitle();
    void ComputeAverages();
    void ComputeValueRange();

    const KLineRecord* m_pBars = nullptr;
    int m_nBarCount = 0;
    int m_nFirstBar = 0;
    double m_dPitch = 0.0;
    double m_dBody = 0.0;
    double m_dLayoutPitch = 0.0;
    bool m_bWide = false;
    bool m_bShowBars = true;
    std::vector<AverageLine> m_averages;
};
