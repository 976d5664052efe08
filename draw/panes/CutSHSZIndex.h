#pragma once
// The Shanghai and Shenzhen indices one above the other, each a small
// minute chart with its volumes below it. The two indices are fixed when the
// pane is made; answers reach an index by their owner key, its figure.

#include <array>
#include <memory>
#include <vector>

#include "draw/figures/MajorIndexTrend.h"
#include "draw/figures/TStockTrend.h"
#include "draw/panes/CutBase.h"
#include "draw/panes/IndexMinutes.h"

class CStockInfo;

class CCutSHSZIndex : public CCutBase {
public:
    static constexpr int kIndices = 2;
    static constexpr int kCapacity = 241;
    static constexpr uint16_t kMinuteAnswer = IndexMinutes::kMinuteAnswer;

    // The two indices; NULL for either leaves the pane empty.
    CCutSHSZIndex(const RECT* rect, CQKView* view, const CStockInfo* shanghai, const CStockInfo* shenzhen);

    BOOL SetRect(const RECT* rect, CQKView* view) override;
    int LayoutChildren(const RECT& rect, CQKView* view, int keepRatio) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    // One 0x0703 request per index into the arrays, owned by its figure.
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* stocks, CPtrArray* packets,
                      CWordArray* lengths) override;
    void RequestData() override;
    int GetCursorBar() override { return m_nCursor; }

    void OnAnswer(const uint8_t* answer, int length);
    void OnPushRecord(int index, const uint8_t* record);
    bool IndicesLoaded() const { return m_bLoaded; }
    int Count(int index) const { return m_series[static_cast<size_t>(index)].count; }
    const std::vector<int32_t>& Prices(int index) const { return m_series[static_cast<size_t>(index)].prices; }
    const std::vector<int32_t>& Volumes(int index) const { return m_series[static_cast<size_t>(index)].volumes; }
    CDrawTMajorIndexTrend& IndexFigure(int index) { return *m_index[static_cast<size_t>(index)]; }
    CDrawTVolume& VolumeFigure(int index) { return *m_volume[static_cast<size_t>(index)]; }
    // The title line of an index: its name, last value and absolute change.
    CString TitleText(int index) const { return m_series[static_cast<size_t>(index)].Title(); }

private:
    struct Series : IndexMinutes {
        std::vector<int32_t> volumes;
        uint32_t lastCumulative = 0;
    };
    void ResetSeries();
    void Feed(int index, int firstChanged);

    std::array<std::unique_ptr<CDrawTMajorIndexTrend>, kIndices> m_index;
    std::array<std::unique_ptr<CDrawTVolume>, kIndices> m_volume;
    std::array<Series, kIndices> m_series;
    bool m_bLoaded = false;
    int m_nCursor = -1;
};

void RegisterSHSZIndexPane();
