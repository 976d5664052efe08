#include "views/AreaStatisticsDlg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/FinanceTable.h"
#include "core/SubMarket.h"
#include "draw/figures/TechKLine.h"
#include "platform/gdi/DC.h"

namespace views {

namespace {

// A sum of 32-bit bar fields that divides itself by 1000 once an addition
// would overflow, and from then on adds each addend divided by 1000.
struct ScaledSum {
    int32_t value = 0;
    bool thousands = false;

    void Add(int32_t addend)
    {
        if (thousands)
            addend /= 1000;
        const int64_t sum = static_cast<int64_t>(value) + addend;
        if (!thousands && (sum > INT32_MAX || sum < INT32_MIN)) {
            thousands = true;
            value = static_cast<int32_t>(value / 1000 + addend / 1000);
            return;
        }
        value = static_cast<int32_t>(sum);
    }
};

CString PriceFormat(const StockCode& stock)
{
    CString format;
    format.Format("%%.%df", std::max<int>(GetPriceDecimals(&stock), 0));
    return format;
}

CString Price(const CString& format, double value)
{
    CString text;
    text.Format(format.GetString(), value);
    return text;
}

// The price format followed by "(%.2f%%)".
CString PriceAndPercent(const CString& format, double difference, double percent)
{
    CString tail;
    tail.Format("(%.2f%%)", percent);
    return Price(format, difference) + tail;
}

}  // namespace

CString FormatScaledVolume(double value, int divisor)
{
    CString text;
    const double div = divisor > 1 ? divisor : 1;
    if (value >= 100000000 / div)
        text.Format("%.2f亿", value / (100000000 / div));
    else if (value >= 10000 / div)
        text.Format("%.2f万", value / (10000 / div));
    else if (divisor <= 1)
        text.Format("%.f", value);
    else if (value * 1000 >= 10000)
        text.Format("%.2f万", value * 1000 * 0.0001);
    else
        text.Format("%.f", value * 1000);
    return text;
}

CString FormatScaledAmount(double value, int divisor)
{
    CString text;
    const double div = divisor > 1 ? divisor : 1;
    const double plain = divisor > 1 ? value * divisor : value;
    if (value >= 100000000 / div)
        text.Format("%.2f千亿", value / (100000000 / div));
    else if (value >= 100000 / div)
        text.Format("%.2f亿", value / (100000 / div));
    else if (plain >= 10)
        text.Format("%.2f万", plain * 0.1);
    else
        text.Format("%.2f", plain * 1000);
    return text;
}

BarIntervalTexts MakeBarIntervalTexts(const StockCode& stock, const KLineRecord* bars, int count, int32_t start,
                                      int32_t end)
{
    BarIntervalTexts out;
    out.drawAverageAndTurnover = !IsIndexType(stock.m_wMarket);
    if (!bars || count < 1)
        return out;
    if (start <= 0) {
        start = bars[0].m_nDate;
        end = bars[count - 1].m_nDate;
    }
    out.start = start;
    out.end = end;
    int first = 0;
    while (first < count && bars[first].m_nDate < start)
        ++first;
    if (first == count)
        first = 0;
    int last = count - 1;
    while (last > 0 && bars[last].m_nDate > end)
        --last;
    const int n = last - first + 1;
    out.barCount.Format("%d个", n);
    if (n < 1)
        return out;

    int32_t high = 0;
    int32_t low = 999999999;
    ScaledSum volume;
    ScaledSum amount;
    for (int i = first; i <= last; ++i) {
        high = std::max(high, bars[i].m_nHigh);
        low = std::min(low, bars[i].m_nLow);
        volume.Add(bars[i].m_nVolume);
        amount.Add(bars[i].m_nAmount);
    }
    const double startPrice = bars[first].m_nOpen;
    const double endPrice = bars[last].m_nClose;
    const int16_t unit16 = GetStockPriceUnit(&stock);
    const double unit = unit16 > 0 ? unit16 : 1;
    const CString format = PriceFormat(stock);
    int volumeUnit = GetStockVolumeUnit(&stock, 0);
    if (volumeUnit < 1)
        volumeUnit = 100;

    out.values[0] = Price(format, startPrice / unit);
    out.values[1] = Price(format, high / unit);
    out.values[2] = Price(format, low / unit);
    out.values[3] = Price(format, endPrice / unit);
    out.values[4] = FormatScaledVolume(volume.value, volume.thousands ? 1000 : 1);
    out.values[5] = FormatScaledAmount(amount.value, amount.thousands ? 1000 : 1);

    double average = 0;
    if (volume.value != 0) {
        double v = volume.thousands ? volume.value : volume.value * 0.001;
        if (amount.thousands)
            v *= 0.001;
        average = (static_cast<double>(amount.value) / volumeUnit) / v;
        const int sub = stock.m_wMarket & 0x000F;
        if ((stock.m_wMarket & 0xF000) == 0x2000)
            average *= 0.001;
        else if ((stock.m_wMarket & 0xF000) == 0x1000 && sub == 3)
            average *= 0.1;
        else if ((stock.m_wMarket & 0xF000) == 0x1000 && sub == 0xA)
            average *= 0.0001;
    }
    out.values[6] = Price(format, average);
    out.values[7] = PriceAndPercent(format, (endPrice - startPrice) / unit,
                                    startPrice != 0 ? (endPrice - startPrice) * 100 / startPrice : 0);
    out.values[8] = PriceAndPercent(format, (high - low) / unit, low != 0 ? (high - low) * 100.0 / low : 0);

    if (const FinanceRecord* finance = FindFinanceRecord(&stock)) {
        double shares = GetCirculatingShares(finance, &stock).m_dValue;
        if (shares == FINANCE_NO_VALUE)
            shares = 0;
        const double traded = (volume.value / (volume.thousands ? 1.0 : 1000.0)) * 1000;
        double turnover = 0;
        if (shares > 10000)
            turnover = traded / (volumeUnit * shares * 0.0001);
        else if (shares != 0)
            turnover = traded / (volumeUnit * shares);
        out.values[9].Format("%.2f%%", turnover);
    }
    return out;
}

}  // namespace views

BEGIN_MESSAGE_MAP(CAreaStatisticsDlg, CPymBaseDialog)
    ON_WM_PAINT()
    ON_NOTIFY(DTN_DATETIMECHANGE, CAreaStatisticsDlg::kStartPicker, OnStartChanged)
    ON_NOTIFY(DTN_DATETIMECHANGE, CAreaStatisticsDlg::kEndPicker, OnEndChanged)
END_MESSAGE_MAP()

CAreaStatisticsDlg::CAreaStatisticsDlg(const StockCode& stock, const CString& name, const KLineRecord* bars, int count,
                                       int dateMode, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_stock(stock), m_strName(name), m_nDateMode(dateMode)
{
    if (bars && count > 0)
        m_bars.assign(bars, bars + count);
}

void CAreaStatisticsDlg::SetInterval(const IntervalStatsRecord& record)
{
    m_nStart = record.fromDate;
    m_nEnd = record.toDate;
}

BOOL CAreaStatisticsDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetWindowText(m_strName + " 区间统计");
    m_startPicker.SubclassDlgItem(kStartPicker, this);
    m_endPicker.SubclassDlgItem(kEndPicker, this);
    // The value fields only place the texts OnPaint draws: shown, they would
    // paint their empty faces over them.
    std::vector<int> hidden{kStartText, kEndText};
    if (!m_nDateMode)
        hidden = {kStartPicker, kEndPicker, kStartText, kEndText};
    for (int i = 0; i < static_cast<int>(views::BarIntervalTexts{}.values.size()); ++i)
        hidden.push_back(kFirstValue + i);
    for (const int id : hidden)
        if (CWnd* field = GetDlgItem(id))
            field->ShowWindow(SW_HIDE);
    m_bPickersFilled = false;
    return TRUE;
}

BOOL CAreaStatisticsDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter and Esc do not end the dialog: 关闭 does.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

int32_t CAreaStatisticsDlg::PickerDate(int id)
{
    CDateTimeCtrl* picker = Picker(id);
    SYSTEMTIME t{};
    if (!::IsWindow(picker->m_hWnd) || picker->GetTime(&t) != GDT_VALID)
        return 0;
    return t.wYear * 10000 + t.wMonth * 100 + t.wDay;
}

void CAreaStatisticsDlg::SetPickerDate(int id, int32_t date)
{
    CDateTimeCtrl* picker = Picker(id);
    if (!::IsWindow(picker->m_hWnd) || date <= 0)
        return;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(date / 10000);
    t.wMonth = static_cast<WORD>(date / 100 % 100);
    t.wDay = static_cast<WORD>(date % 100);
    picker->SetTime(&t);
}

views::BarIntervalTexts CAreaStatisticsDlg::CurrentTexts()
{
    if (m_bars.empty())
        return {};
    if (m_nStart <= 0) {
        m_nStart = m_bars.front().m_nDate;
        m_nEnd = m_bars.back().m_nDate;
    }
    if (m_nDateMode && ::IsWindow(m_hWnd)) {
        if (!m_bPickersFilled) {
            SetPickerDate(kStartPicker, m_nStart);
            SetPickerDate(kEndPicker, m_nEnd);
            m_bPickersFilled = true;
        }
        if (const int32_t start = PickerDate(kStartPicker))
            m_nStart = start;
        if (const int32_t end = PickerDate(kEndPicker))
            m_nEnd = end;
    }
    return views::MakeBarIntervalTexts(m_stock, m_bars.data(), static_cast<int>(m_bars.size()), m_nStart, m_nEnd);
}

void CAreaStatisticsDlg::DrawValue(CDC& dc, int id, const CString& text)
{
    CWnd* field = GetDlgItem(id);
    if (!field)
        return;
    CRect place;
    field->GetWindowRect(&place);
    ScreenToClient(&place);
    dc.DrawText(text, &place, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
}

void CAreaStatisticsDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_bars.empty())
        return;
    const views::BarIntervalTexts texts = CurrentTexts();
    CFont* font = GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < static_cast<int>(texts.values.size()); ++i) {
        if (!texts.drawAverageAndTurnover && (i == 6 || i == 9))
            continue;
        DrawValue(dc, kFirstValue + i, texts.values[static_cast<size_t>(i)]);
    }
    if (CWnd* count = GetDlgItem(kBarCount))
        count->SetWindowText(texts.barCount);
    if (!m_nDateMode) {
        // Packed minute times: month, day, hour and minute.
        for (const auto& [id, value] : {std::pair{kStartText, m_nStart}, std::pair{kEndText, m_nEnd}}) {
            const uint32_t packed = static_cast<uint32_t>(value) % 100000000u;
            CString text;
            text.Format("%02u/%02u %02u:%02u", packed / 1000000, packed / 10000 % 100, packed / 100 % 100,
                        packed % 100);
            DrawValue(dc, id, text);
        }
    }
    if (old)
        dc.SelectObject(old);
}

void CAreaStatisticsDlg::OnStartChanged(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    if (m_bars.empty())
        return;
    const int32_t first = m_bars.front().m_nDate;
    const int32_t start = PickerDate(kStartPicker);
    const int32_t end = PickerDate(kEndPicker);
    if (end >= start && start < first)
        SetPickerDate(kStartPicker, first);
    else if (end < start)
        SetPickerDate(kStartPicker, end);
    Invalidate();
}

void CAreaStatisticsDlg::OnEndChanged(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    if (m_bars.empty())
        return;
    const int32_t start = PickerDate(kStartPicker);
    const int32_t end = PickerDate(kEndPicker);
    const int32_t lastDate = m_bars.back().m_nDate;
    if (end < start)
        SetPickerDate(kEndPicker, start);
    else if (end > lastDate)
        SetPickerDate(kEndPicker, lastDate);
    Invalidate();
}
