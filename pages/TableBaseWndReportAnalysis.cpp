/*
 * Hosts the analysis reports, building a new table for each request and passing messages between
 * that table and the windows around it. The request's kind picks the grid class and the caption,
 * and one kind also looks at a second number inside the request. Grid messages go down to the live
 * table, and data answers are offered to it before the host handles them. Bar texts travel the
 * other way: they are stored here by id and sent up the chain of parents until one accepts them.
 */
#include "pages/TableBaseWndReportAnalysis.h"

#include <cstring>

#include "core/startup/RegisteredMessages.h"
#include "grid/table/QKGridTable.h"

namespace {

constexpr UINT kGridMessage = WM_USER + 10;
// The report page's message for a text of its control bar.
constexpr UINT kShowBarTextMessage = WM_USER + 11;

const char* AnalysisGridClass(int32_t kind)
{
    switch (kind) {
    case 134: return "CGridTechSortResult";
    case 135: return "CGridIntensityReport";
    case 136: return "CGridPhaseReport";
    case 137: return "CGridScreenResult";
    case 144: return "CGridBlockReport";
    default: return nullptr;
    }
}

// Must name the same kinds as AnalysisGridClass; a kind added to only one of them would get a
// table but keep the market shortcuts, or the reverse.
bool IsAnalysisKind(int32_t kind) { return (kind >= 134 && kind <= 137) || kind == 144; }

}  // namespace

CString AnalysisReportCaption(int32_t kind, int32_t analysis)
{
    switch (kind) {
    case 134: return "指标排列分析";
    case 135: return "强弱报表分析";
    case 136:
        // Only kind 136 looks at the analysis number: 136 with 30124 gives the turnover ranking's
        // caption, and 136 with an unlisted number gives the general one.
        switch (analysis) {
        case 30123: return "区间分析-涨跌幅度";
        case 30124: return "区间分析-换手率排名";
        case 30125: return "区间分析-量比幅度";
        case 30126: return "区间分析-震荡幅度";
        default: return "阶段排序";
        }
    case 137: return "条件选股结果";
    case 144: return "热门板块分析";
    default: return CString();
    }
}

IMPLEMENT_DYNCREATE(CTableBaseWndReportAnalysis, CTableBaseWnd)

BEGIN_MESSAGE_MAP(CTableBaseWndReportAnalysis, CTableBaseWnd)
    ON_MESSAGE(kGridMessage, OnGridMessage)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnReportCommData)
END_MESSAGE_MAP()

CTableBaseWndReportAnalysis::CTableBaseWndReportAnalysis() { m_tabSetFlags = 0x61; }

CQKGridTable* CTableBaseWndReportAnalysis::CreateGrid(const ReportRequestParam& request, ReportTabRecord* record,
                                                      const CString& name)
{
    // The old table goes first, so a kind without a class leaves the host with no table at all.
    DestroyGrid();
    const char* className = AnalysisGridClass(request.kind);
    if (!className || !InstallGrid(NewGridOfClass(className)))
        return nullptr;
    PrepareGrid(request, record, name);
    Invalidate();
    return m_grid.get();
}

CString CTableBaseWndReportAnalysis::GetTabCaption(ReportRequestParam& request)
{
    // The third word of the request: the first four bytes of its code.
    int32_t analysis = 0;
    // Bytes 8 to 11 are copied out rather than read through a cast pointer, which avoids any
    // alignment or aliasing trouble. The layout of ReportRequestParam must keep the number at that
    // offset.
    std::memcpy(&analysis, reinterpret_cast<const char*>(&request) + 8, sizeof(analysis));
    return AnalysisReportCaption(request.kind, analysis);
}

void CTableBaseWndReportAnalysis::OnRequestChanged(const ReportRequestParam& request, int)
{
    // Other kinds keep the flags as they are. Once an analysis report has cleared them, nothing in
    // this class sets them again.
    if (IsAnalysisKind(request.kind))
        m_tabSetFlags = 0;
    m_strip.DeleteFixedItems();
    m_strip.BuildMarketTabs(m_tabSetFlags);
    Relayout();
}

ReportTabRecord* CTableBaseWndReportAnalysis::ResetAndSelect(const CString& name, const ReportRequestParam& request,
                                                             int* index)
{
    ClearTabs(FALSE);
    return SelectOrAddTab(name, request, index, nullptr);
}

LRESULT CTableBaseWndReportAnalysis::OnGridMessage(WPARAM wParam, LPARAM lParam)
{
    CQKGridTable* grid = GetGrid();
    // The window handle is tested as well as the pointer, since a grid object can exist without a
    // window; the answer is then 0.
    return grid && ::IsWindow(grid->m_hWnd) ? grid->SendMessage(kGridMessage, wParam, lParam) : 0;
}

LRESULT CTableBaseWndReportAnalysis::OnReportCommData(WPARAM wParam, LPARAM lParam)
{
    CQKGridTable* grid = GetGrid();
    // A nonzero answer means that the table has used the data, and the host must not handle it
    // again; 0 or no live table leads to OnCommData.
    if (grid && ::IsWindow(grid->m_hWnd) && grid->SendMessage(RWM_PYM_COMM_DATA, wParam, lParam))
        return 1;
    return OnCommData(wParam, lParam);
}

void CTableBaseWndReportAnalysis::SetBarText(UINT id, const CString& text)
{
    // Stored before any sending, so GetBarText can supply the text later even if this window does
    // not exist yet or no parent takes it.
    m_barTexts[id] = text;
    // The page that holds this window shows it in its control bar.
    for (CWnd* up = m_hWnd ? GetParent() : nullptr; up && ::IsWindow(up->m_hWnd); up = up->GetParent())
        if (up->SendMessage(kShowBarTextMessage, id, reinterpret_cast<LPARAM>(&text)) != 0)
            break;
}

CString CTableBaseWndReportAnalysis::GetBarText(UINT id) const
{
    const auto it = m_barTexts.find(id);
    return it == m_barTexts.end() ? CString() : it->second;
}
