#include "reports/analysis/GridScreenResult.h"

#include <algorithm>

#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "comm/Packet.h"
#include "frames/CalcHost.h"
#include "frames/DataWindowList.h"
#include "grid/table/ColumnSets.h"

namespace {

constexpr const char* kDefaultSet = "缺省";

// The default columns of a screening's result rows.
const std::vector<int> kDefaultColumns{10073, 10075, 10058, 10047, 10048, 10049, 10050, 10051, 10052, 10053,
                                       10054, 10055, 10056, 10057, 10067, 10122, 10070, 10059, 10060};

const char* SummaryFormat(int command)
{
    switch (command) {
    case 30074: return "条件选股,共选中 %i 个，选中率 %i%s。 ";
    case 30075: return "定制选股,共选中 %i 个，选中率 %i%s。 ";
    case 30076: return "指标选股,共选中 %i 个，选中率 %i%s。 ";
    case 30077: return "智能选股,共选中 %i 个，选中率 %i%s。 ";
    case 30078: return "插件选股,共选中 %i 个，选中率 %i%s。 ";
    default: return nullptr;
    }
}

}  // namespace

const UINT g_screenCommData = CommDataMessage();

IMPLEMENT_DYNCREATE(CGridScreenResult, CGridReportAnalysisBase)

BEGIN_MESSAGE_MAP(CGridScreenResult, CGridReportAnalysisBase)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(g_screenCommData, OnCommData)
END_MESSAGE_MAP()

CGridScreenResult::CGridScreenResult() = default;

CGridScreenResult::~CGridScreenResult() = default;

int CGridScreenResult::OnCreate(LPCREATESTRUCT cs)
{
    if (CGridReportAnalysisBase::OnCreate(cs) == -1)
        return -1;
    RegisterDataWindow(this);
    // The rows are a list of codes: the server sorts them by a quote column.
    ReportRequestParam list;
    list.flags = 0x300;
    SetRequestParam(list);
    return 0;
}

void CGridScreenResult::OnDestroy()
{
    UnregisterDataWindow(this);
    // The object goes with its window: the frame's codes 8 and 21 must not
    // reach it through the program-wide pointer afterwards.
    if (ResultGrid() == this)
        ResultGrid() = nullptr;
    CGridReportAnalysisBase::OnDestroy();
}

LRESULT CGridScreenResult::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || event->m_nState != 4 || !event->m_pData || event->m_nTotal < 20)
        return 0;
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
    return DispatchAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal), owner);
}

void CGridScreenResult::ResetColumns()
{
    CString name = kDefaultSet;
    if (CanSwitchTabGroup()) {
        name = GetColumnSetName();
        if (name.IsEmpty() && !GetTabCaption(&name))
            name = kDefaultSet;
        if (name.IsEmpty())
            name = kDefaultSet;
    }
    // A set without entries shows the default columns under its own name.
    SetColumnSetName(name);
    std::vector<int> ids;
    if (name != kDefaultSet)
        ids = ReadColumnSet(name);
    if (ids.empty()) {
        SaveTabCaption(kDefaultSet);
        ids = kDefaultColumns;
    }
    for (const auto& [id, caption] : m_resultColumns)
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    const int fixed = static_cast<int>(std::count_if(ids.begin(), ids.end(), [](int id) {
        return id == 10073 || id == 10075 || id == 10058 || id == 10047;
    }));
    SetColumnIDs(ids, fixed);
    for (const auto& [id, caption] : m_resultColumns)
        if (const int index = FindColumnIndex(id); index >= 0 && !caption.IsEmpty())
            SetItemText(0, index, caption);
}

LRESULT CGridScreenResult::OnReportCommand(WPARAM code, LPARAM data)
{
    if (code < 30074 || code > 30078)
        return CGridReportAnalysisBase::OnReportCommand(code, data);
    if (data < 0)
        return 0;
    const auto* asked = reinterpret_cast<const ScreeningRequest*>(data);
    // Its own record handed back runs again as it stands: copying it into
    // itself would empty its ranges and conditions on the way.
    if (asked == &m_request)
        asked = nullptr;
    // The summary's wording follows the screening that fills the grid; a
    // rebuild (no request) repeats the screening the grid holds, under its
    // own name.
    if (asked || !m_screened)
        m_command = static_cast<int>(code);
    SetRecords({});
    ClearResults(1, -1);
    InitStandardTable();
    // A fresh table: the order a finished run left would have the new rows
    // wait for the server's sorted page.
    m_sortColumn = -1;
    if (asked) {
        m_screened = true;
        m_request.flags = asked->flags;
        if (asked->ranges && asked->ranges->GetSize() > 0) {
            m_ranges.clear();
            // A market range goes by the name the program gives the market
            // item, as the report's other ranges do, whatever text the
            // screening dialog carried: the range picker ticks a range only
            // under the name it lists.
            for (void* entry : *asked->ranges) {
                const auto* item = static_cast<const StockRangeItem*>(entry);
                if (!item)
                    continue;
                CString name = item->code >= 0
                                   ? GetMarketItemName(static_cast<WORD>(item->code & 0xFFF0), item->code & 0xF)
                                   : CString();
                m_ranges.push_back({name.IsEmpty() ? item->name : name, item->code});
            }
        }
        SetRanges(m_ranges, false);
        if (const auto* name = static_cast<const CString*>(asked->job))
            m_blockName.Format("%s", name->GetString());
        else
            m_blockName.Empty();
        m_condition = asked->condition ? *asked->condition : ConditionItem{};
        m_unions.Clear();
        if (asked->unions)
            m_unions.CopyFrom(*asked->unions);
        m_request.date = asked->date;
        m_request.days = asked->days;
        m_request.parameters = asked->parameters;
        m_request.options = asked->options;
    } else {
        SetRanges(m_ranges, false);
    }
    ShowDateText();
    ShowExtraText();
    m_request.ranges = &m_rangeArray;
    m_rangeArray.RemoveAll();
    for (StockRangeItem& item : m_ranges)
        m_rangeArray.Add(&item);
    m_request.job = &m_blockName;
    m_request.condition = &m_condition;
    m_request.unions = &m_unions;
    m_request.reserved = 0;
    // Without a screening taken yet there is nothing to run again.
    return m_screened ? reinterpret_cast<LRESULT>(&m_request) : 0;
}

void CGridScreenResult::EndCalculation()
{
    CQKGridTable::RequestData();
    if (!m_blockName.IsEmpty()) {
        SendMessage(RWM_COMPILE_DATA, 2, reinterpret_cast<LPARAM>(&m_blockName));
        m_blockName.Empty();
    }
    m_running = 0;
}

void CGridScreenResult::RebuildGrid()
{
    // The rows of the old ranges or dates go at once, whether or not the
    // frame has a screening to run again.
    CGridReportAnalysisBase::RebuildGrid();
    ShowExtraText();
    if (CWnd* frame = ActiveFrame(); frame && ::IsWindow(frame->m_hWnd))
        frame->SendMessage(RWM_COMPILE_DATA, 30074, 0);
}

void CGridScreenResult::ShowExtraText()
{
    const char* format = SummaryFormat(m_command);
    CString text;
    if (format) {
        const int count = static_cast<int>(GetResultCount());
        const CPtrArray* selected = GetSelectedStocks();
        const INT_PTR total = selected ? selected->GetSize() : 0;
        const int rate = total > 0 ? static_cast<int>(count * 100LL / total) : 0;
        text.Format(format, count, rate, "%");
    }
    ShowBarText(kBarExtraText, text);
}

void CGridScreenResult::ShowBarText(UINT id, const CString& text)
{
    if (ResultGrid() == this) {
        m_barTexts[id] = text;
        return;
    }
    CGridReportAnalysisBase::ShowBarText(id, text);
}

void CGridScreenResult::OnHeaderClick(GridCellID cell, int direction)
{
    const ReportColumn* column = IsValid(cell.row, cell.col) ? GetColumnDescriptor(0, cell.col) : nullptr;
    if (!column)
        return;
    const int id = column->Id();
    const bool computed = IsComputedColumn(id);
    if (!computed && id != 10073 && id != 10075) {
        // Quote columns: the server's sorted page, lowest first on a new
        // column (a board ranks highest first), the same column turning it.
        if (direction == -1 && cell.col != GetSortColumn())
            direction = 1;
        CQKGridTable::OnHeaderClick(cell, direction);
        return;
    }
    TakeSortColumn(cell, direction);
    if (computed) {
        SortByColumn(id);
        return;
    }
    // 序 and 雷 sort here too: by the order the screening found the stocks.
    std::vector<const CStockInfo*> order(m_resultOrder);
    if (!IsSortAscending())
        std::reverse(order.begin(), order.end());
    SetRecords(order);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
}
