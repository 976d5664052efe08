#pragma once
// The price-volume chart "[个股-右小图价]": for every price the stock traded
// at today, the volume at the bid (right, fall colour) and at the ask (left,
// rise colour) around a centre line, on a price axis centred on the
// reference price; one level can be marked with the mouse or the arrows.

#include <vector>

#include "draw/base/QKBase.h"

struct PriceLevel {
    int32_t price = 0;
    int64_t sellVolume = 0;  // at or nearer the bid
    int64_t buyVolume = 0;   // at or nearer the ask
};

struct PriceTrade {
    int32_t price = 0;
    int32_t volume = 0;  // cumulative
    int32_t bid = 0;
    int32_t ask = 0;
};

class CDrawRPriceTable : public CQKDrawObj {
public:
    CDrawRPriceTable(const RECT* rect, const int margins[4]);

    void Serialize(CArchive&) override {}
    void SetStyleBits(UINT bits) { AddStyle(bits & 0xFFFF); }
    void SetStock(const CStockInfo* stock, int, CQKView* view);
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    BOOL OnMouseWheel(UINT flags, short delta, int x, int y) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    // An answer whose length is known.
    void OnAnswer(const uint8_t* packet, int length) { OnUpdate(const_cast<uint8_t*>(packet), m_pView, length); }
    void Draw(CDC* dc, const RECT* clip) override;
    int HitTestHandle(int x, int y, CQKView* view, int select = 0, int flags = 0) override;
    virtual int OnNavigateKey(UINT vk, UINT repeat, UINT flags, CQKView* view);

    void AccumulateTrades(const std::vector<PriceTrade>& trades, int reference, bool completeDay);
    void ClearLevels();

    const std::vector<PriceLevel>& GetLevels() const { return m_levels; }
    bool IsMarkerShown() const { return m_bMarkerShown; }
    int GetMarkerIndex() const { return m_nMarkerIndex; }
    const RECT& GetPlotRect() const { return m_plot; }
    int GetYCount() const { return m_nYCount; }
    const std::vector<int>& GetBarY() const { return m_barY; }
    // A price as the labels show it.
    CString FormatPrice(int32_t price) const;

private:
    CStockInfo* Stock() const { return m_pStock.get(); }
    bool IsHongKong() const;
    void ComputeGrid();
    void EnsureMinSize();
    int MapLevelY(int32_t price) const;
    int PriceTick() const;
    void Redraw();

    int32_t m_nTopPrice = 0, m_nBottomPrice = 0;
    int64_t m_nMaxVolume = 0, m_nMinVolume = 0;
    int32_t m_nCentrePrice = 0;
    int64_t m_nMaxDeviation = 0;
    int m_nYStep = 18, m_nYCount = 0, m_nXStep = 36, m_nXCount = 0;
    int m_nBarHeight = 1;
    bool m_bYByCount = false, m_bXByCount = false;
    RECT m_plot{};
    int m_margins[4] = {};
    std::vector<int> m_yLines, m_xLines;
    int m_nLineWidth = 1;
    int m_nPriceUnit = 1000;
    int m_nPriceDecimals = 2;
    int32_t m_nLastCumVolume = 0;
    int m_nVolumeUnit = 100;
    double m_dVolumeStep = 0;
    double m_dPriceStep = 0;
    std::vector<PriceLevel> m_levels;  // descending prices
    std::vector<int> m_barY, m_barPrice, m_linePrices;
    int m_nLastBar = -1;
    bool m_bMarkerShown = false;
    int m_nMarkerIndex = 0;
};
