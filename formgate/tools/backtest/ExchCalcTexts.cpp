// What CExchCalcMain shows of its results: the best and compared parameter
// runs, the parameter texts that label a run, and the rows of the result
// lists (statistics, trades, parameter runs).

#include <algorithm>
#include <cstring>
#include <vector>

#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchStatistics.h"
#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"

namespace {

// "%.2f" without trailing zeros and then without a trailing point.
CString Number(double value)
{
    CString text;
    text.Format("%.2f", value);
    std::string s = text.GetString();
    // The point stops this loop, so zeros before it stay: 100 goes "100.00", "100.", "100", and
    // 12.5 goes "12.50", "12.5".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return CString(s.c_str());
}

// Only adds the sign and does not scale: 12.5 becomes "12.50%". The figures must already be
// percentages.
CString Percent(double value)
{
    CString text;
    text.Format("%.2f%%", value);
    return text;
}

// Fills columns 1 to 5 of a row the caller has already inserted with its label in column 0. The
// order must match the titles set in SetupStatisticsList and SetupRunList, which both place these
// five figures after the label.
void AddFigureColumns(CListCtrl* list, int row, const ExchStatistics& r)
{
    list->SetItemText(row, 1, Percent(r.netProfitRate));
    list->SetItemText(row, 2, Percent(r.annualReturn));
    list->SetItemText(row, 3, Percent(r.winRate));
    CString trades;
    trades.Format("%d次", r.trades);
    list->SetItemText(row, 4, trades);
    list->SetItemText(row, 5, Percent(r.successRate));
}

void SelectFirstRow(CListCtrl* list)
{
    if (list->GetItemCount() > 0) {
        list->SetSelectionMark(0);
        // The same two bits are passed as state and as mask, so both are switched on and the row's
        // other state bits stay as they are.
        list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

void ClearColumns(CListCtrl* list)
{
    list->DeleteAllItems();
    // Later columns move down after each deletion, so column 0 is deleted until the call fails.
    // This lets the setup methods run again on a list that already has columns.
    while (list->DeleteColumn(0)) {
    }
}

}  // namespace

// The result still belongs to m_runs and must not be deleted by the caller. It is null only when
// there are no runs.
ExchParamRun* CExchCalcMain::BestParamRun(int figure) const
{
    ExchParamRun* best = nullptr;
    double bestValue = -1000000.0;
    // Strictly larger: on equal values the earlier run stays.
    for (const auto& run : m_runs) {
        const double value = ExchParamRunFigure(*run, figure);
        if (value > bestValue) {
            best = run.get();
            bestValue = value;
        }
    }
    // The condition reads as (best || m_runs.empty()). If no run's figure exceeds the starting
    // -1000000, the first run is returned instead of null.
    return best || m_runs.empty() ? best : m_runs.front().get();
}

// Takes run indexes, not row positions, and returns 1, 0 or -1 for larger, equal or smaller. A run
// that is not found counts as the larger one, and a is looked up first.
int CExchCalcMain::CompareParamRuns(int a, int b, int figure) const
{
    const ExchParamRun* first = FindRun(a);
    if (!first)
        return 1;
    const ExchParamRun* second = FindRun(b);
    if (!second)
        return -1;
    const double x = ExchParamRunFigure(*first, figure);
    const double y = ExchParamRunFigure(*second, figure);
    return x > y ? 1 : (x == y ? 0 : -1);
}

// Values 12, 26 and 9.5 give "(12,26,9.5)".
CString CExchCalcMain::RunValuesText(const ExchParamRun& run)
{
    if (run.values.empty())
        return "无参数";
    CString text = "(";
    for (size_t i = 0; i < run.values.size(); ++i) {
        if (i)
            text += ",";
        text += Number(run.values[i]);
    }
    return text + ")";
}

CString CExchCalcMain::CurrentValuesText() const
{
    const CExpression* formula = m_settings.method.formula;
    // No formula gives an empty text, while a formula without symbols gives "()".
    if (!formula)
        return CString();
    const CSymbolMap* table = formula->GetSymbols();
    CString text = "(";
    for (int32_t i = 0; table && i < table->GetOrderSize(); ++i) {
        if (i)
            text += ",";
        CNumericValue* param = CNumericValue::FromValue(table->GetOrderAt(i));
        // A symbol that is not numeric still takes its place as "0". Part i of the text therefore
        // stays symbol i, which ParamText relies on when it marks parts by index.
        text += param ? Number(param->GetValue(nullptr)) : CString("0");
    }
    return text + ")";
}

// Tries three sources in turn: the range marks if ranges are wanted and something is selected,
// then the values of the run with runIndex, then the current values. An unknown runIndex also ends
// at the current values.
CString CExchCalcMain::ParamText(int ranges, int runIndex) const
{
    const ExchOptimizeSet& optimize = m_settings.optimize;
    if (ranges && optimize.SelectedCount() > 0) {
        // Split the current values "(12,26,9)" at the commas, brackets
        // included, and mark each optimised part.
        const std::string current = CurrentValuesText().GetString();
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            const size_t comma = current.find(',', start);
            parts.push_back(current.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        const int last = static_cast<int>(parts.size()) - 1;
        // The brackets are part of the first and last pieces, so the marks there carry them:
        // "(12,26,9)" with parameters 0 and 2 optimised becomes "(-,26,-)".
        for (int i = 0; i <= last; ++i) {
            if (optimize.IsOptimised(i))
                parts[static_cast<size_t>(i)] = i == 0 ? "(-" : (i == last ? "-)" : "-");
        }
        std::string joined;
        for (size_t i = 0; i < parts.size(); ++i)
            joined += (i ? "," : "") + parts[i];
        while (!joined.empty() && joined.back() == ',')
            joined.pop_back();
        return CString(joined.c_str());
    }
    if (runIndex >= 0) {
        if (const ExchParamRun* run = FindRun(runIndex))
            return RunValuesText(*run);
    }
    return CurrentValuesText();
}

CString CExchCalcMain::FormulaTypeName(int type)
{
    // Matches single values only: a combination such as 3 gives an empty text.
    switch (type) {
    case 1: return "技术指标";
    case 2: return "条件选股";
    case 4: return "交易系统";
    case 8: return "五彩Ｋ线";
    default: return CString();
    }
}

CImageList* CExchCalcMain::ResultImages() const
{
    constexpr UINT kResultImages = 7121;
    // Loaded on first use and then shared by the result lists. It is stored only after Create
    // succeeds, so a failed load returns null and is tried again on the next call.
    if (!m_images) {
        auto images = std::make_unique<CImageList>();
        if (!images->Create(kResultImages, 16, 2, RGB(255, 255, 255)))
            return nullptr;
        m_images = std::move(images);
    }
    return m_images.get();
}

// Sets up the columns only. It must run before FillStatisticsList, which replaces rows and leaves
// columns alone.
void CExchCalcMain::SetupStatisticsList(CListCtrl* list) const
{
    if (!list)
        return;
    ClearColumns(list);
    list->SetImageList(ResultImages(), LVSIL_SMALL);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    static const char* const titles[] = {"股票代码", "利润率", "年回报", "胜率", "交易数", "成功率"};
    for (int i = 0; i < 6; ++i)
        list->InsertColumn(i, titles[i], i == 0 ? LVCFMT_CENTER : LVCFMT_RIGHT, 80);
}

void CExchCalcMain::FillStatisticsList(CListCtrl* list, const ExchParamRun* run) const
{
    if (!list)
        return;
    list->DeleteAllItems();
    if (!run)
        return;
    const auto addRow = [list](const CString& label, const ExchStatistics& r) {
        // Image 1 marks a net profit of zero or more, image 0 a loss.
        const int row = list->InsertItem(list->GetItemCount(), label, r.netProfit >= 0 ? 1 : 0);
        AddFigureColumns(list, row, r);
    };
    // The total goes in first, so it is the row SelectFirstRow selects.
    addRow("全市场", run->total);
    for (const ExchStatistics& record : run->StockRecords())
        addRow(record.stock.GetCode(), record);
    list->SetFocus();
    SelectFirstRow(list);
}

void CExchCalcMain::SetupTradeList(CListCtrl* list) const
{
    if (!list)
        return;
    ClearColumns(list);
    list->SetImageList(ResultImages(), LVSIL_SMALL);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    static const char* const titles[] = {"成交日期", "股票代码", "交易类型", "成交价", "成交量", "收益(元)"};
    static const int widths[] = {80, 80, 70, 70, 70, 80};
    for (int i = 0; i < 6; ++i)
        list->InsertColumn(i, titles[i], i == 0 ? LVCFMT_CENTER : LVCFMT_LEFT, widths[i]);
}

void CExchCalcMain::FillTradeList(CListCtrl* list, const ExchParamRun* run, int stockIndex) const
{
    if (!list)
        return;
    list->DeleteAllItems();
    if (!run)
        return;
    struct Row {
        const ExchTrade* trade;
        const ExchStockRun* stock;
    };
    std::vector<Row> rows;
    // An index outside the run's stocks, such as -1, lists the trades of all stocks together.
    const bool one = stockIndex >= 0 && stockIndex < static_cast<int>(run->stocks.size());
    for (size_t s = 0; s < run->stocks.size(); ++s) {
        if (one && static_cast<int>(s) != stockIndex)
            continue;
        for (const ExchTrade& trade : run->stocks[s]->trades)
            rows.push_back({&trade, run->stocks[s].get()});
    }
    // One stock's trades keep their stored order. Merged trades are sorted by date, and the stable
    // sort keeps trades of the same date in stock order and in each stock's own order.
    if (!one)
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.trade->date < b.trade->date; });
    for (const Row& r : rows) {
        CString date;
        date.Format("%d", r.trade->date);
        const int row = list->InsertItem(list->GetItemCount(), date, r.trade->kind == kExchBuy ? 1 : 0);
        list->SetItemData(row, static_cast<DWORD_PTR>(r.trade->date));
        list->SetItemText(row, 1, r.stock->name);
        list->SetItemText(row, 2, ExchTradeKindText(r.trade->kind));
        CString text;
        text.Format("%.2f", r.trade->price);
        list->SetItemText(row, 3, text);
        text.Format("%d", r.trade->volume);
        list->SetItemText(row, 4, text);
        // Buy rows leave the profit column empty.
        if (r.trade->kind != kExchBuy) {
            text.Format("%.2f", r.trade->profit);
            list->SetItemText(row, 5, text);
        }
    }
    SelectFirstRow(list);
}

int CExchCalcMain::SetupRunList(CListCtrl* list) const
{
    if (!list)
        return 0;
    ClearColumns(list);
    list->SetImageList(ResultImages(), LVSIL_SMALL);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list->InsertColumn(0, "参数", LVCFMT_CENTER, 100);
    static const char* const titles[] = {"利润率", "年回报", "胜率", "交易数", "成功率"};
    for (int i = 0; i < 5; ++i)
        list->InsertColumn(i + 1, titles[i], LVCFMT_RIGHT, 60);
    return 1;
}

int CExchCalcMain::FillRunList(CListCtrl* list) const
{
    // This check comes before the rows are deleted, so a call while the engine is not idle returns
    // 0 and leaves the list as it was.
    if (!list || State() != kExchIdle)
        return 0;
    list->DeleteAllItems();
    for (const auto& run : m_runs) {
        const int row = list->InsertItem(list->GetItemCount(), RunValuesText(*run), run->total.netProfit >= 0 ? 1 : 0);
        AddFigureColumns(list, row, run->total);
        // The row carries the run's own index, so it can be traced back to its run even if the
        // rows are reordered.
        list->SetItemData(row, static_cast<DWORD_PTR>(run->index));
    }
    return 1;
}
