#pragma once
// CGridSpread: the day's price distribution of one stock: one row per traded
// price, highest first, with the volume traded there, its share of the day,
// and the parts traded on the buy side (outer) and the sell side (inner),
// drawn as bars growing away from their common border. It asks for the
// day's ticks (0x0601) and adds every pushed quote.

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/detail/GridTableDetailBase.h"
#include "grid/detail/GridTrendDetail.h"

struct PriceVolumeRecord {
    int32_t price = 0;
    int32_t volume = 0;
    int32_t inner = 0;  // sell side
    int32_t outer = 0;  // buy side
};

class CGridSpread : public CGridTableDetailBase {
    DECLARE_DYNCREATE(CGridSpread)
public:
    CGridSpread();
    ~CGridSpread() override;

    void SetRequestParam(const ReportRequestParam& request) override;
    std::vector<uint8_t> BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                          std::vector<std::vector<uint8_t>>* others = nullptr) override;
    int DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) override;
    int FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose) override;
    void SortByColumn(int columnId) override;
    int GetRecordCount() const override { return static_cast<int>(m_arPrices.size()); }
    void OnSize(UINT type, int cx, int cy) override;
    // The price table's own columns keep the widths it gives them.
    bool CanAdjustColumn(int column) override;
    int DrawDataCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                     ReportColumn* descriptor, CFont* font, CFont* valueFont) override;

    // The day's ticks accumulated from scratch into the price rows.
    void AddTicks(const TickRecord* ticks, int count);
    // Pushed quote items (common part and market part) added to the rows.
    void AddQuotes(const uint8_t* const* items, int count);
    const std::vector<std::unique_ptr<PriceVolumeRecord>>& GetPrices() const { return m_arPrices; }
    int32_t GetDayVolume() const { return m_dayVolume; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

private:
    // The row of a price (found or made); null when a new one is refused.
    PriceVolumeRecord* RowOfPrice(int32_t price, int32_t increment, bool* inserted);
    // The increment goes to the side the price is nearer: ask outer, bid
    // inner, half each (the odd unit outer) when it is as far from both.
    void SplitBySide(PriceVolumeRecord* record, int32_t increment, int32_t price, int32_t bid, int32_t ask);
    void WidenScales(const PriceVolumeRecord& record);
    // Every column to its contents, then the two bar columns share the rest.
    void ResizeBarColumns();
    void ApplyCharacterWidths();
    bool IsIndexCode() const;
    // The one scale of both bar columns, in the cells' volume unit.
    struct BarScale {
        int64_t upper = 0;
        int64_t lower = 0;
    };
    BarScale GetBarScale() const;
    // The vertical line at the outer edge of a side's column.
    void DrawSideBorder(CDC* dc, const CRect& cell, bool outerSide);

    std::vector<std::unique_ptr<PriceVolumeRecord>> m_arPrices;  // descending price
    int32_t m_runningVolume = 0;
    int32_t m_innerMax = 0, m_innerMin = 0x7FFFFFFF;
    int32_t m_outerMax = 0, m_outerMin = 0x7FFFFFFF;
    int32_t m_dayVolume = 0;
    int32_t m_lastQuoteVolume = 0;  // the last market state's cumulative volume
    TickRecord m_lastTick{};
};
