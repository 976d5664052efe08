// The report hosts of a page: the report window (a grid with report tabs)
// that a page of a list kind shows in place of chart panes, attached in the
// page itself when it is a linked cell or a cell of a split page, else shown
// by the page of the report's own template.

#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "grid/table/ReportRequestParam.h"
#include "platform/window/WinUser.h"
#include "pages/QKSplitViewBase.h"
#include "pages/TableBaseWnd.h"
#include "pages/TableBaseWndDetail.h"
#include "pages/TableBaseWndReportAnalysis.h"
#include "views/ViewCutPage.h"

namespace {

constexpr UINT kHostId = 101;

// A page inside a split page shows its reports itself.
bool InSplitPage(CWnd* page)
{
    for (CWnd* parent = page ? page->GetParent() : nullptr; parent; parent = parent->GetParent()) {
        if (dynamic_cast<CQKSplitViewBase*>(parent))
            return true;
        if (dynamic_cast<CFrameWnd*>(parent))
            return false;
    }
    return false;
}

}  // namespace

int CViewCutPage::ShowPage130() { return AttachReportHost(kQuoteHostA, RUNTIME_CLASS(CTableBaseWnd), 26201); }
int CViewCutPage::ShowPage272() { return AttachReportHost(kQuoteHostA, RUNTIME_CLASS(CTableBaseWnd), 26201); }
int CViewCutPage::ShowPage97() { return AttachReportHost(kDetailHost, RUNTIME_CLASS(CTableBaseWndDetail), 26023); }
int CViewCutPage::ShowPage134()
{
    return AttachReportHost(kAnalysisHost, RUNTIME_CLASS(CTableBaseWndReportAnalysis), 26024);
}
int CViewCutPage::ShowPage131() { return AttachReportHost(kQuoteHostB, RUNTIME_CLASS(CTableBaseWnd), 26201); }

BOOL CViewCutPage::AttachReportHost(ReportHostSlot slot, CRuntimeClass* hostClass, int templateId)
{
    CViewCutPage* owner = this;
    if (!IsLinkedDisplay() && !InSplitPage(this)) {
        // A page of its own shows the report in the page of the report's
        // template (whose own window keeps it).
        CViewCutPage* target = OpenTemplatePage(templateId);
        if (!target)
            return FALSE;
        if (target != this)
            return target->ShowContextInPage(&m_context, templateId, TRUE) != 0;
    }
    CTableBaseWnd*& host = m_reportHosts[static_cast<size_t>(slot)];
    HideReportHosts(host);
    const ReportRequestParam request = ReportRequestOf(owner->m_context);
    if (host && ::IsWindow(host->m_hWnd)) {
        owner->m_pHostedTable = host;
        if (host->GetStyle() & WS_DISABLED)
            host->EnableWindow(TRUE);
        host->ShowReport(&request, nullptr, 1);
        owner->LayoutContent(RECT{}, -1);
        host->Invalidate();
        if (!host->IsWindowVisible())
            host->ShowWindow(SW_SHOW);
        return TRUE;
    }
    if (host) {
        delete host;
        host = nullptr;
    }
    CObject* made = hostClass ? hostClass->CreateObject() : nullptr;
    host = made ? dynamic_cast<CTableBaseWnd*>(made) : nullptr;
    if (!host) {
        delete made;
        host = new CTableBaseWnd;
    }
    if (!host->Create(&request, CRect(0, 0, 0, 0), owner, kHostId)) {
        const CStockInfo* stock = owner->CurrentStock();
        const CString name = stock ? CString(stock->GetName()) : CString();
        CString text;
        text.Format("创建TabBaseWnd失败！ -%s-", name.GetString());
        CString line;
        line.Format("模块：%s  文件：%s 行：%d \r\n\t\t\t描述：%s", "Tidemark", ".\\ViewCutPageReport", 300,
                    text.GetString());
        WriteRunLog(line);
        return FALSE;
    }
    owner->m_pHostedTable = host;
    host->ShowReport(&request, nullptr, 1);
    owner->LayoutContent(RECT{}, -1);
    return TRUE;
}

void CViewCutPage::HideReportHosts(CWnd* except)
{
    for (CTableBaseWnd* host : m_reportHosts) {
        if (!host || host == except || !::IsWindow(host->m_hWnd))
            continue;
        if (m_pHostedTable == host)
            m_pHostedTable = nullptr;
        host->ShowWindow(SW_HIDE);
    }
}

void CViewCutPage::DestroyReportHosts()
{
    for (CTableBaseWnd*& host : m_reportHosts) {
        if (!host)
            continue;
        if (m_pHostedTable == host)
            m_pHostedTable = nullptr;
        if (::IsWindow(host->m_hWnd))
            host->DestroyWindow();
        delete host;
        host = nullptr;
    }
}
