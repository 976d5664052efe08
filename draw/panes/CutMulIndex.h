#pragma once
// Six category indices in a grid of three columns and two rows, each a small
// minute chart with its title line (name, last value and change). The
// indices are taken once from the market list of the stock the pane is made
// for; answers reach an index by their owner key, its figure.

#include <array>
#include <memory>
#include <vector>

#include "draw/figures/MajorIndexTrend.h"
#include "draw/panes/CutBase.h"
#include "draw/panes/IndexMinutes.h"

class CStockInfo;

class CCutMulIndex : public CCutBase {
public:
    static constexpr int kIndices = 6;
    static constexpr int kCapacity = 241;
    static constexpr uint16_t kMinuteAnswer = IndexMinutes::kMinuteAnswer;

    // The category indices of a market list: from three entries after the
    // first stock of the sub-market, up to six, skipping unnamed entries and
    // "2D01".
    static std::vector<const CStockInfo*> PickIndices(const std::vector<const CStockInfo*>& list, int first);

    CCutMulIndex(const RECT* rect, CQKView* view, const std::vector<const CStockInfo*>& indices);

    BOOL SetRect(const RECT* rect, CQKView* view) override;
    int LayoutChildren(const RECT& rect, CQKView* view, int keepRatio) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* stocks, CPtrArray* packets,
                      CWordArray* lengths) override;
    void RequestData() override;

    void OnAnswer(const uint8_t* answer, int length);
    int IndexCount() const;
    int Count(int index) const { return m_series[static_cast<size_t>(index)].count; }
    const std::vector<int32_t>& Prices(int index) const { return m_series[static_cast<size_t>(index)].prices; }
    CDrawTMajorIndexTrend& Figure(int index) { return *m_figures[static_cast<size_t>(index)]; }
    CString TitleText(int index) const { return m_series[static_cast<size_t>(index)].Title(); }

private:
    using Series = IndexMinutes;
    void Feed(int index);

    std::array<std::unique_ptr<CDrawTMajorIndexTrend>, kIndices> m_figures;
    std::array<Series, kIndices> m_series;
};

void RegisterMulIndexPane();
