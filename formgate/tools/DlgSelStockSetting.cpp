/*
 * Edits the dates, flags and ranges of a screening request that belongs to the caller, as does the
 * range list, so both must outlive the dialog. The check boxes change the request's flags at once,
 * and new ranges arrive from the host through WindowProc. The dates are written only in Confirm,
 * which also saves the profile. OK and Cancel both end there, so either way of closing keeps the
 * changes.
 */
#include "formgate/tools/DlgSelStockSetting.h"

#include "formula/engine/LibraryGlobals.h"
#include "platform/base/Time.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

// One flag for the whole process, shared by all instances of the dialog until ForgetFirstOpening
// resets it.
bool& OpenedBefore()
{
    static bool opened = false;
    return opened;
}

// Takes the digits apart: 20240315 gives 2024, then 202403 % 100 = 3, then 15, at midnight.
CTime DateOf(int32_t yyyymmdd) { return CTime(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100, 0, 0, 0); }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelStockSetting, CPymBaseDialog)
    ON_BN_CLICKED(IDC_USE_HISTORY, OnUseHistory)
    ON_BN_CLICKED(IDC_EXACT_RIGHTS, OnExactRights)
    ON_BN_CLICKED(IDC_MARK_RESULTS, OnMarkResults)
    ON_BN_CLICKED(IDC_CHANGE_RANGES, OnChangeRanges)
END_MESSAGE_MAP()

CDlgSelStockSetting::CDlgSelStockSetting(CWnd* parent, StockRangeList* ranges, ScreeningRequest* request)
    : CPymBaseDialog(IDD, parent), m_ranges(ranges), m_request(request)
{
}

void CDlgSelStockSetting::ForgetFirstOpening() { OpenedBefore() = false; }

BOOL CDlgSelStockSetting::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_start.SubclassDlgItem(IDC_START, this);
    m_end.SubclassDlgItem(IDC_END, this);
    m_rangeText.SubclassDlgItem(IDC_RANGES, this);
    m_start.SetFormat("yyyy年MM月dd日 dddd");
    m_end.SetFormat("yyyy年MM月dd日 dddd");
    const CTime first(1978, 1, 1, 0, 0, 0);
    const CTime last(2038, 1, 1, 0, 0, 0);
    m_end.SetRange(&first, &last);
    // The first opening switches history off even if the request has it set. This must precede the
    // reading of the flag for the box and the date controls below.
    if (!OpenedBefore()) {
        OpenedBefore() = true;
        m_request->flags &= static_cast<uint16_t>(~kScreenHistory);
    }
    // A date of 0 means none is set, and the controls keep their own. Otherwise the start is
    // counted back: 20240331 with 30 days gives 20240301. The 64-bit cast matters because 24856
    // days in seconds no longer fit in 32 bits.
    if (m_request->date != 0) {
        const CTime end = DateOf(m_request->date);
        m_end.SetTime(end);
        m_start.SetTime(CTime(end.GetTime() - static_cast<int64_t>(m_request->days) * 86400));
    }
    const bool history = (m_request->flags & kScreenHistory) != 0;
    CheckDlgButton(IDC_USE_HISTORY, history ? BST_CHECKED : BST_UNCHECKED);
    m_start.EnableWindow(history);
    m_end.EnableWindow(history);
    CheckDlgButton(IDC_MARK_RESULTS, (m_request->flags & kScreenKeepSignals) ? BST_CHECKED : BST_UNCHECKED);
    // The box shows what the request holds (it showed ticked whatever the flag said).
    CheckDlgButton(IDC_EXACT_RIGHTS, (m_request->flags & kScreenExactRights) ? BST_CHECKED : BST_UNCHECKED);
    ShowRanges();
    return TRUE;
}

void CDlgSelStockSetting::ShowRanges()
{
    // An empty list is only displayed as the two A-share markets; nothing is added to it here.
    m_rangeText.SetWindowText(m_ranges->Empty() ? "上海Ａ股,深圳Ａ股" : m_ranges->Names().GetString());
}

void CDlgSelStockSetting::ToggleFlag(int box, uint16_t flag)
{
    if (IsDlgButtonChecked(box))
        m_request->flags |= flag;
    else
        m_request->flags &= static_cast<uint16_t>(~flag);
}

void CDlgSelStockSetting::OnUseHistory()
{
    ToggleFlag(IDC_USE_HISTORY, kScreenHistory);
    const bool history = (m_request->flags & kScreenHistory) != 0;
    m_start.EnableWindow(history);
    m_end.EnableWindow(history);
}

void CDlgSelStockSetting::OnExactRights() { ToggleFlag(IDC_EXACT_RIGHTS, kScreenExactRights); }

void CDlgSelStockSetting::OnMarkResults() { ToggleFlag(IDC_MARK_RESULTS, kScreenKeepSignals); }

void CDlgSelStockSetting::OnChangeRanges()
{
    // The host gets this dialog's address, and the two range messages in WindowProc let it read
    // the current ranges and set new ones.
    SendCompileData(ScreeningHostWindow(), COMPILE_DATA_PICK_RANGE, reinterpret_cast<LPARAM>(this));
}

void CDlgSelStockSetting::Confirm()
{
    CTime end;
    CTime start;
    m_end.GetTime(end);
    m_start.GetTime(start);
    // Whole days between the two dates: 1 March to 31 March gives 30, and the same day gives 0,
    // which is accepted. A negative count keeps the dialog open, on Cancel too.
    const int64_t days = (end.GetTime() - start.GetTime()) / 86400;
    if (days < 0) {
        MessageBox("起始时间设置错误。", "提示", MB_OK | MB_ICONWARNING);
        m_start.SetFocus();
        return;
    }
    // Packs the date the way DateOf unpacks it: 2024, 3 and 15 become 20240315. Without history
    // the day count is stored as 0, whatever the start control shows.
    m_request->date = end.GetYear() * 10000 + end.GetMonth() * 100 + end.GetDay();
    m_request->days = (m_request->flags & kScreenHistory) ? static_cast<int32_t>(days) : 0;
    WriteScreeningProfile(*m_request, *m_ranges);
    EndDialog(IDOK);
}

void CDlgSelStockSetting::OnOK() { Confirm(); }

void CDlgSelStockSetting::OnCancel() { Confirm(); }

LRESULT CDlgSelStockSetting::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetFormulaMessages().compileData) {
        switch (wParam) {
        case SCREEN_NOTIFY_GET_RANGES:
            // The array returned belongs to m_ranges, not to the receiver of the answer.
            return reinterpret_cast<LRESULT>(m_ranges->Pointers());
        case SCREEN_NOTIFY_SET_RANGES:
            m_ranges->ReplaceWith(reinterpret_cast<const CPtrArray*>(lParam));
            ShowRanges();
            return 0;
        default:
            return 0;
        }
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}
