/*
 * Edits one bar of a chart pane's K line through paired value and percent fields and writes it
 * back to the pane. The chosen stock sets m_pane; the shown bar lives in m_current and its
 * reference in m_previous. ShowBar puts them into the fields, OnEditChange keeps each value and
 * its percentage in step, and ReadFields takes the typed values back. Only ApplyBar changes the
 * pane, reached from the apply button, OK, or a step past the last bar. Stepping goes by
 * m_currentDate, looked up in a new copy of the pane's bars each time.
 */
#include "settings/tools/FutureDlg.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/QKView.h"
#include "draw/panes/BarTime.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/panes/KLineDataHolder.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/CommCtrl.h"
#include "platform/window/Wnd.h"

namespace {

struct Partner {
    int value;
    int percent;
    int spin;
};
constexpr Partner kPartners[] = {
    {CFutureDlg::kOpen, CFutureDlg::kOpenPct, 11441},     {CFutureDlg::kClose, CFutureDlg::kClosePct, 11442},
    {CFutureDlg::kHigh, CFutureDlg::kHighPct, 11443},     {CFutureDlg::kLow, CFutureDlg::kLowPct, 11444},
    {CFutureDlg::kVolume, CFutureDlg::kVolumePct, 11445}, {CFutureDlg::kAmount, CFutureDlg::kAmountPct, 11446},
};

const Partner* PartnerOf(int id)
{
    for (const Partner& p : kPartners)
        if (p.value == id || p.percent == id || p.spin == id)
            return &p;
    return nullptr;
}

// Depends on the ids from kOpen to kLow being just the four prices, with volume and amount
// outside.
bool IsPrice(int id) { return id >= CFutureDlg::kOpen && id <= CFutureDlg::kLow; }

// Returns a reference so that ShowBar reads and ReadFields writes through the same mapping; an id
// not listed means the close.
int32_t& Field(KLineRecord& bar, int id)
{
    switch (id) {
    case CFutureDlg::kOpen: return bar.m_nOpen;
    case CFutureDlg::kHigh: return bar.m_nHigh;
    case CFutureDlg::kLow: return bar.m_nLow;
    case CFutureDlg::kVolume: return bar.m_nVolume;
    case CFutureDlg::kAmount: return bar.m_nAmount;
    default: return bar.m_nClose;
    }
}

// The reference of a field's percentage: the previous close for the
// prices, else the previous bar's own field.
double Reference(const KLineRecord& previous, int id)
{
    if (IsPrice(id))
        return previous.m_nClose;
    // The amount sits in a signed field but is an unsigned number, so it is read through uint32_t;
    // one above 2147483647 would otherwise turn negative.
    return id == CFutureDlg::kVolume ? previous.m_nVolume : static_cast<double>(static_cast<uint32_t>(previous.m_nAmount));
}

double Number(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return std::atof(text.GetString());
}

CString Fixed(double value, int decimals)
{
    CString text;
    text.Format("%.*f", decimals, value);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFutureDlg, CPymBaseDialog)
    ON_CBN_SELCHANGE(kStocks, OnStockChosen)
    ON_CONTROL_RANGE(EN_CHANGE, kOpen, kAmount, OnEditChange)
    ON_CONTROL_RANGE(EN_CHANGE, kClosePct, kVolumePct, OnEditChange)
    ON_CONTROL_RANGE(EN_CHANGE, kOpenPct, kOpenPct, OnEditChange)
    ON_CONTROL_RANGE(EN_CHANGE, kAmountPct, kAmountPct, OnEditChange)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, kFirstSpin, kLastSpin, OnSpin)
    ON_BN_CLICKED(kPrevious, OnPreviousBar)
    ON_BN_CLICKED(kNext, OnNextBar)
    ON_BN_CLICKED(kApply, OnApply)
END_MESSAGE_MAP()

CFutureDlg::CFutureDlg(CQKView* page, CWnd* parent) : CPymBaseDialog(IDD, parent), m_page(page) {}

BOOL CFutureDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kStocks));
    // Every chart pane of the page with its stock's bars: "name/pinyin : code".
    std::function<void(CQKBase*)> collect = [&](CQKBase* object) {
        if (!object)
            return;
        if (auto* pane = dynamic_cast<CCutTechAnalysis*>(object); pane && pane->MainData()) {
            StockCode code = pane->MainData()->m_stock;
            if (CStockInfo* stock = FindStockByCode(&code, TRUE)) {
                CString text = stock->GetName().Left(16) + "/" + stock->GetPinyin().Left(16) + " : " +
                               CString(stock->GetCode()).Left(6);
                // The same text is listed once, so of several panes with one stock the first found
                // is used. The item data is an untyped pointer and must go in as
                // CCutTechAnalysis*, the type OnStockChosen casts it back to.
                if (combo->FindStringExact(-1, text) < 0)
                    combo->SetItemDataPtr(combo->AddString(text), pane);
            }
        }
        CObArray& children = object->GetChildren();
        for (INT_PTR i = 0; i < children.GetSize(); ++i)
            collect(dynamic_cast<CQKBase*>(children[i]));
    };
    if (CPtrList* objects = m_page ? m_page->GetDrawObjList() : nullptr)
        for (POSITION at = objects->GetHeadPosition(); at;)
            collect(static_cast<CQKBase*>(objects->GetNext(at)));
    combo->SetCurSel(0);
    // SetCurSel sends no CBN_SELCHANGE, so the handler is called by hand. With an empty list the
    // selection is -1, which gives a null pane and a bar of zeros.
    OnStockChosen();
    return TRUE;
}

CCutTechAnalysis* CFutureDlg::Pane() const { return m_pane; }

int CFutureDlg::Period() const { return m_pane ? m_pane->Period() : bar_time::kDay; }

// Gives a copy, so changes to it reach the pane only through ApplyBar.
std::vector<KLineRecord> CFutureDlg::PaneBars() const
{
    const KLineDataHolder* holder = m_pane ? m_pane->MainData() : nullptr;
    if (!holder)
        return {};
    // The bars as they came, before ex-rights or compression.
    const auto bars = holder->RawBars().empty() ? holder->Bars() : holder->RawBars();
    return {bars.begin(), bars.end()};
}

void CFutureDlg::OnStockChosen()
{
    m_modified = 0;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kStocks));
    const int item = combo->GetCurSel();
    m_pane = item >= 0 ? static_cast<CCutTechAnalysis*>(combo->GetItemDataPtr(item)) : nullptr;
    const std::vector<KLineRecord> bars = PaneBars();
    if (!bars.empty()) {
        m_current = bars.back();
        m_previous = bars.size() > 1 ? bars[bars.size() - 2] : bars.back();
        m_currentDate = m_current.m_nDate;
    } else {
        // No bars yet: a bar of now, zero until typed; applying adds it.
        m_current = KLineRecord{};
        m_previous = KLineRecord{};
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        bar_time::CivilTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, 0};
        m_currentDate = bar_time::TimeToBarDate(Period(), 0, bar_time::ToSeconds(t));
        m_current.m_nDate = m_currentDate;
    }
    GetDlgItem(kPrevious)->EnableWindow(TRUE);
    ShowBar();
}

// Looks only at the top four bits of the market, so 0x4100 counts as 0x4000. For these classes
// ShowBar does not write the unit label, so AmountScale must not read it.
bool CFutureDlg::AmountUnscaled() const
{
    const uint16_t marketClass = m_pane && m_pane->MainData() ? m_pane->MainData()->m_stock.m_wMarket & 0xF000 : 0;
    return marketClass == 0x4000 || marketClass == 0x5000;
}

// The factor from the shown unit to stored thousands of yuan: 2.50 with the label 亿 is 2.50 *
// 100000 = 250000. ShowBar picks the label by the same steps, so a change to one needs the other.
double CFutureDlg::AmountScale() const
{
    if (AmountUnscaled())
        return 1;
    CString unit;
    GetDlgItemText(kAmountUnit, unit);
    if (unit == "千亿")
        return 100000000;
    if (unit == "亿")
        return 100000;
    if (unit == "万")
        return 10;
    return 1;
}

CString CFutureDlg::PercentText(double value, double reference) const
{
    const StockCode code = m_pane && m_pane->MainData() ? m_pane->MainData()->m_stock : StockCode{};
    const int decimals = GetPriceDecimals(&code);
    // The test also keeps a zero reference, as of a bar made without data, out of the division.
    // Otherwise 1100 against 1000 gives +10.00 at two decimals.
    if (value == reference || reference == 0)
        return "0.00";
    CString text;
    text.Format("%+.*f", decimals, (value - reference) * 100 / reference);
    return text;
}

void CFutureDlg::SetText(int id, const CString& text) { SetDlgItemText(id, text); }

void CFutureDlg::ShowBar()
{
    // Each SetText on an edit raises EN_CHANGE at once; the flag makes OnEditChange ignore it, so
    // showing a bar neither marks it modified nor recalculates from half-filled fields.
    m_showing = true;
    const StockCode code = m_pane && m_pane->MainData() ? m_pane->MainData()->m_stock : StockCode{};
    const double u = std::max<int16_t>(1, GetStockPriceUnit(&code));
    const int d = GetPriceDecimals(&code);
    CString date;
    if (bar_time::IsMinuteDated(Period(), 0)) {
        const bar_time::CivilTime t = bar_time::UnpackMinute(static_cast<uint32_t>(m_currentDate));
        date.Format("%d/%d/%d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    } else {
        date.Format("%d年%d月%d日", m_currentDate / 10000, m_currentDate / 100 % 100, m_currentDate % 100);
    }
    SetText(kDate, date);
    for (int id : {kOpen, kClose, kHigh, kLow})
        SetText(id, Fixed(Field(m_current, id) / u, d));
    SetText(kVolume, Fixed(m_current.m_nVolume, 0));
    const double amount = static_cast<uint32_t>(m_current.m_nAmount);
    if (AmountUnscaled()) {
        SetText(kAmount, Fixed(amount, 0));
    } else {
        // Amounts are in thousands of yuan.
        const char* unit = "千";
        double shown = amount;
        int decimals = d;
        // An amount of 250000 is above 99999 and shows as 2.50 亿 at two decimals; 1234 shows as
        // 123 万.
        if (amount > 99999999) {
            shown = amount / 100000000, unit = "千亿";
        } else if (amount > 99999) {
            shown = amount / 100000, unit = "亿";
        } else if (amount > 9) {
            shown = amount / 10, unit = "万", decimals = 0;
        } else {
            decimals = 0;
        }
        SetText(kAmountUnit, unit);
        SetText(kAmount, Fixed(shown, decimals));
    }
    for (const Partner& p : kPartners)
        SetText(p.percent, PercentText(p.value == kAmount ? amount : Field(m_current, p.value),
                                       Reference(m_previous, p.value)));
    m_showing = false;
}

void CFutureDlg::OnEditChange(UINT id)
{
    if (m_showing)
        return;
    m_modified = 1;
    const Partner* p = PartnerOf(static_cast<int>(id));
    if (!p)
        return;
    // m_source is -1 at rest. Typing in a field stores its id, the SetText below raises a nested
    // change of the partner, and that call resets the marker and stops; without it the two fields
    // would keep rewriting each other.
    if (m_source == -1) {
        m_source = static_cast<int>(id);
    } else {
        // The partner's own change, made here: the propagation ends.
        m_source = -1;
        return;
    }
    const StockCode code = m_pane && m_pane->MainData() ? m_pane->MainData()->m_stock : StockCode{};
    const double u = std::max<int16_t>(1, GetStockPriceUnit(&code));
    const int d = GetPriceDecimals(&code);
    const double reference = Reference(m_previous, p->value);
    // One scale a field both ways: prices in price units, volume in lots,
    // amounts in thousands of yuan.
    const double scale = IsPrice(p->value) ? u : p->value == kAmount ? AmountScale() : 1;
    // With a unit of 100 and a previous close of 1000, typing 11.00 gives 1100 and the percentage
    // +10.00; typing 5 as the percentage gives 1050, shown as 10.50.
    if (static_cast<int>(id) == p->value) {
        SetText(p->percent, PercentText(Number(this, p->value) * scale, reference));
    } else {
        const double value = std::floor((Number(this, p->percent) * 0.01 + 1) * reference + 0.5);
        const int decimals = p->value == kVolume || (p->value == kAmount && scale == 1) ? 0 : d;
        SetText(p->value, Fixed(value / scale, decimals));
    }
    m_source = -1;
}

void CFutureDlg::OnSpin(UINT id, NMHDR* header, LRESULT* result)
{
    *result = 0;
    const Partner* p = PartnerOf(static_cast<int>(id));
    if (!p)
        return;
    CString text;
    GetDlgItemText(p->percent, text);
    const int dot = text.Find('.');
    const int decimals = dot >= 0 ? text.GetLength() - dot - 1 : text.GetLength();
    const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
    const double value = std::atof(text.GetString()) + (change->iDelta < 1 ? -0.1 : 0.1);
    // Only the percent text is written; its change message lets OnEditChange work out the value.
    // The number of places is kept: +1.25 becomes 1.35.
    SetText(p->percent, Fixed(value, decimals));
    m_modified = 1;
}

// Returns -1 only for an empty list. An exact date wins at once; among equal distances the earlier
// bar stays, as only a smaller one replaces it.
int CFutureDlg::FindNearestBar(const std::vector<KLineRecord>& bars) const
{
    int best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].m_nDate == m_currentDate)
            return static_cast<int>(i);
        const int64_t distance = bar_time::TimeDifference(Period(), bars[i].m_nDate, m_currentDate);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void CFutureDlg::OnPreviousBar()
{
    const std::vector<KLineRecord> bars = PaneBars();
    const int found = FindNearestBar(bars);
    // Needs two bars before the found one, the new bar and its reference: from index 4 it goes to
    // 3 with 2 as previous. From index 1 the first bar is shown against itself and the button goes
    // off.
    if (found >= 2) {
        m_current = bars[static_cast<size_t>(found - 1)];
        m_previous = bars[static_cast<size_t>(found - 2)];
    } else {
        GetDlgItem(kPrevious)->EnableWindow(FALSE);
        m_current = m_previous;
    }
    m_currentDate = m_current.m_nDate;
    ShowBar();
}

int32_t CFutureDlg::NextBarDate(int period, int32_t date)
{
    using namespace bar_time;
    const bool minutes = IsMinuteDated(period, 0);
    const int64_t seconds = BarDateToSeconds(minutes ? kMinute1 : kDay, 0, date);
    if (seconds < 0)
        return date;
    CivilTime t = FromSeconds(seconds);
    const int day = t.day;
    const auto skipWeekend = [&t] {
        const int weekday = Weekday(t.year, t.month, t.day);
        // Monday counts as 0, so Saturday (5) moves on 2 days and Sunday (6) 1 day, both to
        // Monday. Holidays are not considered here.
        if (weekday >= 5)
            t = FromSeconds(ToSeconds(t) + int64_t{86400} * (7 - weekday));
    };
    if (minutes) {
        AdvanceSessionTime(&t, period >= 1 && period <= 5 ? period : kMinute60);
        if (t.day != day)
            skipWeekend();
        return static_cast<int32_t>(PackMinute(t));
    }
    if (period == kWeek) {
        t = FromSeconds(seconds + int64_t{7} * 86400);
    } else if (period == kMonth) {
        // The day is held, as far as the shorter month reaches.
        AddMonths(&t, 1);
        // From the 31st into a month of 30 days this gives the 30th.
        t.day = std::min(day, DaysInMonth(t.year, t.month));
    } else {
        t = FromSeconds(seconds + 86400);
        skipWeekend();
    }
    return t.year * 10000 + t.month * 100 + t.day;
}

void CFutureDlg::OnNextBar()
{
    const std::vector<KLineRecord> bars = PaneBars();
    const int found = FindNearestBar(bars);
    if (found >= 0)
        GetDlgItem(kPrevious)->EnableWindow(TRUE);
    if (found >= 0 && found + 1 < static_cast<int>(bars.size())) {
        // Back inside the data: the next bar as it stands, nothing applied.
        m_previous = bars[static_cast<size_t>(found)];
        m_current = bars[static_cast<size_t>(found + 1)];
        m_currentDate = m_current.m_nDate;
        ShowBar();
        return;
    }
    // Past the data a flat bar is made: all four prices are the last close, while volume and
    // amount are copied from the last bar. It goes to the pane at once, so the next click finds it
    // there and adds another.
    const KLineRecord last = found >= 0 ? bars[static_cast<size_t>(found)] : m_current;
    m_previous = last;
    m_current = last;
    m_current.m_nOpen = m_current.m_nHigh = m_current.m_nLow = last.m_nClose;
    m_current.m_nDate = NextBarDate(Period(), last.m_nDate);
    m_currentDate = m_current.m_nDate;
    ShowBar();
    ApplyBar();
}

void CFutureDlg::ReadFields()
{
    const StockCode code = m_pane && m_pane->MainData() ? m_pane->MainData()->m_stock : StockCode{};
    const double u = std::max<int16_t>(1, GetStockPriceUnit(&code));
    // Adding 0.5 before the cast rounds, so 1233.9999 from the multiplication becomes 1234 and not
    // 1233. The percent fields are not read, since OnEditChange has already carried them into the
    // values.
    for (int id : {kOpen, kClose, kHigh, kLow})
        Field(m_current, id) = static_cast<int32_t>(Number(this, id) * u + 0.5);
    m_current.m_nVolume = static_cast<int32_t>(Number(this, kVolume) + 0.5);
    m_current.m_nAmount = static_cast<int32_t>(static_cast<uint32_t>(Number(this, kAmount) * AmountScale() + 0.5));
}

void CFutureDlg::ApplyBar()
{
    if (!m_pane || !m_pane->MainData())
        return;
    std::vector<KLineRecord> bars = PaneBars();
    // A last bar of the same date is replaced, so applying a newly added bar again does not add it
    // twice.
    if (!bars.empty() && bars.back().m_nDate == m_current.m_nDate)
        bars.back() = m_current;
    else
        bars.push_back(m_current);
    m_pane->ReplaceMainBars(std::move(bars));
    m_pane->Repaint();
    if (auto* window = dynamic_cast<CWnd*>(m_page); window && ::IsWindow(window->m_hWnd))
        window->Invalidate(FALSE);
}

void CFutureDlg::OnApply()
{
    if (!m_modified)
        return;
    ReadFields();
    ApplyBar();
    // Cleared so that OK after apply does not write the same bar again.
    m_modified = 0;
}

void CFutureDlg::OnOK()
{
    OnApply();
    EndDialog(IDOK);
}
