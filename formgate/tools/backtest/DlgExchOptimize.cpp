/*
 * Runs an optimisation over the trading systems ticked in a list and shows its progress. The
 * dialog gathers target figure, period, dates and stocks, while m_optimiser does the work and
 * reports back to this window through the compileData message. OnInitDialog connects the optimiser
 * to the controls, StartRun passes it the settings before starting it, and StopRun ends it. The
 * run button's caption doubles as the running state, which OnCommand and OnCancel read.
 */
#include "formgate/tools/backtest/DlgExchOptimize.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/base/Time.h"
#include "platform/controls/ComboBox.h"
#include "platform/window/WinUser.h"

namespace {

// The position in this list is added to kExchFigureProfitRate in StartRun, so the order must
// follow the figure constants: the third entry selects kExchFigureProfitRate + 2.
constexpr const char* kTargets[] = {"利润率", "年回报", "胜率", "交易数", "成功率"};
constexpr int kTradingSystems = 4;

// Unpacks a date held as year * 10000 + month * 100 + day: 20240315 gives 2024, then 202403 % 100
// = 3, then 15. PickerDate does the reverse.
void SetDate(CWnd* dialog, int id, int32_t date)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date / 10000);
    time.wMonth = static_cast<WORD>(date / 100 % 100);
    time.wDay = static_cast<WORD>(date % 100);
    dialog->SendDlgItemMessage(id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

}  // namespace

CDlgExchOptimize::CDlgExchOptimize(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

BOOL CDlgExchOptimize::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetDlgItemText(IDC_RUN, "开始");
    // The list and the progress bar are attached to their controls first, because the optimiser is
    // given pointers to both and fills the list during this method.
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_progress.ShowWindow(SW_HIDE);
    m_optimiser.SetProgressBar(&m_progress);
    // The optimiser's notices arrive at this window under this message number, and WindowProc
    // hands them back to HandleNotify.
    m_optimiser.SetNotifyTarget(m_hWnd, GetFormulaMessages().compileData);
    m_optimiser.SetupList(&m_list);
    // The formulas have to be taken before FillList shows them. Without a manager none are taken
    // here.
    if (CDlgFormulaMan* manager = GetFormulaManDlg())
        m_optimiser.TakeFormulas(manager->FindTabTree(kTradingSystems));
    m_optimiser.FillList(&m_list);
    // A first run tests the default strategy (the host's current stock):
    // with no stock chosen it would test nothing and fill every row with 0.
    CheckRadioButton(IDC_DEFAULT_STOCKS, IDC_OWN_STOCKS, IDC_DEFAULT_STOCKS);
    // CheckRadioButton sends no click notification, so the choice has to be applied by hand.
    m_optimiser.UseDefaultStock();
    CheckDlgButton(IDC_LOCAL_DATA, BST_CHECKED);
    // Ticking the box from code sends no command either, so the pickers are brought into line
    // here.
    EnablePickers();
    for (const char* target : kTargets)
        SendDlgItemMessage(IDC_TARGET, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(target));
    SendDlgItemMessage(IDC_TARGET, CB_SETCURSEL, 0);
    SendDlgItemMessage(IDC_PERIOD, CB_SETCURSEL, 0);
    for (int id : {IDC_START, IDC_END})
        SendDlgItemMessage(id, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("yyyy年MM月dd日 dddd"));
    const CTime now = CTime::GetCurrentTime();
    const int32_t today = now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
    SetDate(this, IDC_END, today);
    SetDate(this, IDC_START, today - 10000);
    return TRUE;
}

// The dates count only when local data is off; with it on, StartRun passes 0 for both.
void CDlgExchOptimize::EnablePickers()
{
    const bool local = IsDlgButtonChecked(IDC_LOCAL_DATA) == BST_CHECKED;
    for (int id : {IDC_START, IDC_END})
        if (CWnd* picker = GetDlgItem(id))
            picker->EnableWindow(!local);
}

int32_t CDlgExchOptimize::PickerDate(int id) const
{
    SYSTEMTIME time{};
    // A picker without a valid date gives 0, the same value StartRun passes when the dates are not
    // used.
    if (SendDlgItemMessage(id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID)
        return 0;
    return time.wYear * 10000 + time.wMonth * 100 + time.wDay;
}

void CDlgExchOptimize::StartRun()
{
    // From here the caption says that a run is on, so the next click on the button or a cancel
    // leads to StopRun.
    SetDlgItemText(IDC_RUN, "停止");
    if (CWnd* note = GetDlgItem(IDC_NOTE))
        note->ShowWindow(SW_HIDE);
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_SHOW);
    // The dialog's target, period and dates are the run's: the best run of
    // each system is picked by the target the user chose.
    const auto target = static_cast<int>(SendDlgItemMessage(IDC_TARGET, CB_GETCURSEL));
    // With no selection the index is -1, and the first target is used.
    m_optimiser.SetTargetFigure(kExchFigureProfitRate + (target < 0 ? 0 : target));
    const auto period = static_cast<int>(SendDlgItemMessage(IDC_PERIOD, CB_GETCURSEL));
    const bool local = IsDlgButtonChecked(IDC_LOCAL_DATA) == BST_CHECKED;
    // The period index is an offset from kExchPeriodDay, so the combo box entries must follow the
    // order of those constants; no selection means the day period.
    m_optimiser.SetRunPeriod(period < 0 ? kExchPeriodDay : kExchPeriodDay + period, local ? 0 : PickerDate(IDC_START),
                             local ? 0 : PickerDate(IDC_END));
    // The ticked rows are collected at each start, after the other settings and before Start, so
    // ticks changed since the last run count.
    m_optimiser.CollectChosen(&m_list);
    m_optimiser.Start();
}

void CDlgExchOptimize::StopRun()
{
    SetDlgItemText(IDC_RUN, "开始");
    if (CWnd* run = GetDlgItem(IDC_RUN))
        run->ShowWindow(SW_SHOW);
    m_progress.ShowWindow(SW_HIDE);
    m_optimiser.Stop();
}

BOOL CDlgExchOptimize::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_RUN: {
        CString text;
        GetDlgItemText(IDC_RUN, text);
        // The caption is compared with the literal text, so the strings here, in OnInitDialog,
        // StartRun, StopRun and OnCancel must change together.
        if (text == "开始")
            StartRun();
        else
            StopRun();
        return TRUE;
    }
    case IDC_LOCAL_DATA:
        EnablePickers();
        return TRUE;
    case IDC_ALL:
        m_optimiser.CheckAll(&m_list, IsDlgButtonChecked(IDC_ALL) == BST_CHECKED);
        return TRUE;
    case IDC_DEFAULT_STOCKS:
        m_optimiser.UseDefaultStock();
        return TRUE;
    case IDC_OWN_STOCKS:
        m_optimiser.ChooseStocks(this);
        return TRUE;
    default:
        return CPymBaseDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CDlgExchOptimize::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number comes from a call at run time, so it is compared here and not in a
    // switch.
    if (message == GetFormulaMessages().compileData) {
        const LRESULT answer = m_optimiser.HandleNotify(wParam, lParam);
        // The optimiser handles the notice first; the dialog then shows its closing note and hides
        // the bar. StartRun hides the note again.
        if (wParam == COMPILE_DATA_EXCH_BATCH_DONE) {
            SetDlgItemText(IDC_NOTE, "完成优选!");
            if (CWnd* note = GetDlgItem(IDC_NOTE))
                note->ShowWindow(SW_SHOW);
            m_progress.ShowWindow(SW_HIDE);
        }
        return answer;
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

void CDlgExchOptimize::OnCancel()
{
    CString text;
    GetDlgItemText(IDC_RUN, text);
    // The optimiser holds this window's handle and pointers to its list and progress bar, so a run
    // is stopped before the dialog closes.
    if (text == "停止")
        StopRun();
    CPymBaseDialog::OnCancel();
}
