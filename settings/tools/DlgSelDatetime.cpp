/*
 * Lets the user change a report's period, its exact-rights option and its stock ranges, and writes
 * the outcome into the opener's own objects. The dialog works on copies of the ranges, which a
 * page frame can read and replace through RWM_COMPILE_DATA messages. The period is held as an end
 * date and a number of days back, and the pickers show it as two dates. OnOK compares the choices
 * with what the opener holds and returns IDOK only if something changed.
 */
#include "settings/tools/DlgSelDatetime.h"

#include <algorithm>

#include "core/startup/RegisteredMessages.h"
#include "platform/base/Time.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/WinDialogs.h"
#include "pages/PageFrameBase.h"

namespace {

// Codes carried by RWM_COMPILE_DATA. The first and third are answered by OnCompileData; the second
// is what OnChooseRange sends to the page frame.
constexpr WPARAM kCodeNewRanges = 1;
constexpr WPARAM kCodeRangePicker = 2;
constexpr WPARAM kCodeRanges = 3;

// The cast isn't checked, so the id must belong to a date picker.
CDateTimeCtrl* Picker(CWnd& dialog, int id)
{
    return static_cast<CDateTimeCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog.m_hWnd, id)));
}

// Dates are packed as year, month and day digits: 20240305 gives 2024, 3 and 5. With daysBack = 5
// the day becomes 0, which is 29 February 2024.
CTime DayOf(int32_t date, int daysBack = 0)
{
    // The constructor carries a day before the 1st into the month before.
    return CTime(date / 10000, date / 100 % 100, date % 100 - daysBack, 0, 0, 0);
}

// The reverse of DayOf; the time of day is dropped.
int32_t DateOf(const CTime& time) { return time.GetYear() * 10000 + time.GetMonth() * 100 + time.GetDay(); }

// The picker's date at midnight, so that two pickers differ by whole days.
CTime PickedDay(CWnd& dialog, int id)
{
    CTime picked;
    if (CDateTimeCtrl* picker = Picker(dialog, id))
        picker->GetTime(picked);
    return DayOf(DateOf(picked));
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelDatetime, CPymBaseDialog)
    ON_BN_CLICKED(kChooseRange, OnChooseRange)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
END_MESSAGE_MAP()

CDlgSelDatetime::CDlgSelDatetime(CWnd* parent, ReportPeriod* period, std::vector<StockRangeItem>* ranges)
    : CPymBaseDialog(IDD, parent), m_openerRanges(ranges), m_period(period)
{
    if (ranges)
        TakeRanges(*ranges);
}

void CDlgSelDatetime::TakeRanges(const std::vector<StockRangeItem>& ranges)
{
    // The new ranges may be read from the list itself: copy them first.
    std::vector<std::unique_ptr<StockRangeItem>> copies;
    for (const StockRangeItem& item : ranges)
        copies.push_back(std::make_unique<StockRangeItem>(item));
    // m_rangeList holds bare pointers to the items owned by m_ranges, so the two must always be
    // replaced together.
    m_ranges = std::move(copies);
    m_rangeList.RemoveAll();
    for (const auto& item : m_ranges)
        m_rangeList.Add(item.get());
}

// Only the check box goes through here; the dates are set and read by hand through Picker.
void CDlgSelDatetime::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Check(pDX, kExactRights, m_exactRights);
}

BOOL CDlgSelDatetime::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    const CTime first(1978, 1, 1, 0, 0, 0);
    const CTime last(2038, 1, 1, 0, 0, 0);
    for (const int id : {kEndDate, kStartDate})
        if (CDateTimeCtrl* picker = Picker(*this, id))
            picker->SetRange(&first, &last);
    if (m_period) {
        // Without a stored end date the picker keeps the date it starts with.
        if (m_period->endDate > 0)
            Picker(*this, kEndDate)->SetTime(DayOf(m_period->endDate));
        // Zero days stands for a single date, and OnOK then leaves the day count alone.
        m_singleDate = m_period->days == 0;
        if (!m_singleDate) {
            // The start is the end less the day count: 20240310 with 9 days shows 1 March.
            Picker(*this, kStartDate)->SetTime(DayOf(m_period->endDate, m_period->days));
        } else {
            // A single date: one picker, where "从" stands.
            for (const int id : {kTo, kFrom, kStartDate})
                GetDlgItem(id)->ShowWindow(SW_HIDE);
            CRect from, end;
            GetDlgItem(kFrom)->GetWindowRect(&from);
            GetDlgItem(kEndDate)->GetWindowRect(&end);
            // Only this rectangle needs client coordinates, since it gives the new position; the
            // other supplies just a width and a height, which are the same in both systems.
            ScreenToClient(&from);
            GetDlgItem(kEndDate)->MoveWindow(from.left, from.top - 3, end.Width(), end.Height());
        }
        // The stored choice, not a tick that OK would quietly store.
        m_exactRights = (m_period->options & kExactRightsBit) ? 1 : 0;
    }
    ShowRanges();
    // Comes after m_exactRights is set, so the check box shows the stored choice.
    UpdateData(FALSE);
    return TRUE;
}

void CDlgSelDatetime::ShowRanges()
{
    CString text;
    for (const auto& item : m_ranges) {
        if (!text.IsEmpty())
            text += ",";
        text += item->name;
    }
    SetDlgItemText(kRangeLabel, text);
}

void CDlgSelDatetime::OnChooseRange()
{
    // The dialog passes itself along so that the receiver can address it. New ranges come in
    // through OnCompileData with kCodeNewRanges.
    if (CWnd* frame = GetActivePageFrame(); frame && ::IsWindow(frame->m_hWnd))
        frame->SendMessage(RWM_COMPILE_DATA, kCodeRangePicker, reinterpret_cast<LPARAM>(this));
}

LRESULT CDlgSelDatetime::OnCompileData(WPARAM code, LPARAM data)
{
    // A dialog opened without ranges has none to give or to replace.
    if (!m_openerRanges)
        return 0;
    switch (code) {
    // Hands out the dialog's own list, not a copy: its entries are good only until the ranges are
    // next replaced or OnOK clears them.
    case kCodeRanges: return reinterpret_cast<LRESULT>(&m_rangeList);
    case kCodeNewRanges: {
        std::vector<StockRangeItem> picked;
        if (const auto* items = reinterpret_cast<const CPtrArray*>(data))
            for (void* entry : *items)
                if (const auto* item = static_cast<const StockRangeItem*>(entry))
                    picked.push_back(*item);
        TakeRanges(picked);
        ShowRanges();
        return 0;
    }
    default: return 0;
    }
}

bool CDlgSelDatetime::RangesDiffer() const
{
    if (!m_openerRanges)
        return false;
    // Once the counts are equal, it is enough to look for an old name that is no longer there.
    if (m_openerRanges->size() != m_ranges.size())
        return true;
    // The same ranges in another order are no change.
    return std::any_of(m_openerRanges->begin(), m_openerRanges->end(), [&](const StockRangeItem& old) {
        return std::none_of(m_ranges.begin(), m_ranges.end(),
                            [&](const auto& item) { return item->name == old.name; });
    });
}

void CDlgSelDatetime::OnOK()
{
    if (!m_period) {
        EndDialog(IDCANCEL);
        return;
    }
    // Reset on each attempt, because OnOK can run again after a refused start date.
    m_changed = 0;
    const CTime end = PickedDay(*this, kEndDate);
    if (const int32_t date = DateOf(end); date != m_period->endDate) {
        m_period->endDate = date;
        m_changed = 1;
    }
    if (!m_singleDate) {
        // Whole days; a change of clock time between the two rounds away.
        const int64_t seconds = (end - PickedDay(*this, kStartDate)).GetTotalSeconds();
        // Half a day is added before the division cuts the fraction. Nine days less one hour is
        // 774000 seconds, which alone would give 8; with 43200 more it gives 9. Negative spans
        // subtract it, since the cut is towards zero.
        const auto days = static_cast<int32_t>((seconds + (seconds < 0 ? -43200 : 43200)) / 86400);
        if (days < 0) {
            ::MessageBoxA(m_hWnd, "起始时间设置错误。", "提示", MB_OK | MB_ICONWARNING);
            return;
        }
        if (days != m_period->days) {
            m_period->days = days;
            m_changed = 1;
        }
    }
    if (!UpdateData(TRUE))
        return;
    // Only the exact-rights bit is set or cleared; the other option bits pass through unchanged.
    const uint8_t options = m_exactRights ? (m_period->options | kExactRightsBit)
                                          : static_cast<uint8_t>(m_period->options & ~kExactRightsBit);
    if (options != m_period->options) {
        m_period->options = options;
        m_changed = 1;
    }
    // Must run before the opener's list is overwritten below, or there would be no difference left
    // to find.
    if (RangesDiffer())
        m_changed = 1;
    if (m_openerRanges) {
        m_openerRanges->clear();
        for (const auto& item : m_ranges)
            m_openerRanges->push_back(*item);
        // The opener now has its own copies, so the dialog's items and the pointers to them can go
        // together.
        m_ranges.clear();
        m_rangeList.RemoveAll();
    }
    // OK without any change ends like Cancel, so the opener sees IDOK only when there is something
    // new to work with.
    EndDialog(m_changed ? IDOK : IDCANCEL);
}

void InstallReportPeriodSettings()
{
    // Starts from the hooks already set and replaces just one, so the others stay in force.
    CalcHooks hooks = GetCalcHooks();
    // The dialog edits the caller's period and ranges in place and lives only for this call; the
    // caller gets the DoModal result.
    hooks.periodSettings = [](ReportPeriod& period, std::vector<StockRangeItem>& ranges) {
        return static_cast<int>(CDlgSelDatetime(nullptr, &period, &ranges).DoModal());
    };
    SetCalcHooks(std::move(hooks));
}
