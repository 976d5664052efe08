/*
 * Shows the manager's hits filtered by alarm, stock and time, and exports the filtered ones as
 * tabbed text. FillList does the filtering and records in m_rows the index of each hit that
 * passed; the export walks those indexes, so it writes what the last fill chose. A change in a
 * combo box or a closed date picker updates the filter members and fills the list again. The hits
 * belong to the caller and are reached through a pointer, so their list has to outlive the dialog,
 * and m_rows is valid only while that list keeps its order.
 */
#include "formgate/tools/alarm/DlgAlarmAnalysis.h"

#include <ctime>
#include <string>

#include "core/FileReplace.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/base/Time.h"
#include "platform/window/WinUser.h"

namespace {

constexpr const char* kColumns[7] = {"股票代码", "预警名称", "预警时间(月-日 时:分)", "五日平均",
                                     "十日平均", "二十日平均", "预警描述"};
constexpr int kWidths[7] = {70, 70, 140, 70, 70, 70, 280};

// The local date as YYYYMMDD. tm counts years from 1900 and months from 0, so 5 January 2024 is
// (124 + 1900) * 10000 + (0 + 1) * 100 + 5 = 20240105.
int32_t Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

CString Code(const AlarmHit& hit) { return hit.stock.GetCode(); }

}  // namespace

CDlgAlarmAnalysis::CDlgAlarmAnalysis(const AlarmHitList* hits, CWnd* parent, const CString* preset)
    : CPymBaseDialog(IDD, parent), m_hits(hits)
{
    if (preset)
        m_condition = *preset;
}

int64_t CDlgAlarmAnalysis::HitMoment(uint32_t time, int32_t today)
{
    const auto t = static_cast<int64_t>(static_cast<int32_t>(time));
    // Dropping the last four digits leaves MMDD. With today 20240105, a hit at 12311500 has 1231 >
    // 105 and goes to 2023, giving 202312311500; a hit at 1050930 has 105, not above 105, and
    // becomes 202401050930. Only days are compared, so a later hour today still counts as this
    // year. The result needs 64 bits.
    const int64_t monthDay = t / 10000;
    int64_t year = today / 10000;
    if (monthDay > today % 10000)
        --year;
    return year * 100000000 + t;
}

BOOL CDlgAlarmAnalysis::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_startPicker.SubclassDlgItem(IDC_START, this);
    m_endPicker.SubclassDlgItem(IDC_END, this);
    for (CDateTimeCtrl* picker : {&m_startPicker, &m_endPicker}) {
        picker->SetFormat("yyyy年MM月dd日 dddd");
        const CTime first(1978, 1, 1, 0, 0, 0);
        const CTime last(2038, 1, 1, 0, 0, 0);
        picker->SetRange(&first, &last);
    }
    for (int i = 0; i < 7; ++i)
        m_list.InsertColumn(i, kColumns[i], LVCFMT_CENTER, kWidths[i]);
    FillList(kAllConditions, kAllStocks, -1, -1);
    for (int id : {IDC_CONDITIONS, IDC_STOCKS}) {
        CWnd* box = GetDlgItem(id);
        if (!box)
            continue;
        box->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id == IDC_CONDITIONS ? kAllConditions : kAllStocks));
        for (const auto& hit : *m_hits) {
            const CString text = id == IDC_CONDITIONS ? hit->condition : Code(*hit);
            if (box->SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString())) ==
                CB_ERR)
                box->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
        }
        box->SendMessage(CB_SETCURSEL, 0);
    }
    for (int id : {IDC_COPY, IDC_ANALYSE})
        if (CWnd* hidden = GetDlgItem(id))
            hidden->ShowWindow(SW_HIDE);
    const int32_t today = Today();
    // From 00:00 to 23:59 of today. The list was just filled with an open range; these values
    // serve as the range PickRange puts back when the first choice is refused.
    m_start = static_cast<int64_t>(today) * 10000;
    m_end = static_cast<int64_t>(today) * 10000 + 2359;
    CenterWindow(GetParent());
    return TRUE;
}

void CDlgAlarmAnalysis::FillList(const CString& condition, const CString& stock, int64_t start, int64_t end)
{
    if (m_list.m_hWnd)
        m_list.DeleteAllItems();
    // Row r of the list shows hit m_rows[r]. The indexes are collected even without a list window,
    // so ExportTo works on them alone.
    m_rows.clear();
    if (!m_hits)
        return;
    const int32_t today = Today();
    for (size_t i = 0; i < m_hits->size(); ++i) {
        const AlarmHit& hit = *(*m_hits)[i];
        if (condition != kAllConditions && condition.CompareNoCase(hit.condition) != 0)
            continue;
        if (stock != kAllStocks && stock.CompareNoCase(Code(hit)) != 0)
            continue;
        const int64_t moment = HitMoment(hit.time, today);
        // Both ends belong to the range, and -1 leaves its side open.
        if ((start != -1 && moment < start) || (end != -1 && moment > end))
            continue;
        const int row = static_cast<int>(m_rows.size());
        m_rows.push_back(static_cast<int>(i));
        if (!m_list.m_hWnd)
            continue;
        m_list.InsertItem(row, Code(hit));
        m_list.SetItemText(row, 1, hit.condition);
        m_list.SetItemText(row, 2, FormatAlarmTime(hit.time));
        CString description = hit.description;
        // A row shows one line, so the breaks are replaced in a copy; the hit keeps its own text.
        description.Replace("\n", ";");
        description.Replace("\r", " ");
        m_list.SetItemText(row, 6, description);
    }
}

bool CDlgAlarmAnalysis::ExportTo(const CString& path) const
{
    std::string out;
    CString line;
    line.Format("%s\t%s\t%s\t%s\t%s\t%s\t%s\r\n", kColumns[0], kColumns[1], kColumns[2], kColumns[3], kColumns[4],
                kColumns[5], kColumns[6]);
    out += line.GetString();
    for (int index : m_rows) {
        const AlarmHit& hit = *(*m_hits)[static_cast<size_t>(index)];
        const CString code = Code(hit);
        const CString when = FormatAlarmTime(hit.time);
        const auto& v = hit.values;
        // One to three values are written; with none, or more than three, their places stay empty.
        // All four forms put eight tabs between the time and the description, for example 2 + 6
        // around a single value and 2 + 2 + 4 with two, so the description keeps its column.
        switch (v.size()) {
        case 1:
            line.Format("%s\t\t%s\t%s\t\t%.2f\t\t\t\t\t\t%s\r\n", code.GetString(), hit.condition.GetString(),
                        when.GetString(), v[0], hit.description.GetString());
            break;
        case 2:
            line.Format("%s\t\t%s\t%s\t\t%.2f\t\t%.2f\t\t\t\t%s\r\n", code.GetString(), hit.condition.GetString(),
                        when.GetString(), v[0], v[1], hit.description.GetString());
            break;
        case 3:
            line.Format("%s\t\t%s\t%s\t\t%.2f\t\t%.2f\t\t%.2f\t\t%s\r\n", code.GetString(), hit.condition.GetString(),
                        when.GetString(), v[0], v[1], v[2], hit.description.GetString());
            break;
        default:
            line.Format("%s\t\t%s\t%s\t\t\t\t\t\t\t\t%s\r\n", code.GetString(), hit.condition.GetString(),
                        when.GetString(), hit.description.GetString());
            break;
        }
        out += line.GetString();
    }
    return ReplaceFileContent(path.GetString(), out.data(), out.size()) != FALSE;
}

void CDlgAlarmAnalysis::Export()
{
    CFileDialog dialog(FALSE, "txt", "alarmamalyse.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "文本文件(*.txt)|*.txt|所有文件|*.*||", this);
    if (dialog.DoModal() != IDOK)
        return;
    if (!ExportTo(dialog.GetPathName()))
        ::MessageBoxA(m_hWnd, "文件写不成功!", "提示", MB_OK | MB_ICONWARNING);
}

void CDlgAlarmAnalysis::PickRange(int32_t startDay, int32_t endDay, bool fromEnd)
{
    const int64_t start = static_cast<int64_t>(startDay) * 10000;
    const int64_t end = static_cast<int64_t>(endDay) * 10000 + 2359;
    if (m_start == -1 || m_end == -1) {
        m_start = start;
        m_end = end;
    }
    const int64_t todayEnd = static_cast<int64_t>(Today()) * 10000 + 2359;
    // A single day passes, since its start ends in 0000 and its end in 2359. Start 20240106 with
    // end 20240105 is refused, as 202401052359 < 202401060000. The comparison with today is made
    // only when the end picker was the one closed.
    const bool refused = fromEnd ? (start >= end || end > todayEnd) : end < start;
    if (refused) {
        // The pickers already show the refused dates, so they are set back to the range still in
        // force.
        SetPickers(m_start, m_end);
    } else {
        m_start = start;
        m_end = end;
    }
    FillList(m_condition, m_stock, m_start, m_end);
}

void CDlgAlarmAnalysis::SetPickers(int64_t start, int64_t end)
{
    if (!m_startPicker.m_hWnd)
        return;
    const auto set = [](CDateTimeCtrl& picker, int64_t moment) {
        // Undoes the packing: 202401052359 / 10000 is 20240105, which splits into 2024, 1 and 5.
        const auto day = static_cast<int32_t>(moment / 10000);
        picker.SetTime(CTime(day / 10000, day / 100 % 100, day % 100, 0, 0, 0));
    };
    set(m_startPicker, start);
    set(m_endPicker, end);
}

int32_t CDlgAlarmAnalysis::PickerDay(int id) const
{
    const CDateTimeCtrl& picker = id == IDC_START ? m_startPicker : m_endPicker;
    CTime time;
    picker.GetTime(time);
    return time.GetYear() * 10000 + time.GetMonth() * 100 + time.GetDay();
}

CString CDlgAlarmAnalysis::ComboText(int id) const
{
    CWnd* box = GetDlgItem(id);
    if (!box)
        return {};
    const LRESULT selected = box->SendMessage(CB_GETCURSEL);
    if (selected == CB_ERR)
        return {};
    const auto length = static_cast<int>(box->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(selected)));
    // One more byte for the terminator that CB_GETLBTEXT writes; a failed length query gives a
    // negative number and is taken as 0.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    box->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    return CString(text.c_str());
}

BOOL CDlgAlarmAnalysis::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if ((id == IDC_CONDITIONS || id == IDC_STOCKS) && HIWORD(wParam) == CBN_SELCHANGE) {
        const CString text = ComboText(static_cast<int>(id));
        // An empty text, as from a box without a selection, leaves the filter as it was.
        if (!text.IsEmpty())
            (id == IDC_CONDITIONS ? m_condition : m_stock) = text;
        // The new choice is listed over all times. m_start and m_end keep their values and apply
        // again when a picker is closed.
        FillList(m_condition, m_stock, -1, -1);
        return TRUE;
    }
    if (id == IDC_EXPORT && HIWORD(wParam) == BN_CLICKED) {
        Export();
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

BOOL CDlgAlarmAnalysis::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == DTN_CLOSEUP && (header->idFrom == IDC_START || header->idFrom == IDC_END)) {
        // Both dates are read whichever picker closed, because the check needs the whole range;
        // the flag tells PickRange which end the user changed.
        PickRange(PickerDay(IDC_START), PickerDay(IDC_END), header->idFrom == IDC_END);
        return TRUE;
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}
