#include "views/ViewDetail.h"

#include "core/StockCode.h"
#include "formula/engine/SharedRecords.h"

IMPLEMENT_DYNCREATE(CViewDetail, CViewCutPage)
IMPLEMENT_DYNCREATE(CViewReportAnalysis, CViewCutPage)

int CViewDetail::OfferSelection(int code, const DragDataRecord* record)
{
    if (code != 4096 || !record)
        return 0;
    if (GetMarketClass(record->stock.m_wMarket) != GetMarketClass(m_context.m_code.m_wMarket))
        return 4096;
    ShortcutCodeText() = record->stock.GetCode();
    SendMessage(WM_KEYDOWN, VK_RETURN, 4096);
    return 1;
}

BEGIN_MESSAGE_MAP(CViewReportAnalysis, CViewCutPage)
    ON_MESSAGE(0x40A, OnReportMessage)
END_MESSAGE_MAP()

LRESULT CViewReportAnalysis::OnReportMessage(WPARAM wParam, LPARAM lParam)
{
    CWnd* report = GetHostedReportWindow();
    if (!IsInSplit() || !report || !::IsWindow(report->m_hWnd))
        return 0;
    return report->SendMessage(0x40A, wParam, lParam);
}
