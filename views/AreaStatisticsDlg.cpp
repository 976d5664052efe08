/*
 * Computes and shows the statistics of a chart interval, in two variants of one dialog. The bar
 * variant sums its copied bars in MakeBarIntervalTexts and draws the texts at the places of hidden
 * fields. The trade variant sends a request when it opens, takes the answer in OnCommData and
 * fills its fields, list, legend and pie from the trades. Most changes only alter members and
 * invalidate the window; the next paint then recalculates everything from them.
 */
#include "views/AreaStatisticsDlg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "comm/Packet.h"
#include "core/FinanceTable.h"
#include "core/MarketInfo.h"
#include "core/SubMarket.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "frames/DataFrameBase.h"
#include "frames/DataWindowList.h"
#include "platform/gdi/DC.h"
#include "pages/PageFrameBase.h"

namespace views {

namespace {

// A sum of 32-bit bar fields that divides itself by 1000 once an addition
// would overflow, and from then on adds each addend divided by 1000.
struct ScaledSum {
    int32_t value = 0;
    // Never reset once set. Readers must then take value as thousands, as the formatting calls
    // below do with a divisor of 1000.
    bool thousands = false;

    void Add(int32_t addend)
    {
        if (thousands)
            addend /= 1000;
        // Added in 64 bits so that an overflow can be seen before the result is narrowed.
        const int64_t sum = static_cast<int64_t>(value) + addend;
        if (!thousands && (sum > INT32_MAX || sum < INT32_MIN)) {
            thousands = true;
            // For example 2,000,000,000 plus 500,000,000 exceeds the 32-bit range and becomes
            // 2,000,000 + 500,000 = 2,500,000 thousands. Remainders below 1000 are dropped.
            value = static_cast<int32_t>(value / 1000 + addend / 1000);
            return;
        }
        value = static_cast<int32_t>(sum);
    }
};

CString PriceFormat(const StockCode& stock)
{
    CString format;
    // Builds a format for another Format call: two decimals give "%.2f". Negative decimals count
    // as none.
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

// Value counts in units of divisor, and the limits shrink by it instead of the value growing. With
// divisor 1000, 2,500,000 meets the limit 100,000 and gives "25.00亿"; 5 falls to the last branch
// and gives "5000". The lower branches multiply by a fixed 1000, so a scaled value must be in
// thousands.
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

// The amount itself is already in thousands, so 100,000 gives "1.00亿" and 250 gives "25.00万". With
// divisor 1000 it is in millions: 300 meets the limit 100 and gives "3.00亿".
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

// Finds the bars inside the interval, gathers high, low and the two sums in one pass, then formats
// the ten values. The bars must be in ascending date order, since both ends are found by walking
// inwards.
BarIntervalTexts MakeBarIntervalTexts(const StockCode& stock, const KLineRecord* bars, int count, int32_t start,
                                      int32_t end)
{
    BarIntervalTexts out;
    out.drawAverageAndTurnover = !IsIndexType(stock.m_wMarket);
    if (!bars || count < 1)
        return out;
    // A start of 0 or less asks for all bars, and the end passed with it is ignored.
    if (start <= 0) {
        start = bars[0].m_nDate;
        end = bars[count - 1].m_nDate;
    }
    out.start = start;
    out.end = end;
    int first = 0;
    while (first < count && bars[first].m_nDate < start)
        ++first;
    // A start later than every bar falls back to the first bar.
    if (first == count)
        first = 0;
    int last = count - 1;
    while (last > 0 && bars[last].m_nDate > end)
        --last;
    // Zero or less when the interval lies between two bars or the end is before the start; the
    // values then stay unset. With first 5 and last 3 the count is -1.
    const int n = last - first + 1;
    out.barCount.Format("%d个", n);
    if (n < 1)
        return out;

    int32_t high = 0;
    // Starts above the expected prices so that the first bar replaces it.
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
    // Prices are integers in units of 1/unit: 1234 with unit 100 shows as 12.34. An unusable unit
    // becomes 1, since it is a divisor.
    const double unit = unit16 > 0 ? unit16 : 1;
    const CString format = PriceFormat(stock);
    int volumeUnit = GetStockVolumeUnit(&stock, 0);
    // The volume unit divides the average and the turnover below, so it must not be 0.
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
        // Brings the volume to the scale of the amount, which is in thousands, or in millions once
        // its sum was scaled. With volume 20,000, amount 24,000 and volume unit 100: v is 20, and
        // 24,000 / 100 / 20 gives 12.
        double v = volume.thousands ? volume.value : volume.value * 0.001;
        if (amount.thousands)
            v *= 0.001;
        average = (static_cast<double>(amount.value) / volumeUnit) / v;
        // The top four bits of the market choose the correction, and for 0x1000 the low four bits
        // as well. Other markets keep the average as it is.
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
        // A missing share count is treated as 0, which skips both divisions and shows "0.00%".
        // Without a finance record the text is not set at all.
        double shares = GetCirculatingShares(finance, &stock).m_dValue;
        if (shares == FINANCE_NO_VALUE)
            shares = 0;
        // Brings both scales to the same unit: a scaled sum is multiplied by 1000, a plain one
        // comes back unchanged.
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

namespace {

// Windows gives the same number to everyone who registers this string. It is known only at run
// time, so the message map needs ON_REGISTERED_MESSAGE for it.
const UINT g_commData = RegisterWindowMessageA("PYM Comm Data");

// The pie's colours: big buys, small buys, big sells, small sells, unknown
// (a sixth is there for more slices).
constexpr COLORREF kPieColours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0), RGB(0, 255, 255),
                                    RGB(255, 0, 255)};
// The order must match kPieColours and the percentages, because DrawLegend uses one index for all
// three.
constexpr const char* kLegendNames[] = {"主买大单", "主买小单", "主卖大单", "主卖小单", "不明成交"};

}  // namespace

BEGIN_MESSAGE_MAP(CAreaStatisticsDlg, CPymBaseDialog)
    ON_WM_PAINT()
    ON_NOTIFY(DTN_DATETIMECHANGE, CAreaStatisticsDlg::kStartPicker, OnStartChanged)
    ON_NOTIFY(DTN_DATETIMECHANGE, CAreaStatisticsDlg::kEndPicker, OnEndChanged)
    ON_REGISTERED_MESSAGE(g_commData, OnCommData)
    ON_NOTIFY(TCN_SELCHANGE, CAreaStatisticsDlg::kTabs, OnTabChanged)
    ON_BN_CLICKED(CAreaStatisticsDlg::kChangeThreshold, OnChangeThreshold)
    ON_BN_CLICKED(CAreaStatisticsDlg::kStageSort, OnStageSort)
END_MESSAGE_MAP()

namespace {

CAreaStatisticsDlg::StageSortOpener& StageSort()
{
    // One opener serves all dialogs. Being a local static it is made on first use, so it can be
    // set before this file's globals exist.
    static CAreaStatisticsDlg::StageSortOpener opener;
    return opener;
}

}  // namespace

void CAreaStatisticsDlg::SetStageSortOpener(StageSortOpener opener) { StageSort() = std::move(opener); }

void CAreaStatisticsDlg::OnStageSort()
{
    // The trade variant keeps times of day in its interval, not the dates or packed times passed
    // on here.
    if (IsTradeVariant())
        return;
    // The interval is read while the dialog still stands; in date mode the pickers hold the
    // current choice.
    int32_t start = m_nStart;
    int32_t end = m_nEnd;
    if (m_nDateMode) {
        start = PickerDate(kStartPicker);
        end = PickerDate(kEndPicker);
    }
    // The statistics make way for the ranking: closed first, then the
    // stage sort runs over the main window.
    EndDialog(IDCANCEL);
    // EndDialog only marks a modal dialog as finished; the window goes after this handler returns.
    // Hiding it keeps it off the screen while the opener runs.
    ShowWindow(SW_HIDE);
    if (StageSort())
        StageSort()(start, end);
}

CAreaStatisticsDlg::CAreaStatisticsDlg(const StockCode& stock, const CString& name, const KLineRecord* bars, int count,
                                       int dateMode, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_stock(stock), m_strName(name), m_nDateMode(dateMode)
{
    // The bars are copied, so the caller's array may go. With none given the list stays empty and
    // OnPaint draws nothing.
    if (bars && count > 0)
        m_bars.assign(bars, bars + count);
}

CAreaStatisticsDlg::CAreaStatisticsDlg(const StockCode& stock, const CString& name, CWnd* parent)
    : CPymBaseDialog(kTradeIDD, parent), m_stock(stock), m_strName(name), m_nVariant(kTradeIDD)
{
    // Stands for no interval until SetInterval supplies one.
    m_nStart = -1;
    m_nEnd = -1;
    if (const SubMarketInfo* sub = GetSubMarketInfo(stock.m_wMarket)) {
        // Minute 0 and the market's last minute give the opening and closing times. An unknown
        // market leaves these members at their initial values.
        m_nMinutesPerDay = sub->m_nLastMinute;
        MinuteIndexToCTime(&m_opening, stock.m_wMarket, 0, FALSE);
        MinuteIndexToCTime(&m_closing, stock.m_wMarket, sub->m_nLastMinute, FALSE);
    }
    const COptionItem* option = GetPublicData()->GetOptionItem(26177);
    // 500 applies only when the option does not exist; one with unreadable text gives 0.
    m_nThreshold = option ? std::atoi(option->m_strValue.GetString()) : 500;
    // The key goes out with the request and comes back in the answer, which is how OnCommData
    // knows its own data.
    m_nOwnerKey = RegisterOwnerKey(this);
    RegisterDataWindow(this);
}

CAreaStatisticsDlg::~CAreaStatisticsDlg()
{
    // Only the trade constructor registers, so only that variant has anything to undo.
    if (m_nVariant == kTradeIDD) {
        UnregisterDataWindow(this);
        ReleaseOwnerKey(m_nOwnerKey);
    }
}

void CAreaStatisticsDlg::SetInterval(const IntervalStatsRecord& record)
{
    if (m_nVariant == kTradeIDD) {
        // The times of day (hhmm) the chart's selection gave.
        m_nStart = record.callerInts[0];
        m_nEnd = record.callerInts[1];
        return;
    }
    // Dates or packed minute times, matching the dates of the bars. CurrentTexts replaces a start
    // of 0 or less by the whole range.
    m_nStart = record.fromDate;
    m_nEnd = record.toDate;
}

BOOL CAreaStatisticsDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetWindowText(m_strName + " 区间统计");
    if (m_nVariant == kTradeIDD) {
        InitTradeVariant();
        return TRUE;
    }
    m_startPicker.SubclassDlgItem(kStartPicker, this);
    m_endPicker.SubclassDlgItem(kEndPicker, this);
    // The value fields only place the texts OnPaint draws: shown, they would
    // paint their empty faces over them.
    std::vector<int> hidden{kStartText, kEndText};
    // Without date mode the pickers can't show the packed times, so they are hidden too and
    // OnPaint draws texts instead.
    if (!m_nDateMode)
        hidden = {kStartPicker, kEndPicker, kStartText, kEndText};
    for (int i = 0; i < static_cast<int>(views::BarIntervalTexts{}.values.size()); ++i)
        hidden.push_back(kFirstValue + i);
    for (const int id : hidden)
        if (CWnd* field = GetDlgItem(id))
            field->ShowWindow(SW_HIDE);
    // CurrentTexts puts the interval into the pickers at its first run with a window.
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
    // 15 March 2024 becomes 20240315, the form of the bars' dates. These numbers compare in
    // calendar order; 0 means no valid date.
    return t.wYear * 10000 + t.wMonth * 100 + t.wDay;
}

void CAreaStatisticsDlg::SetPickerDate(int id, int32_t date)
{
    CDateTimeCtrl* picker = Picker(id);
    if (!::IsWindow(picker->m_hWnd) || date <= 0)
        return;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(date / 10000);
    // Takes the number apart again: 20240315 / 100 is 202403, and its remainder by 100 is month 3.
    t.wMonth = static_cast<WORD>(date / 100 % 100);
    t.wDay = static_cast<WORD>(date % 100);
    picker->SetTime(&t);
}

// Settles the interval before calculating, and stores it in the members. In date mode the interval
// first fills the pickers; from then on the pickers decide it.
views::BarIntervalTexts CAreaStatisticsDlg::CurrentTexts()
{
    if (m_bars.empty())
        return {};
    if (m_nStart <= 0) {
        m_nStart = m_bars.front().m_nDate;
        m_nEnd = m_bars.back().m_nDate;
    }
    if (m_nDateMode && ::IsWindow(m_hWnd)) {
        // Done once only: filling them at each paint would overwrite what the user picked.
        if (!m_bPickersFilled) {
            SetPickerDate(kStartPicker, m_nStart);
            SetPickerDate(kEndPicker, m_nEnd);
            m_bPickersFilled = true;
        }
        // An invalid picker gives 0, and the previous date stays.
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
    // A hidden window still has its rectangle, but in screen coordinates, while the device context
    // draws in client coordinates.
    field->GetWindowRect(&place);
    ScreenToClient(&place);
    dc.DrawText(text, &place, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
}

void CAreaStatisticsDlg::OnPaint()
{
    // Made before any return: its constructor validates the window, and without that Windows would
    // keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_nVariant == kTradeIDD) {
        PaintTrades();
        return;
    }
    if (m_bars.empty())
        return;
    const views::BarIntervalTexts texts = CurrentTexts();
    CFont* font = GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < static_cast<int>(texts.values.size()); ++i) {
        // Value 6 is the average price and 9 the turnover, the two that an index lacks.
        if (!texts.drawAverageAndTurnover && (i == 6 || i == 9))
            continue;
        DrawValue(dc, kFirstValue + i, texts.values[static_cast<size_t>(i)]);
    }
    if (CWnd* count = GetDlgItem(kBarCount))
        count->SetWindowText(texts.barCount);
    if (!m_nDateMode) {
        // Packed minute times: month, day, hour and minute.
        for (const auto& [id, value] : {std::pair{kStartText, m_nStart}, std::pair{kEndText, m_nEnd}}) {
            // The remainder drops the digits above the month. 403151030 leaves 3151030, shown as
            // "03/15 10:30".
            const uint32_t packed = static_cast<uint32_t>(value) % 100000000u;
            CString text;
            text.Format("%02u/%02u %02u:%02u", packed / 1000000, packed / 10000 % 100, packed / 100 % 100,
                        packed % 100);
            DrawValue(dc, id, text);
        }
    }
    // The dialog's font must not stay selected when the device context goes.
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
    // A start before the first bar moves up to it; a start after the end is pulled back to the
    // end.
    if (end >= start && start < first)
        SetPickerDate(kStartPicker, first);
    else if (end < start)
        SetPickerDate(kStartPicker, end);
    // The repaint reads the pickers again through CurrentTexts, so no interval is stored here.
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
    // Mirrors OnStartChanged: the end never drops below the start, and otherwise stops at the last
    // bar's date.
    if (end < start)
        SetPickerDate(kEndPicker, start);
    else if (end > lastDate)
        SetPickerDate(kEndPicker, lastDate);
    Invalidate();
}

// --- the trade variant ------------------------------------------------------------

LRESULT CAreaStatisticsPart::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a painter the control behaves as an ordinary static.
    if (message != WM_PAINT || !m_paint)
        return CStatic::WindowProc(message, wParam, lParam);
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    // CStatic does not paint here, so the old picture must be cleared before the painter draws a
    // new one.
    dc.FillSolidRect(&area, ::GetSysColor(COLOR_BTNFACE));
    CWnd* dialog = GetParent();
    CFont* font = dialog ? dialog->GetFont() : nullptr;
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    m_paint(dc, area);
    if (old)
        dc.SelectObject(old);
    return 0;
}

void CAreaStatisticsDlg::InitTradeVariant()
{
    m_tabs.SubclassDlgItem(kTabs, this);
    m_list.SubclassDlgItem(kBigOrders, this);
    // The field is read and written as unsigned, so a negative threshold shows as 0.
    SetDlgItemInt(kThreshold, static_cast<UINT>(std::max(m_nThreshold, 0)), FALSE);
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    CRect client;
    m_list.GetClientRect(&client);
    const int w = client.Width() / 5;
    m_list.InsertColumn(0, "方向", LVCFMT_LEFT, w);
    m_list.InsertColumn(1, "成交价", LVCFMT_LEFT, w);
    // The extra 10 is taken back by the last two columns: a width of 300 gives 60, 60, 70, 55 and
    // 55.
    m_list.InsertColumn(2, "成交量", LVCFMT_LEFT, w + 10);
    m_list.InsertColumn(3, "日期", LVCFMT_LEFT, w - 5);
    m_list.InsertColumn(4, "时间", LVCFMT_LEFT, w - 5);
    m_list.ShowWindow(SW_HIDE);
    m_tabs.InsertItem(0, "统计信息");
    m_tabs.InsertItem(1, "大单成交");
    m_tabs.SetCurSel(0);
    // The values are the fields' texts and the legend and the pie their
    // statics' paintings: drawn on the dialog, the tab control over it
    // would cover them.
    m_legend.SubclassDlgItem(kLegend, this);
    // The painter captures the dialog, whose member the control is, so it must not be called after
    // the dialog is gone.
    m_legend.m_paint = [this](CDC& dc, const CRect& area) { DrawLegend(dc, area); };
    m_pie.SubclassDlgItem(kPie, this);
    m_pie.m_paint = [this](CDC& dc, const CRect& area) { DrawPie(dc, area); };
    // Sent last, when the controls that an answer will fill are attached.
    SendTradeRequest();
}

void CAreaStatisticsDlg::SendTradeRequest()
{
    // Requests leave through the active page's data frame. With another kind of page nothing is
    // sent, and the dialog stays without trades.
    auto* frame = dynamic_cast<CDataFrameBase*>(GetActivePageFrame());
    if (!frame)
        return;
    // Zeroed first, because the gaps between the fields below are sent as well.
    uint8_t packet[36] = {};
    const uint16_t type = 0x0601;
    std::memcpy(packet, &type, sizeof type);
    packet[2] = NextRequestSerial(1);
    std::memcpy(packet + 4, &m_nOwnerKey, sizeof m_nOwnerKey);
    // The stock code has 8 bytes of room here and again at offset 20; a larger StockCode would run
    // into the next field.
    std::memcpy(packet + 8, &m_stock, sizeof m_stock);
    const int16_t items = -16;
    std::memcpy(packet + 16, &items, sizeof items);
    std::memcpy(packet + 20, &m_stock, sizeof m_stock);
    const int16_t from = -1;
    std::memcpy(packet + 28, &from, sizeof from);
    const bool hongKong = (m_stock.m_wMarket & 0xF000) == 0x2000;
    frame->Send(packet, static_cast<int>(sizeof packet), 0, hongKong ? 5 : 1);
}

LRESULT CAreaStatisticsDlg::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // The answer must hold at least 16 bytes before its header fields are read below.
    if (m_nVariant != kTradeIDD || !event || event->m_nState != 4 || !event->m_pData || event->m_nTotal < 16)
        return 0;
    uint32_t owner = 0;
    std::memcpy(&owner, event->m_pData + 4, sizeof owner);
    // The message can concern another window's request, so a foreign key is left unhandled with 0.
    if (owner != m_nOwnerKey)
        return 0;
    bool taken = false;
    std::vector<views::TradeRecord> trades =
        views::ReadTradeAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal), &taken);
    uint16_t type = 0;
    std::memcpy(&type, event->m_pData, sizeof type);
    if (type != 0x0601 && type != 0x0602 && type != 0x0607)
        return 1;
    // The old trades stay when the reader did not accept the packet.
    if (!taken)
        return 0;
    m_trades = std::move(trades);
    // The list is only marked as outdated; PaintTrades refills it with freshly calculated orders.
    m_bRefill = true;
    Invalidate();
    return 1;
}

// Gathers the members into one input and calculates from all trades each time, so a changed
// threshold needs no further bookkeeping.
views::TradeIntervalTexts CAreaStatisticsDlg::CurrentTradeTexts() const
{
    views::TradeIntervalInput in;
    in.stock = m_stock;
    in.start = m_nStart;
    in.end = m_nEnd;
    in.threshold = m_nThreshold;
    in.opening = m_opening;
    in.closing = m_closing;
    in.minutesPerDay = m_nMinutesPerDay;
    in.today = CTime::GetCurrentTime();
    return views::MakeTradeIntervalTexts(in, m_trades);
}

CRect CAreaStatisticsDlg::ItemRect(int id)
{
    CRect place;
    if (CWnd* item = GetDlgItem(id)) {
        item->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    return place;
}

void CAreaStatisticsDlg::PaintTrades()
{
    if (m_trades.empty())
        return;
    const views::TradeIntervalTexts texts = CurrentTradeTexts();
    // Refilling clears the list, so it happens only after new trades or a new threshold, not at
    // every repaint.
    if (m_bRefill) {
        FillBigOrders(texts.bigOrders);
        m_bRefill = false;
    }
    for (int i = 0; i < static_cast<int>(texts.values.size()); ++i) {
        CWnd* field = GetDlgItem(kFirstValue + i);
        CString shown;
        if (field)
            field->GetWindowText(shown);
        // Unchanged texts are not set again: that would repaint the fields at each paint of the
        // dialog.
        if (field && shown != texts.values[static_cast<size_t>(i)])
            field->SetWindowText(texts.values[static_cast<size_t>(i)]);
    }
    if (texts.percents != m_percents) {
        // Stored before the invalidation, because DrawLegend and DrawPie read this member when the
        // two controls repaint.
        m_percents = texts.percents;
        for (CWnd* part : {static_cast<CWnd*>(&m_legend), static_cast<CWnd*>(&m_pie)})
            if (::IsWindow(part->m_hWnd))
                part->Invalidate();
    }
}

void CAreaStatisticsDlg::DrawPie(CDC& dc, const CRect& area)
{
    if (m_trades.empty())
        return;
    CRect pie = area;
    // Square, by moving its top edge.
    pie.top = std::max(pie.top, pie.bottom - pie.Width());
    DrawStatisticsPie(dc, pie, m_percents, kPieColours, 6);
}

void CAreaStatisticsDlg::DrawLegend(CDC& dc, const CRect& area)
{
    if (m_trades.empty())
        return;
    const int line = dc.GetTextExtent(CString("188%")).cy + 1;
    // Only the first name is measured; the column fits because every name has four characters.
    const int nameWidth = dc.GetTextExtent(CString(kLegendNames[0])).cx + 4;
    const int percentWidth = dc.GetTextExtent(CString("188%")).cx;
    int y = area.top;
    for (size_t i = 0; i < m_percents.size(); ++i, y += line) {
        CString percent;
        percent.Format("%d%%", m_percents[i]);
        dc.TextOut(area.left, y, CString(kLegendNames[i]));
        dc.TextOut(area.left + nameWidth, y, percent);
        // The box is line - 2 pixels both ways: a line of 17 gives a square of 15.
        const CRect box(area.left + nameWidth + percentWidth + 2, y + 1, area.left + nameWidth + percentWidth + line,
                        y + line - 1);
        dc.FillSolidRect(&box, kPieColours[i]);
        dc.Draw3dRect(&box, RGB(255, 255, 255), RGB(255, 255, 255));
    }
}

void CAreaStatisticsDlg::FillBigOrders(const std::vector<views::BigOrder>& orders)
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    m_list.DeleteAllItems();
    const double unit = std::max<int>(GetStockPriceUnit(&m_stock), 1);
    for (size_t i = 0; i < orders.size(); ++i) {
        const views::BigOrder& order = orders[i];
        // The row returned by the list is used for the other columns, since it is the one the item
        // really got.
        const int row = m_list.InsertItem(static_cast<int>(i), order.direction);
        CString price;
        price.Format("%.2f", order.price / unit);
        m_list.SetItemText(row, 1, price);
        m_list.SetItemText(row, 2, views::FormatScaledVolume(static_cast<double>(order.hands), 1));
        m_list.SetItemText(row, 3, order.date);
        m_list.SetItemText(row, 4, order.time);
    }
}

void CAreaStatisticsDlg::OnTabChanged(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    // Only tab 1 shows the orders; no selection (-1) counts as the statistics page.
    ShowTradePage(m_tabs.GetCurSel() != 1);
    Invalidate();
}

// Switches every control id from kFirstValue to kPie, so a new control numbered within that range
// is shown and hidden with the statistics.
void CAreaStatisticsDlg::ShowTradePage(bool statistics)
{
    // The statistics' fields and the big orders' list share the tab's face.
    for (int id = kFirstValue; id <= kPie; ++id)
        if (CWnd* field = GetDlgItem(id))
            field->ShowWindow(statistics ? SW_SHOW : SW_HIDE);
    m_list.ShowWindow(statistics ? SW_HIDE : SW_SHOW);
}

void CAreaStatisticsDlg::OnChangeThreshold()
{
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(kThreshold, &ok, FALSE);
    // Text that is not a number leaves the old threshold in force.
    if (!ok)
        return;
    m_nThreshold = static_cast<int>(value);
    // The threshold decides which trades are big orders, so the list has to be built again.
    m_bRefill = true;
    Invalidate();
}

// Draws the slices anticlockwise from the three o'clock point, each starting where the one before
// ended. The radius comes from the width alone, so the rectangle should be square. Zero and
// negative percentages are skipped.
void DrawStatisticsPie(CDC& dc, CRect rect, const std::array<int, 5>& percents, const COLORREF* colours, int colourCount)
{
    if (rect.Width() < 4 || colourCount < 1)
        return;
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = dc.SelectObject(&pen);
    const CPoint centre = rect.CenterPoint();
    const double r = rect.Width() / 2.0;
    const CRect circle(static_cast<int>(centre.x - r), static_cast<int>(centre.y - r), static_cast<int>(centre.x + r),
                       static_cast<int>(centre.y + r));
    const CPoint start(circle.right, centre.y);
    // 100 % is 2 x 22/7 radians, as the slices have always been measured.
    constexpr double kPerPercent = 0.06285714285714286;
    // The last drawn slice ends exactly at the start point. Rounded percentages need not add up to
    // 100, and without this a gap or an overlap could remain.
    int last = -1;
    for (size_t i = 0; i < percents.size(); ++i)
        if (percents[i] > 0)
            last = static_cast<int>(i);
    CPoint from = start;
    int cumulative = 0;
    for (size_t i = 0; i < percents.size(); ++i) {
        const int p = percents[i];
        if (p <= 0)
            continue;
        cumulative += p;
        // 25 % gives about 1.571 radians, the top of the circle; y is subtracted because screen
        // coordinates grow downwards.
        const double angle = cumulative * kPerPercent;
        const CPoint to = static_cast<int>(i) == last
                              ? start
                              : CPoint(static_cast<int>(centre.x + r * std::cos(angle)),
                                       static_cast<int>(centre.y - r * std::sin(angle)));
        // The colour follows the position, not the number of slices drawn, so it agrees with the
        // legend when a slice is missing.
        CBrush brush(colours[i % static_cast<size_t>(colourCount)]);
        CBrush* oldBrush = dc.SelectObject(&brush);
        dc.Pie(&circle, from, to);
        // Selected out before the brush is destroyed at the end of this round.
        dc.SelectObject(oldBrush);
        // The label at half the radius on the slice's middle.
        CString label;
        label.Format("%d%%", p);
        const CSize size = dc.GetTextExtent(label);
        const double chord = std::hypot(to.x - from.x, to.y - from.y);
        // A slice gets a label only when its chord is twice the text's width. From 50 % on the
        // chord shrinks again although the slice grows, so those are always labelled.
        if (p >= 50 || chord >= 2.0 * size.cx) {
            const double middle = (static_cast<int>(i) == last ? cumulative + p / 2.0 : cumulative - p / 2.0) * kPerPercent;
            const double c = std::cos(middle);
            const double sn = std::sin(middle);
            int x = static_cast<int>(centre.x + r / 2 * c);
            int y = static_cast<int>(centre.y - r / 2 * sn);
            // Moves the text outwards from its point: mostly sideways it is centred in height and
            // shifted left on the left half, otherwise centred in width and raised on the upper
            // half.
            if (std::fabs(c) >= std::fabs(sn)) {
                y -= size.cy / 2;
                if (c <= 0)
                    x -= size.cx;
            } else {
                x -= size.cx / 2;
                if (sn > 0)
                    y -= size.cy;
            }
            dc.SetBkMode(TRANSPARENT);
            dc.TextOut(x, y, label);
        }
        from = to;
    }
    dc.SelectObject(oldPen);
}
