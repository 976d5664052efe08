/*
 * Turns a stock change into a daily K-line block for the page base, and puts the remembered
 * formula into a chart under the K-lines. The formula list is refilled each time the daily
 * indicators are set up. The remembered name is one static value shared by the pages, kept until
 * it is forgotten.
 */
#include "views/ViewGraphAnalyse.h"

#include <algorithm>
#include <vector>

#include "core/StockCode.h"
#include "draw/base/QKBase.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/window/WinApp.h"

namespace {

constexpr int kDailyPeriod = 6;

struct LastFormula {
    bool read = false;
    CString name;
};

LastFormula& Last()
{
    static LastFormula last;
    return last;
}

}  // namespace

IMPLEMENT_DYNCREATE(CViewGraphAnalyse, CViewCutPage)

const CString& CViewGraphAnalyse::LastFinanceFormula()
{
    LastFormula& last = Last();
    // The flag is set even when the profile has no entry, so an empty name is not looked up again.
    if (!last.read && last.name.IsEmpty()) {
        if (CWinApp* app = AfxGetApp())
            last.name = app->GetProfileString("UserData", "LastFinFormula", "");
        last.read = true;
    }
    return last.name;
}

void CViewGraphAnalyse::ForgetLastFinanceFormula() { Last() = LastFormula{}; }

int CViewGraphAnalyse::ChangeStock(const PageStockRecord* record, int, int, int, int)
{
    if (!record)
        return 0;
    PageStockRecord block = m_context;
    block.m_code = record->m_code;
    block.m_nPageKind = IsIndexType(block.m_code.m_wMarket) ? 36 : 105;
    // Replaces the lowest and the third byte and keeps the other two: 0x12345678 becomes
    // 0x12015606.
    block.m_nParam = (block.m_nParam & ~0x00FF00FF) | kDailyPeriod | (1 << 16);
    const int result = CViewCutPage::ChangeStock(&block, 1, 1, 0, 0);
    if (CQKDrawObj* chart = GetRootPane())
        chart->SetName("[图形分析]");
    LayoutContent(RECT{}, -1);
    return result;
}

int CViewGraphAnalyse::InitDailyIndicators(CStockInfo* stock, int)
{
    CViewCutPage::InitDailyIndicators(stock, 1);
    m_formulas.RemoveAll();
    m_formulas.Add(LastFinanceFormula());
    ShowFormulaFigures();
    return 0;
}

int CViewGraphAnalyse::ShowFormulaFigures()
{
    auto* pane = dynamic_cast<CCutTechAnalysis*>(GetRootPane());
    // Without a K-line pane at the root there is nowhere to put a formula, and the list is kept as
    // it is.
    if (!pane)
        return 0;
    int added = 0;
    for (INT_PTR i = 0; i < m_formulas.GetSize(); ++i) {
        const CString& name = m_formulas[i];
        if (name.IsEmpty())
            continue;
        // The names are read again on each pass, so that figures put in by earlier passes count
        // too.
        const std::vector<CString> shown = pane->IndicatorNames();
        if (std::find(shown.begin(), shown.end(), name) != shown.end())
            continue;
        // Each formula below the K-lines in a chart of its own; the pane
        // feeds the new figure the bars it holds.
        added += pane->PutFormula(name.GetString(), true);
    }
    if (added > 0)
        Invalidate(FALSE);
    return added;
}
