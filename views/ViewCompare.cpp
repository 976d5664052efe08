/*
 * Keeps chart pages on a K-line chart whatever stock arrives, and registers the command that opens
 * the comparison page. A stock change rewrites the page kind and parameter before the base class
 * acts on them; the chart set-up then reads the period from that parameter.
 */
#include "views/ViewCompare.h"

#include "core/StockCode.h"
#include "core/StockInfo.h"
#include "draw/panes/CutTechAnalysis.h"
#include "frames/FunctionCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/window/WinUser.h"
#include "pages/QKMultiDocTemplate.h"

IMPLEMENT_DYNCREATE(CViewCompare, CViewQuote)
IMPLEMENT_DYNCREATE(CViewTLFX, CViewCompare)

int CViewCompare::ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute)
{
    // Without a record the page keeps its current stock, but kind and parameter are still worked
    // out anew.
    PageStockRecord block = m_context;
    if (record)
        block.m_code = record->m_code;
    block.m_nPageKind = IsIndexType(block.m_code.m_wMarket) ? 36 : 105;
    block.m_nParam = ParamFor(block.m_nParam);
    // The stock list the page moves through survives the change.
    CPtrArray list;
    if (m_stockList)
        list.Copy(*m_stockList);
    const int result = CViewQuote::ChangeStock(&block, lookUp, redraw, c, minute);
    if (list.GetSize() > 0)
        SetStockList(&m_context, &list, -1);
    LayoutContent(RECT{}, -1);
    return result;
}

int CViewCompare::InitDailyIndicators(CStockInfo* stock, int)
{
    HideReportHosts(nullptr);
    // A reference to the pane slot, so a newly made chart is stored there too.
    CQKDrawObj*& live = m_panes[PANE_PAIR_KLINE][0];
    const int period = static_cast<int>(static_cast<uint32_t>(m_context.m_nParam) & 0xFF);
    RECT area{};
    GetDrawRect(&area);
    if (auto* chart = dynamic_cast<CCutTechAnalysis*>(live)) {
        chart->SetRect(&area, this);
        chart->SetPeriod(period, stock);
    } else {
        if (live) {
            // An object of another type is detached from the view before it is deleted, so the
            // view does not keep a dead pointer.
            RemoveObject(live);
            live->Delete();
        }
        live = new CCutTechAnalysis(&area, this, stock, period, nullptr);
    }
    RemoveAllObjects();
    AddObject(live);
    m_pCurrentPane = live;
    return 1;
}

// Bypasses the comparison page's version and its reuse of the chart.
int CViewTLFX::InitDailyIndicators(CStockInfo* stock, int)
{
    return CViewCutPage::InitDailyIndicators(stock, 1);
}

int32_t CViewTLFX::ParamFor(int32_t param) const
{
    const auto value = static_cast<uint32_t>(param);
    // For example, 0x12345678 becomes 0x12015606.
    return static_cast<int32_t>((value & 0xFF00FF00u) | 0x00010006u);
}

namespace {

// 两股对比: the comparison page opens on the page's stock and its list, as
// the day's K-line chart.
void OpenComparison(CQKChildFrame& frame, UINT)
{
    CQKBaseView* view = frame.GetActiveBaseView();
    if (!view || !::IsWindow(view->m_hWnd))
        return;
    // List and code are copied before the other page opens, so the later steps do not depend on
    // the view they came from.
    CPtrArray stocks;
    if (CPtrArray* list = view->GetStockList())
        stocks.Copy(*list);
    const CStockInfo* stock = view->GetCurStockInfo(0);
    StockCode code{};
    if (stock)
        code = stock->m_code;
    CPageFrameBase* opened = OpenPageByTemplateId(30109, TRUE);
    auto* child = DYNAMIC_DOWNCAST(CQKChildFrame, opened);
    CQKBaseView* page = child ? child->GetActiveBaseView() : nullptr;
    if (!page)
        return;
    PageStockRecord record = *page->GetContextBlock();
    if (stock)
        record.m_code = code;
    record.m_nPageKind = IsIndexType(record.m_code.m_wMarket) ? 36 : 105;
    const auto param = static_cast<uint32_t>(record.m_nParam);
    // The masks leave the low byte at 6 and the third byte at 3: 0x12345678 becomes 0x12035606.
    const uint32_t low = ((param & 0xFF06u) | 6u) & 0xFFFFu;
    const uint32_t high = (((param >> 16) & 0xFF03u) | 3u) & 0xFFFFu;
    record.m_nParam = static_cast<int32_t>(low | (high << 16));
    page->ChangeStock(&record, 1, 1, 0, 0);
    page->LayoutPanes(RECT{}, -1);
    // Set after ChangeStock, which puts the page's former list back.
    page->SetStockList(&record, &stocks, -1);
    child->ActivateFrame(-1);
    child->ExecuteOnActiveView(0, 1);
    child->RequestAllCells();
}

// Initialising this constant registers the command at start-up, without an explicit call.
const bool g_comparisonCommand = [] {
    RegisterFunctionCommand(30109, OpenComparison);
    return true;
}();

}  // namespace
