#pragma once
// CAreaStatisticsDlg: the statistics of the K-line bars a user selected on a
// chart, between a start and an end date: start, high, low and end price,
// volume, amount, weighted average price, change, amplitude, turnover and
// the bar count. Two date pickers move the interval; the numbers are worked
// out again at every paint.

#include <array>
#include <functional>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "platform/base/Time.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/Static.h"
#include "platform/controls/TabCtrl.h"
#include "controls/PymBaseDialog.h"

struct IntervalStatsRecord;

namespace views {

// A number scaled to 万, 亿 or 千亿 as the dialog shows it; divisor 1000 when
// the value was already divided by 1000.
CString FormatScaledVolume(double value, int divisor);
CString FormatScaledAmount(double value, int divisor);

// What the bar variant shows for bars between two dates (YYYYMMDD, or 0:
// the first and the last bar); the texts of the value statics 21040-21049
// and of the bar count 10359.
struct BarIntervalTexts {
    std::array<CString, 10> values;  // 21040 start price .. 21049 turnover
    CString barCount;
    bool drawAverageAndTurnover = true;  // an index leaves them out
    int32_t start = 0;
    int32_t end = 0;
};
BarIntervalTexts MakeBarIntervalTexts(const StockCode& stock, const KLineRecord* bars, int count, int32_t start,
                                      int32_t end);

#pragma pack(push, 1)
// One trade of a 0x0601 answer (0x0602 and 0x0607 carry 96-byte records
// read at the same offsets).
struct TradeRecord {
    int16_t minute = 0;  // the trading minute's index
    int16_t unused0 = 0;
    int32_t price = 0;
    int32_t volume = 0;   // Hong Kong: the trade's own; else the day's total so far
    int32_t compare = 0;  // equal to the price: a main buy
    int32_t unused[2] = {0, 0};
};
#pragma pack(pop)
static_assert(sizeof(TradeRecord) == 24);

// The minute of the day (hours x 60 + minutes) of a trade's minute index.
int TradeMinuteOfDay(int index);
// The trades of a 0x0601, 0x0602 or 0x0607 answer; `taken` says whether
// the answer replaces the trades held (an empty answer keeps them).
std::vector<TradeRecord> ReadTradeAnswer(const uint8_t* packet, size_t length, bool* taken);

struct BigOrder {
    CString direction;  // "主买" or "主卖"
    int32_t price = 0;  // the comparison price, raw
    int64_t hands = 0;
    CString date;
    CString time;
};
struct TradeIntervalInput {
    StockCode stock;
    int start = 0;  // hhmm; 0 or less: the whole day
    int end = 0;
    int threshold = 500;  // hands from which an order is big
    CTime opening;
    CTime closing;
    int minutesPerDay = 0;
    CTime today;
};
// The texts of the value statics 21040-21057, the pie's five percentages
// (big and small buys, big and small sells, unknown) and the big orders.
struct TradeIntervalTexts {
    std::array<CString, 18> values;
    std::array<int, 5> percents{};
    std::vector<BigOrder> bigOrders;
};
TradeIntervalTexts MakeTradeIntervalTexts(const TradeIntervalInput& in, const std::vector<TradeRecord>& trades);

}  // namespace views

// The legend and the pie of the trade variant: the statics paint them
// themselves, over the tab control the dialog's own painting lies under.
class CAreaStatisticsPart : public CStatic {
public:
    std::function<void(CDC&, const CRect&)> m_paint;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CAreaStatisticsDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10220;
    static constexpr int kStartPicker = 10355;
    static constexpr int kEndPicker = 10356;
    static constexpr int kStartText = 10357;
    static constexpr int kEndText = 10358;
    static constexpr int kBarCount = 10359;
    static constexpr int kFirstValue = 21040;
    static constexpr int kStageSort = 10070;
    static constexpr UINT kTradeIDD = 21039;
    static constexpr int kTabs = 10421;
    static constexpr int kChangeThreshold = 10422;
    static constexpr int kThreshold = 10423;
    static constexpr int kBigOrders = 10424;
    static constexpr int kLegend = 21058;
    static constexpr int kPie = 21059;

    // The bar variant: the stock, the chart's bars (copied: the chart goes
    // on receiving while the dialog runs) and the date mode (non-zero: the
    // dates are edited in the pickers).
    CAreaStatisticsDlg(const StockCode& stock, const CString& name, const KLineRecord* bars, int count, int dateMode, CWnd* parent);

    // The trade variant: the day's trades of the stock, asked for when the
    // dialog opens.
    CAreaStatisticsDlg(const StockCode& stock, const CString& name, CWnd* parent);
    ~CAreaStatisticsDlg() override;

    // The interval the chart's figure filled in.
    void SetInterval(const IntervalStatsRecord& record);

    // What 阶段排名 opens: the stage sort over the dates (YYYYMMDD) shown.
    // The program installs it; the stage sort lives with the settings.
    using StageSortOpener = std::function<void(int32_t start, int32_t end)>;
    static void SetStageSortOpener(StageSortOpener opener);

    int32_t StartDate() const { return m_nStart; }
    int32_t EndDate() const { return m_nEnd; }
    // The texts the next paint draws.
    views::BarIntervalTexts CurrentTexts();
    bool IsTradeVariant() const { return m_nVariant == kTradeIDD; }
    // The trade variant's texts for the trades held.
    views::TradeIntervalTexts CurrentTradeTexts() const;
    const std::vector<views::TradeRecord>& Trades() const { return m_trades; }

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg void OnPaint();
    afx_msg void OnStartChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnEndChanged(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTabChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeThreshold();
    afx_msg void OnStageSort();
    DECLARE_MESSAGE_MAP()

private:
    CDateTimeCtrl* Picker(int id) { return id == kStartPicker ? &m_startPicker : &m_endPicker; }
    int32_t PickerDate(int id);
    void SetPickerDate(int id, int32_t date);
    void DrawValue(CDC& dc, int id, const CString& text);
    CRect ItemRect(int id);
    void InitTradeVariant();
    void SendTradeRequest();
    void PaintTrades();
    void ShowTradePage(bool statistics);
    void DrawLegend(CDC& dc, const CRect& area);
    void DrawPie(CDC& dc, const CRect& area);
    void FillBigOrders(const std::vector<views::BigOrder>& orders);

    StockCode m_stock;
    CString m_strName;
    std::vector<KLineRecord> m_bars;
    int m_nDateMode = 0;
    int32_t m_nStart = 0;
    int32_t m_nEnd = 0;
    bool m_bPickersFilled = false;
    CDateTimeCtrl m_startPicker;
    CDateTimeCtrl m_endPicker;
    // The trade variant.
    UINT m_nVariant = IDD;
    int m_nThreshold = 500;
    int m_nMinutesPerDay = 0;
    CTime m_opening;
    CTime m_closing;
    std::vector<views::TradeRecord> m_trades;
    bool m_bRefill = true;
    uint32_t m_nOwnerKey = 0;
    CTabCtrl m_tabs;
    CListCtrl m_list;
    CAreaStatisticsPart m_legend;
    CAreaStatisticsPart m_pie;
    std::array<int, 5> m_percents{};
};

// The pie of the trade variant: slices of the percentages in the colours,
// from the right edge's middle counter-clockwise, labelled where they fit.
void DrawStatisticsPie(CDC& dc, CRect rect, const std::array<int, 5>& percents, const COLORREF* colours, int colourCount);
