#pragma once
// The bars of one stock shown by the technical-analysis pane: holder 0 is
// the main stock, the others stocks overlaid on it. The raw copy is the bars
// as received; the working bars derive from it (ex-rights, regrouping,
// inversion, compression).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "draw/panes/BarTime.h"

class CQKDrawObj;

// The date of a missing bar of an overlay; its other fields are 0.
constexpr int32_t kMissingBarDate = 0x7FFFFFFF;

class KLineDataHolder {
public:
    KLineDataHolder(uint16_t number, const StockCode* stock);

    void FreeBuffers();
    // The working bars become the raw copy (when there are any).
    void SaveRawBars();
    // The raw copy becomes the working bars again.
    void RestoreRawBars();
    // Overwrites the last bar when it has the record's date, else appends.
    void AppendOrReplaceBar(const KLineRecord& bar);
    void Reset();
    // Prices become scale / (price / scale), so a rate turns into its
    // inverse. Placeholder bars and prices of 0 have no inverse and stay.
    void InvertPrices(int scale);
    BOOL IsUpBar(int index) const;
    // One bar per run of closes in one direction (flat bars join the run).
    void CompressBarsByDirection();
    // Takes bars of an answer into the raw copy: bars with a date, open,
    // high, low and close are kept in date order, a later bar of a date
    // replaces an earlier one unless it came from the local files (flag
    // 0x0800). Minute dates are packed times above 2^31 from 2012 on, so
    // they are compared and tested as unsigned values.
    void AppendRawBars(std::span<const KLineRecord> records, bool minuteDates);
    // One bar for each of main's dates: the own bar of that date or a
    // placeholder.
    void AlignToMain(const KLineDataHolder& main);
    // The same for bars aligned to main before its bars changed from bar
    // `from` on: the bars before keep their places, and one from there on
    // keeps its bar only where the date is still main's (the alignment
    // before kept no bar of a date main did not have).
    void AlignTailToMain(const KLineDataHolder& main, size_t from);

    int BarCount() const { return static_cast<int>(m_bars.size()); }
    std::span<const KLineRecord> Bars() const { return m_bars; }
    std::span<const KLineRecord> RawBars() const { return m_rawBars; }
    std::vector<KLineRecord>& MutableBars() { return m_bars; }
    // A pushed quote changes the newest raw bars in place.
    std::vector<KLineRecord>& MutableRawBars() { return m_rawBars; }
    void SetBars(std::vector<KLineRecord> bars) { m_bars = std::move(bars); }
    void SetRawBars(std::vector<KLineRecord> bars) { m_rawBars = std::move(bars); }

    int32_t m_nState = 1;
    int32_t m_nRequested = 0;
    uint16_t m_wNumber = 0;
    StockCode m_stock{};
    bar_time::LiveBarState m_live;
    // The code and first quote words of the stock's last quote answer, kept
    // as received.
    std::array<uint8_t, 24> m_quoteWords{};
    CQKDrawObj* m_pFigure = nullptr;
    // An overlay's figure keeps its id across the pane's rebuilds; the bars
    // it shows are the holder's on the main stock's price.
    UINT m_nFigureId = 0;
    std::vector<KLineRecord> m_shownBars;
    int m_nAnchorBar = -1;  // the main chart's first bar the shown bars start from

private:
    std::vector<KLineRecord> m_bars;
    std::vector<KLineRecord> m_rawBars;
};

// The smallest overlay number from 1 up that no holder after the first uses.
uint16_t NextOverlayNumber(std::span<const KLineDataHolder* const> holders);
