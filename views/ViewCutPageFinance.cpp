// The financial chart of a page's stock: command 30858 of the page frame.

#include "core/StockInfo.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/QKGraphicFinanceView.h"
#include "views/ViewCutPage.h"

namespace {

constexpr int kFinanceChartTemplate = 30859;

// The frame's 财务图示 command (Ctrl+F5) goes to its active page; the
// frame's other ids of the range do nothing.
const bool g_financeCommand = [] {
    RegisterFunctionCommand(FINANCE_CHART_FIRST, [](CQKChildFrame& frame, UINT) {
        if (auto* page = dynamic_cast<CViewCutPage*>(frame.GetActiveBaseView()))
            page->ShowFinanceChart();
    });
    return true;
}();

}  // namespace

int CViewCutPage::ShowFinanceChart()
{
    CViewCutPage* active = GetActivePage();
    if (!active || !::IsWindow(active->m_hWnd))
        return 0;
    CStockInfo* stock = active->GetCurStockInfo(0);
    if (!stock)
        return 0;
    if (auto* finance = dynamic_cast<CQKGraphicFinanceView*>(active)) {
        finance->SetStock(stock, 1);
        return 1;
    }
    CPageFrameBase* frame = OpenPageByTemplateId(kFinanceChartTemplate, TRUE);
    auto* finance = frame ? dynamic_cast<CQKGraphicFinanceView*>(frame->GetActiveView()) : nullptr;
    if (!finance)
        return 0;
    finance->SetStock(stock, 1);
    return 1;
}
