/*
 * Backtests a batch of chosen formulas one after another and shows each one's best result in a
 * list. Start sets the flag, settings and dates, then Next starts the test of one formula; its
 * finished or failed notice reaches HandleNotify, which calls Next for the following one. The
 * chain ends when the formulas run out or the run flag is no longer 1. That flag is shared by the
 * whole program, while the formulas, results and position in the batch belong to the object.
 * TakeFormulas comes before FillList, and CollectChosen before Start.
 */
#include "formgate/tools/backtest/ExchSelectCalc.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/StockInfo.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/backtest/DlgStockList.h"
#include "formgate/tools/backtest/ExchStatistics.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/Expression.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/ProgressCtrl.h"

namespace {

// 1 from Start on, 0 once a stop was asked for, -1 before the first run and after Next has
// reported the stop.
int g_runFlag = -1;

// Results are filed under the upper-case name, so names that differ only in case share one result,
// in line with FindFormula's CompareNoCase.
std::string Key(const CExpression* formula)
{
    CString name = formula->GetName();
    name.MakeUpper();
    return name.GetString();
}

// Collects formulas depth first, in tree order: siblings by the loop, children by recursion.
// Groups and roots are not collected themselves, but their children are still visited.
void Walk(CFormulaTreeCtrl* tree, HTREEITEM item, std::vector<CExpression*>& out)
{
    for (; item; item = tree->GetNextSiblingItem(item)) {
        const auto* record = reinterpret_cast<const FormulaTreeItem*>(tree->GetItemData(item));
        if (record && !(record->kind & (kItemGroup | kItemRoot))) {
            if (CExpression* formula = record->GetFormula())
                out.push_back(formula);
        }
        Walk(tree, tree->GetChildItem(item), out);
    }
}

}  // namespace

int ExchSelectRunFlag() { return g_runFlag; }

CExchSelectCalc::CExchSelectCalc() = default;

CExchSelectCalc::~CExchSelectCalc()
{
    // A test still walking for this engine ends before the members go.
    if (g_runFlag == 1)
        g_runFlag = 0;
    StopExchTest();
    WaitForWorker();
}

void CExchSelectCalc::SetupList(CListCtrl* list)
{
    list = List(list);
    if (!list)
        return;
    list->DeleteAllItems();
    // The remaining columns move down after each deletion, so column 0 is deleted until none is
    // left.
    while (list->DeleteColumn(0)) {
    }
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    static const char* const titles[] = {"交易名称", "参数", "利润率", "年回报", "胜率", "交易数", "成功率"};
    for (int i = 0; i < 7; ++i)
        list->InsertColumn(i, titles[i], i == 0 ? LVCFMT_CENTER : LVCFMT_RIGHT, 80);
}

void CExchSelectCalc::TakeFormulas(CFormulaTreeCtrl* tree)
{
    m_all.clear();
    if (tree && tree->m_hWnd)
        Walk(tree, tree->GetRootItem(), m_all);
}

int CExchSelectCalc::FillList(CListCtrl* list)
{
    list = List(list);
    if (!list)
        return 1;
    list->DeleteAllItems();
    // Row -1 makes UpdateRow append, so row i shows m_all[i]; HandleNotify relies on this when it
    // uses FindFormula's index as a row.
    for (CExpression* formula : m_all)
        UpdateRow(list, formula, -1);
    return 0;
}

int CExchSelectCalc::CheckAll(CListCtrl* list, bool checked)
{
    list = List(list);
    if (!list)
        return 0;
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetCheck(row, checked);
    return 1;
}

int CExchSelectCalc::CollectChosen(CListCtrl* list)
{
    list = List(list);
    m_chosen.clear();
    if (!list)
        return 0;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetCheck(row))
            if (auto* formula = reinterpret_cast<CExpression*>(list->GetItemData(row)))
                m_chosen.push_back(formula);
    }
    return 1;
}

// Leaves the default stock as the only one to test. One already set is kept; otherwise the first
// chosen stock is taken, or else the one the host window answers with, so the choice must be read
// before the list is cleared.
void CExchSelectCalc::UseDefaultStock()
{
    if (!m_defaultStock) {
        if (!m_chosenStocks.empty())
            m_defaultStock = m_chosenStocks.front();
        else if (HWND host = ScreeningHostWindow())
            m_defaultStock = reinterpret_cast<CStockInfo*>(SendCompileData(host, COMPILE_DATA_VIEW_STOCK, 0));
    }
    m_chosenStocks.clear();
}

void CExchSelectCalc::ChooseStocks(CWnd* parent)
{
    CDlgStockList dialog(parent);
    dialog.SetStocks(m_defaultStock, m_chosenStocks);
    if (dialog.DoModal() == IDOK)
        dialog.GetStocks(m_chosenStocks);
}

void CExchSelectCalc::SetRunPeriod(int32_t period, int32_t startDate, int32_t endDate)
{
    m_period = period;
    m_startDate = startDate;
    m_endDate = endDate;
}

int CExchSelectCalc::Start()
{
    if (g_runFlag == 1)
        StopExchTest();
    // A new run shows its own results, not those of an earlier one.
    m_results.clear();
    g_runFlag = 1;
    m_current = -1;
    if (m_progress && m_progress->m_hWnd)
        m_progress->SetPos(0);
    // Each formula's part of the progress bar in percent: with 4 formulas, 25.
    m_share = 100.0 / (m_chosen.empty() ? 1 : static_cast<double>(m_chosen.size()));
    ExchSettings& settings = Settings();
    if (m_period >= 1 && m_period <= 9)
        settings.method.period = m_period;
    // Without a valid range the shared dates and the number of test days stay as they were.
    if (m_startDate > 0 && m_endDate > m_startDate) {
        ExchShared().startDate = m_startDate;
        ExchShared().endDate = m_endDate;
        // Turns a yyyymmdd number into a day count: 20240131 gives year 124, month 0, day 31. Noon
        // in UTC keeps daylight saving out of it, so 20240101 to 20240131 makes 30 days.
        const auto days = [](int32_t date) {
            std::tm t{};
            t.tm_year = date / 10000 - 1900;
            t.tm_mon = date / 100 % 100 - 1;
            t.tm_mday = date % 100;
            t.tm_hour = 12;
            return static_cast<int32_t>(timegm(&t) / 86400);
        };
        settings.buy.testDays = days(m_endDate) - days(m_startDate);
    }
    Next(-1);
    return 0;
}

int CExchSelectCalc::Stop()
{
    if (g_runFlag == 1) {
        StopExchTest();
        g_runFlag = 0;
    }
    return 0;
}

// Goes on after the formula at `index`; -1 begins the batch. The end of the list is checked before
// the run flag, so a stop during the last formula is still reported as done.
void CExchSelectCalc::Next(int index)
{
    const int k = index + 1;
    const int n = static_cast<int>(m_chosen.size());
    if (k == 0 && n < 1) {
        Notify(COMPILE_DATA_EXCH_BATCH_DONE, 0);
        return;
    }
    if (k == 0)
        Notify(COMPILE_DATA_EXCH_BATCH_STARTED, 0);
    if (k > 0 && k >= n) {
        Notify(COMPILE_DATA_EXCH_BATCH_DONE, 0);
        return;
    }
    if (g_runFlag != 1) {
        g_runFlag = -1;
        Notify(COMPILE_DATA_EXCH_BATCH_STOPPED, 0);
        return;
    }
    m_current = k;
    SetFormula(m_chosen[static_cast<size_t>(k)]);
    // The test leaves the formula at its last combination: kept here and
    // given back when the system is done, so the user's values survive.
    SaveFormulaParams();
    InitOptimizeFromFormula(true);
    std::vector<CStockInfo*> stocks = m_chosenStocks;
    if (m_defaultStock)
        stocks.push_back(m_defaultStock);
    Settings().market.stocks = stocks;
    StartExchTest(this);
}

LRESULT CExchSelectCalc::HandleNotify(WPARAM code, LPARAM value)
{
    switch (code) {
    case COMPILE_DATA_EXCH_PROGRESS:
        // With 4 formulas, the second (m_current 1) at 40 percent gives 25 + 10 = 35.
        if (m_progress && m_progress->m_hWnd && m_current >= 0)
            m_progress->SetPos(static_cast<int>(std::lround(m_current * m_share + value * m_share / 100.0)));
        return 0;
    case COMPILE_DATA_EXCH_CLEARED:
    case COMPILE_DATA_EXCH_BATCH_STOPPED:
        ClearData();
        return 0;
    // A failed formula stores no result and does not end the batch.
    case COMPILE_DATA_EXCH_FAILED:
        RestoreFormulaParams();
        ClearData();
        Next(m_current);
        return 0;
    case COMPILE_DATA_EXCH_FINISHED: {
        CExpression* formula = Formula();
        if (!formula)
            return 1;
        RestoreFormulaParams();
        // The best run is copied before ClearData, and the row is filled from that copy
        // afterwards.
        StoreResult(formula, BestParamRun(m_target));
        ClearData();
        UpdateRow(m_list, formula, FindFormula(formula));
        Next(m_current);
        return 0;
    }
    default: return 0;
    }
}

int CExchSelectCalc::FindFormula(const CExpression* formula) const
{
    if (!formula)
        return -1;
    for (size_t i = 0; i < m_all.size(); ++i) {
        if (m_all[i] == formula || (m_all[i] && m_all[i]->GetName().CompareNoCase(formula->GetName()) == 0))
            return static_cast<int>(i);
    }
    // Not -1, which would make UpdateRow append a row; with -2 it changes nothing.
    return -2;
}

// The run stays owned by m_results: the pointer holds until Start clears the results or a new one
// is stored for the same name.
const ExchParamRun* CExchSelectCalc::StoredResult(const CExpression* formula) const
{
    if (!formula)
        return nullptr;
    const auto found = m_results.find(Key(formula));
    return found == m_results.end() ? nullptr : found->second.get();
}

int CExchSelectCalc::StoreResult(const CExpression* formula, const ExchParamRun* run)
{
    if (!formula || !run)
        return 0;
    m_results[Key(formula)] = run->Clone();
    return 1;
}

void CExchSelectCalc::UpdateRow(CListCtrl* list, CExpression* formula, int row)
{
    if (!formula || !list || !list->m_hWnd)
        return;
    if (row == -1) {
        row = list->InsertItem(list->GetItemCount(), formula->GetName());
        list->SetItemData(row, reinterpret_cast<DWORD_PTR>(formula));
    }
    if (row < 0)
        return;
    // A formula without a result keeps its row with just the name.
    const ExchParamRun* run = StoredResult(formula);
    if (!run)
        return;
    list->SetItemText(row, 1, RunValuesText(*run));
    for (int figure = kExchFigureProfitRate; figure <= kExchFigureSuccessRate; ++figure) {
        CString text;
        text.Format("%.02f", ExchParamRunFigure(*run, figure));
        list->SetItemText(row, figure + 1, text);
    }
}
