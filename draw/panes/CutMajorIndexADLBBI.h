#pragma once
// The index minute chart with an indicator figure below the volumes: the
// advance-decline line, the long-short indicator or the buy-sell force,
// fixed by the page kind the pane is made for.

#include <memory>
#include <vector>

#include "draw/figures/IndexSeriesFigure.h"
#include "draw/panes/CutMajorIndexTrend.h"

class CCutMajorIndexADLBBI : public CCutMajorIndexTrend {
public:
    static constexpr uint16_t kAdlAnswer = 0x0704;
    static constexpr uint16_t kLongShortAnswer = 0x0705;
    static constexpr uint16_t kBuySellAnswer = 0x0706;
    static constexpr UINT kSecondBarId = 0x10001;

    // type: the page kind, 21/30 ADL, 22/31 long-short, 23/32 buy-sell force.
    CCutMajorIndexADLBBI(const RECT* rect, CQKView* view, const CStockInfo* stock, UINT type);

    int LayoutChildren(const RECT& rect, CQKView* view, int keepRatio) override;
    void Draw(CDC* dc, const RECT* area) override;

    UINT PaneType() const { return m_nType; }
    // "ADL 指标", "多空指标" or "买卖力道".
    CString IndicatorLabel() const;
    CDrawTIndexSeries* Indicator() const { return m_indicator.get(); }
    const std::vector<int32_t>& FirstValues() const { return m_first; }
    const std::vector<int32_t>& SecondValues() const { return m_second; }

protected:
    int AnswerItemSize(uint16_t type) const override;
    uint16_t RequestType() const override { return m_wRequestType; }
    void OnAnswerItem(uint16_t type, int i, const uint8_t* item) override;
    void OnGapMinute(int at) override;
    void OnPushedMinute(int at, const uint8_t* record) override;
    void FeedIndicator(int firstChanged) override;
    void ResetIndicator() override;

private:
    UINT m_nType;
    uint16_t m_wRequestType = kMinuteAnswer;
    std::unique_ptr<CDrawTIndexSeries> m_indicator;
    std::vector<int32_t> m_first;   // ADL, long-short or buy values
    std::vector<int32_t> m_second;  // sell values
};

void RegisterIndexAdlPane();
