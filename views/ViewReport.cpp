#include "views/ViewReport.h"

#include <cstdlib>
#include <vector>

#include "core/BlockFiles.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "formula/engine/SharedRecords.h"
#include "grid/table/QKGridTable.h"
#include "grid/table/ReportRequestParam.h"
#include "grid/table/ReportRows.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TableBaseWnd.h"

namespace {

// The columns of a board that has no saved columns of its own: code, name,
// price, change, percent, volume, and so on.
const std::vector<int> kBoardColumns = {10058, 10047, 10049, 10050, 10057, 10051, 10060, 10071, 10072, 10059};

}  // namespace

IMPLEMENT_DYNCREATE(CViewReport, CViewCutPage)

namespace {
// Posted at the first show: the page frame installs the boards' request road
// and opens the data server after its views exist, so the board asks again
// once the frame is complete.
const UINT g_askAgain = RegisterWindowMessageA("Tidemark board asks again");
}  // namespace

BEGIN_MESSAGE_MAP(CViewReport, CViewCutPage)
    ON_COMMAND(30243, OnDisplayFields)
    ON_WM_CREATE()
    ON_REGISTERED_MESSAGE(g_askAgain, OnAskAgain)
END_MESSAGE_MAP()

CViewReport::CViewReport()
{
    // The board opens on the Shanghai A shares as a quote board (the
    // 行情报价表 link), not ranked: a page file or a typed code may ask for
    // a ranking board.
    m_context.m_nPageKind = 130;
    m_context.m_nParam = 0x8100;
    m_context.m_code.m_wMarket = 0x1101;
}

CViewReport::~CViewReport()
{
    m_pHostedTable = nullptr;
    if (m_host && ::IsWindow(m_host->m_hWnd))
        m_host->DestroyWindow();
}

int CViewReport::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CViewCutPage::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_host = std::make_unique<CTableBaseWnd>();
    const ReportRequestParam request = ReportRequestOf(m_context);
    CRect client;
    GetClientRect(&client);
    if (!m_host->Create(&request, client, this, 101)) {
        m_host.reset();
        return 0;
    }
    SetHostedReportWindow(m_host.get());
    SetDisplayMode(1);
    return 0;
}

void CViewReport::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    if (!GetReportGrid())
        ChangeStock(&m_context, 1, 1, 0, 0);
    PostMessage(g_askAgain, 0, 0);
}

LRESULT CViewReport::OnAskAgain(WPARAM, LPARAM)
{
    RequestData();
    return 0;
}

CQKGridTable* CViewReport::GetReportGrid() { return m_host ? m_host->GetGrid() : nullptr; }

int CViewReport::ChangeStock(const PageStockRecord* record, int /*lookUp*/, int /*redraw*/, int, int)
{
    if (!record || !m_host)
        return 0;
    m_context = *record;
    const ReportRequestParam request = ReportRequestOf(m_context);
    m_host->ShowReport(&request, nullptr, 1);
    // The rows exist only now: the request the host sent while showing the
    // report had none of them on screen.
    FillRowsOfBlock(m_context);
    RequestData();
    return 1;
}

void CViewReport::FillRowsOfBlock(const PageStockRecord& block)
{
    CQKGridTable* grid = GetReportGrid();
    if (!grid)
        return;
    if (grid->GetColumnCount() <= 1)
        grid->SetColumnIDs(kBoardColumns, 2);
    // The board shows its list a page at a time, the server sorting the
    // whole list for it.
    grid->SetServerPaged(true);
    grid->SetRecords(StocksOfReportRequest(ReportRequestOf(block)));
    grid->Invalidate(FALSE);
}

void CViewReport::LayoutContent(RECT /*rect*/, int /*flags*/)
{
    if (!m_host || !::IsWindow(m_host->m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    m_host->MoveWindow(&client, TRUE);
}

void CViewReport::RequestData()
{
    if (m_host && ::IsWindow(m_host->m_hWnd))
        m_host->RequestData(-1, -1);
}

int CViewReport::ShowContextInPage(const PageStockRecord* block, int templateId, BOOL redraw)
{
    if (templateId != 0 && templateId != 26201)
        return CViewCutPage::ShowContextInPage(block, templateId, redraw);
    ChangeStock(block, 1, 1, 0, 0);
    LayoutContent(RECT{}, -1);
    if (redraw)
        RequestData();
    return 1;
}

int CViewReport::OfferSelection(int code, const DragDataRecord* record)
{
    if (!record || (code != 4096 && code != 4097))
        return 0;
    if (code == 4096 && GetMarketClass(record->stock.m_wMarket) != GetMarketClass(m_context.m_code.m_wMarket))
        return 4096;
    // The board lists stocks and draws no chart: a chosen stock opens the
    // chart page, which takes it as Enter on its code.
    CPageFrameBase* frame = OpenPageByTemplateId(-1, TRUE);
    auto* chart = frame ? dynamic_cast<CViewCutPage*>(frame->GetActiveView()) : nullptr;
    if (!chart || chart == this)
        return CViewCutPage::HandleKeyDown(VK_RETURN, 4096, 0);
    ShortcutCodeText() = record->stock.GetCode();
    chart->HandleKeyDown(VK_RETURN, 4096, 0);
    return 1;
}

CStockInfo* CViewReport::GetCurStockInfo(int which)
{
    CQKGridTable* grid = GetReportGrid();
    if (const CStockInfo* focus = grid && ::IsWindow(grid->m_hWnd) ? grid->GetFocusRecord() : nullptr)
        return const_cast<CStockInfo*>(focus);
    return CViewCutPage::GetCurStockInfo(which);
}

void CViewReport::OnDisplayFields() { SendToWindow(WM_COMMAND, 27442, 0); }

LRESULT CViewReport::SendToWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    CQKGridTable* grid = GetReportGrid();
    if (!grid || !::IsWindow(grid->m_hWnd))
        return 0;
    return grid->SendMessage(message, wParam, lParam);
}

int CViewReport::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Only a key the keyboard wizard forwards is the board's own.
    const bool wizardKey = ((flags << 16) | repeat) == kWizardKeyEvent;
    TakeWizardCommandText(key, repeat, flags);
    if (!wizardKey || key != VK_RETURN || ShortcutCodeText().GetLength() != 2)
        return CViewCutPage::HandleKeyDown(key, repeat, flags);
    const int code = std::atoi(ShortcutCodeText().GetString());
    if (code >= 1 && code <= 6) {
        ShortcutCodeText().Empty();
        const UINT fKey = VK_F1 + static_cast<UINT>(code - 1);
        if (GetReportGrid())
            SendToWindow(WM_KEYDOWN, fKey, kWizardKeyEvent);
        else
            CViewCutPage::HandleKeyDown(fKey, repeat, flags);
        return 1;
    }
    if (code == 7 || code == 8) {
        ShortcutCodeText().Empty();
        return 1;
    }
    return CViewCutPage::HandleKeyDown(key, repeat, flags);
}
