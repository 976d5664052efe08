#pragma once
// CAreaStatisticsDlg: the statistics of the K-line bars a user selected on a
// chart, between a start and an end date: start, high, low and end price,
// volume, amount, weighted average price, change, amplitude, turnover and
// the bar count. Two date pickers move the interval; the numbers are worked
// out again at every paint.

#include <array>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "platform/controls/DateTimeCtrl.h"
#include "ui/controls/PymBaseDialog.h"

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

}  // namespace views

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

    // The bar variant: the stock, the chart's bars (copied: the chart goes
    // on receiving while the dialog runs) and the date mode (non-zero: the
    // dates are edited in the pickers).
    CAreaStatisticsDlg(const StockCode& stock, const CString& name, const KLineRecord* bars, int count, int dateMode, CWnd* parent);

    // The interval the chart's figure filled in.
    void SetInterval(const IntervalStatsRecord& record);

    int32_t StartDate() const { return m_nStart; }
    int32_t EndDate() const { return m_nEnd; }
    // The texts the next paint draws.
    views::BarIntervalTexts CurrentTexts();

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg void OnPaint();
    afx_msg void OnStartChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnEndChanged(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CDateTimeCtrl* Picker(int id) { return id == kStartPicker ? &m_startPicker : &m_endPicker; }
    int32_t PickerDate(int id);
    void SetPickerDate(int id, int32_t date);
    void DrawValue(CDC& dc, int id, const CString& text);

    StockCode m_stock;
    CString m_strName;
    std::vector<KLineRecord> m_bars;
    int m_nDateMode = 0;
    int32_t m_nStart = 0;
    int32_t m_nEnd = 0;
    bool m_bPickersFilled = false;
    CDateTimeCtrl m_startPicker;
    CDateTimeCtrl m_endPicker;
};
