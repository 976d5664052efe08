/*
 * Lists the runs of an optimisation, sorts them by a clicked column and opens the result of a
 * double-clicked row. The rows come from the current test engine, which is looked up again at each
 * use, so the page holds no results itself. OnInitPage sets up the list once; OnShowPage and a
 * successful Reoptimize rebuild the rows through Refill. Each row's item data carries the number
 * of its run, which is what sorting compares and what ShowSelected hands to the sheet.
 */
#include "formgate/tools/backtest/ExchPageOptimize.h"
#include "formgate/wizard/PageSheetDialog.h"

#include "formgate/tools/backtest/DlgExchParamSet.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/SheetExchMain.h"
#include "platform/window/WinUser.h"

CExchPageOptimize::CExchPageOptimize(CWnd* parent) : CExchPageBase(IDD, parent) {}

BOOL CExchPageOptimize::OnInitPage()
{
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    if (CWnd* save = GetDlgItem(IDC_SAVE))
        save->ShowWindow(SW_HIDE);
    CExchCalcMain* engine = CurrentTestEngine();
    // Without an engine the page still opens, with a list that has not been set up or filled; only
    // a negative result of FillRunList makes the method return FALSE.
    if (!engine)
        return TRUE;
    engine->SetupRunList(&m_list);
    return engine->FillRunList(&m_list) >= 0 ? TRUE : FALSE;
}

void CExchPageOptimize::Refill()
{
    // Cleared before the engine is looked up, so that with no engine the list ends up empty
    // instead of showing old rows.
    m_list.DeleteAllItems();
    if (CExchCalcMain* engine = CurrentTestEngine())
        engine->FillRunList(&m_list);
}

void CExchPageOptimize::OnShowPage()
{
    SetSheetCaption();
    Refill();
}

BOOL CExchPageOptimize::OnKillActive(int direction)
{
    if (direction >= 0)
        if (auto* sheet = dynamic_cast<CSheetExchMain*>(GetSheet()))
            sheet->SetExecuteText("执行");
    return TRUE;
}

void CExchPageOptimize::ShowSelected()
{
    if (!IsWindowVisible())
        return;
    auto* sheet = dynamic_cast<CSheetExchMain*>(GetSheet());
    if (!sheet) {
        ExchMessage(this, "没有统计结果!");
        return;
    }
    const int mark = m_list.GetSelectionMark();
    const CExchCalcMain* engine = CurrentTestEngine();
    // The mark is -1 when no row was picked, and the upper bound keeps a row beyond the engine's
    // runs from being looked up.
    if (mark < 0 || !engine || mark >= engine->RunCount())
        return;
    // The run's number is taken from the item data, not from the row: after a sort, row 0 may hold
    // any run.
    sheet->ShowResult(static_cast<int>(m_list.GetItemData(mark)));
}

void CExchPageOptimize::Reoptimize()
{
    CExchCalcMain* engine = CurrentTestEngine();
    if (!engine) {
        ExchMessage(this, "内部数据设置错误!");
        return;
    }
    // The dialog gets a pointer to the engine's own ranges, not to a copy, so the test started
    // below needs no separate step to store them.
    CDlgExchParamSet dialog(&engine->Settings().optimize, this);
    if (dialog.DoModal() != IDOK || !dialog.Changed())
        return;
    auto* sheet = dynamic_cast<CSheetExchMain*>(GetSheet());
    if (!sheet) {
        ExchMessage(this, "重新优化错误!");
        return;
    }
    if (StartExchTest(sheet->Engine()) == 0)
        Refill();
    else
        ExchMessage(this, "重新开始交易评测计算失败!");
}

BOOL CExchPageOptimize::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_REOPTIMIZE) {
        Reoptimize();
        return TRUE;
    }
    return CExchPageBase::OnCommand(wParam, lParam);
}

BOOL CExchPageOptimize::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_LIST) {
        switch (header->code) {
        case NM_DBLCLK:
            ShowSelected();
            return TRUE;
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
            if (const CExchCalcMain* engine = CurrentTestEngine()) {
                struct Sort {
                    const CExchCalcMain* engine;
                    int figure;
                } sort{engine, column};
                // The sort key can live on the stack because SortItems returns only when the
                // sorting is done.
                m_list.SortItems(
                    [](LPARAM a, LPARAM b, LPARAM data) -> int {
                        const auto* s = reinterpret_cast<const Sort*>(data);
                        // The minus sign reverses the order of CompareParamRuns. Clicking the same
                        // column again gives the same order, as no direction is remembered.
                        return -s->engine->CompareParamRuns(static_cast<int>(a), static_cast<int>(b), s->figure);
                    },
                    reinterpret_cast<DWORD_PTR>(&sort));
            }
            return TRUE;
        }
        case NM_CLICK:
        case HDN_ITEMCLICK:
            *pResult = 0;
            return TRUE;
        default: break;
        }
    }
    return CExchPageBase::OnNotify(wParam, lParam, pResult);
}
