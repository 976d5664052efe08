/*
 * Shows one row of statistics per block and drives the run that computes them. A page command
 * starts the refresh through StartRefresh; RebuildGrid then shows the saved run or waits for
 * quotes, whose arrival OnCommDataAlt reports. The frame next fetches the calculation request from
 * OnReportCommand, which keeps each finished row and saves the run at its end. m_phase follows
 * these steps and admits a new refresh only when Idle. The results live in the base grid's store
 * and, as a copy for saving, in the refresh object, so clearing has to treat the two deliberately.
 */
#include "reports/analysis/GridBlockReport.h"

#include <algorithm>
#include <cstring>

#include "blocks/BlockSubTypeSelect.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/CalcHost.h"
#include "frames/QKChildFrame.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/window/WinUser.h"
#include "reports/calc/BlockStatTable.h"
#include "reports/calc/SectorRefresh.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr int kColumnNumber = 10073;
constexpr int kColumnName = 10047;
constexpr int kColumnCode = 10058;
// Serves twice: as the WM_COMMAND id InitTable posts to the frame and as a code OnReportCommand
// answers.
constexpr int kRefreshNow = 30082;
constexpr int kSectorReport = 30106;
constexpr WPARAM kRefreshEnded = 33;
constexpr int kHotBlockMode = 240;
constexpr int kSystemBlockMode = 243;
constexpr int32_t kDefaultMask = 117;

struct SectorColumn {
    int id;
    const char* caption;
    const char* function;
};
// The captions are keys as well as titles: kBorrowed, SetValueKinds and SortByColumn find their
// columns by the same text, so a caption changed here must change there too.
constexpr SectorColumn kColumns[] = {
    {kSectorChange, "涨幅(%)", "BK_ZHANGDIEFUDU"},
    {kSectorWeightedChange, "权涨幅(%)", "BK_Q_ZHANGDIEFUDU"},
    {kSectorVolume, "成交量", "BK_Vol"},
    {kSectorAmount, "成交金额", "BK_Amount"},
    {kSectorDeal, "成交比率(%)", "BK_Deal"},
    {kSectorTurnover, "换手率(%)", "BK_HuanShouLv"},
    {kSectorEarnings, "市盈率(%)", "BK_ShiYing"},
    {kSectorLeader, "领涨股票", "BK_LingZhang"},
    {kSectorLaggard, "领跌股票", "BK_LingDie"},
    {kSectorCount, "股票数", "BK_Num"},
};

// The catalogue column whose style and colour a sector column borrows:
// {caption, style from, colour from}; -1 takes the default.
struct Borrowed {
    const char* caption;
    int style;
    int colour;
    // Joined with kDefaultMask when there is no usable style to borrow.
    int32_t defaultBits;
};
constexpr Borrowed kBorrowed[] = {
    {"涨幅(%)", 10057, 10057, 0x60800},   {"权涨幅(%)", 10057, 10057, 0x60800},
    {"成交量", 10051, 10051, 0x10100},    {"成交金额", 10067, 10067, 0x10100},
    {"成交比率(%)", -1, 10122, 0x10100}, {"换手率(%)", 10122, 10122, 0x10100},
    {"市盈率(%)", 10124, 10124, 0x10100}, {"领涨股票", -1, -1, 0x10100},
    {"领跌股票", -1, -1, 0x10100},       {"股票数", -1, -1, 0x10100},
};

const Borrowed* FindBorrowed(const CString& caption)
{
    for (const Borrowed& b : kBorrowed)
        if (caption == b.caption)
            return &b;
    return nullptr;
}

// Null when the active page frame is of another class, so whoever uses the result as a window has
// to test it first.
CQKChildFrame* ActivePageFrame() { return DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame()); }

}  // namespace

IMPLEMENT_DYNCREATE(CGridBlockReport, CGridReportAnalysisBase)

BEGIN_MESSAGE_MAP(CGridBlockReport, CGridReportAnalysisBase)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommDataMessage)
END_MESSAGE_MAP()

CGridBlockReport::CGridBlockReport() = default;

// The progress record is shared and outlives this grid, so a window the refresh put up must be
// closed before the grid goes.
CGridBlockReport::~CGridBlockReport() { CloseRefreshProgress(); }

int CGridBlockReport::OnCreate(LPCREATESTRUCT cs)
{
    if (CGridReportAnalysisBase::OnCreate(cs) == -1)
        return -1;
    // The refresh needs the window handle, so it cannot be made in the constructor. Until this
    // line has run m_refresh is null, which is why the other methods test it. The statistics table
    // passed here is the one the calculation request later names as its job.
    m_refresh = std::make_unique<CSectorRefresh>(m_hWnd, GetBlockStatTable());
    return 0;
}

void CGridBlockReport::OnTimer(UINT_PTR id)
{
    if (m_refresh && id == m_refresh->TimerId()) {
        CloseRefreshProgress();
        m_refresh->OnTimer(id);
        // Waiting for quotes ends with the refresh's timer, and without this StartRefresh would
        // turn away every later command. Other phases are not touched.
        if (m_phase == Phase::Waiting)
            m_phase = Phase::Idle;
        return;
    }
    CGridReportAnalysisBase::OnTimer(id);
}

// ---- columns ----

void CGridBlockReport::BuildColumnDefs()
{
    m_columnDefs.clear();
    // The routine is looked up by name here, so the run gets each column's function ready bound
    // instead of a formula to compile.
    for (const SectorColumn& column : kColumns)
        m_columnDefs.push_back({column.id, column.caption, nullptr, FindBuiltinRoutine(column.function)});
}

void CGridBlockReport::ResetColumns()
{
    SetFixedAndResultColumns({kColumnNumber, kColumnName});
}

BOOL CGridBlockReport::ApplyColumnSet(const CString& name)
{
    SetColumnSetName(name);
    // The rows are copied before the columns are reset and put back after it. The name is only
    // recorded: whichever set is asked for, ResetColumns lays out the same columns.
    const std::vector<const CStockInfo*> rows = GetRowRecords();
    ResetColumns();
    SetRecords(rows);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    return TRUE;
}

void CGridBlockReport::SetValueKinds()
{
    m_valueKinds.clear();
    // An id of -1 means the caption has no column at present; such a column gets no entry in the
    // map.
    for (const char* caption : {"涨幅(%)", "权涨幅(%)"})
        if (const int id = FindColumnIdByCaption(caption); id != -1)
            m_valueKinds[id] = kValueRatio;
    if (const int id = FindColumnIdByCaption("股票数"); id != -1)
        m_valueKinds[id] = kValueCount;
}

int32_t CGridBlockReport::GetCellMaskByCaption(const CString& caption)
{
    const Borrowed* borrowed = FindBorrowed(caption);
    if (!borrowed)
        return CGridReportAnalysisBase::GetCellMaskByCaption(caption);
    // A catalogue column no grid has bound yet has no style (-1): taken as it
    // stands, its every bit would ask for a bar cell.
    if (borrowed->style >= 0 && GetColumnProperty(borrowed->style))
        if (const int32_t* style = GetColumnStyleWord(borrowed->style); style && *style != -1)
            return *style;
    // kDefaultMask is 0x75, so the change column without a usable style gives 0x60875 and the
    // leader column 0x10175.
    return kDefaultMask | borrowed->defaultBits;
}

int CGridBlockReport::GetColorItemByCaption(const CString& caption)
{
    const Borrowed* borrowed = FindBorrowed(caption);
    // A column that borrows no colour leaves the choice to the base grid. One that names a
    // catalogue column which is not there gets -1 instead.
    if (!borrowed || borrowed->colour < 0)
        return CGridReportAnalysisBase::GetColorItemByCaption(caption);
    const ColumnProperty* property = GetColumnProperty(borrowed->colour);
    return property ? property->ColorItemId : -1;
}

CString CGridBlockReport::GetRangeText()
{
    CString text;
    text.Format("股票:%s", m_category.IsEmpty() ? kAllSystemBlocks : m_category.GetString());
    return text;
}

// ---- rows ----

std::vector<CString> CGridBlockReport::CategoryBlockNames(const CString& category)
{
    CStringArray names;
    CPublicData* data = GetPublicData();
    // The two built-in categories are matched without regard to case and come from the public data
    // by mode number. Any other name is taken as a section of the block definition files, whose
    // keys are the block names. Without public data a built-in category gives an empty list.
    if (category.CompareNoCase(kAllSystemBlocks) == 0) {
        if (data)
            data->LoadBlockDefinitions(kSystemBlockMode, &names, nullptr);
    } else if (category.CompareNoCase(kHotCategory) == 0) {
        if (data)
            data->LoadBlockDefinitions(kHotBlockMode, &names, nullptr);
    } else {
        const CString folder = GetFolderPath(FOLDER_MARKET_BLOCK);
        CPublicData::ReadIniKeys(category, names, folder + "UsrDefblock.def", folder + "block.def");
    }
    std::vector<CString> list;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        list.push_back(names[i]);
    return list;
}

int CGridBlockReport::InitTable()
{
    // An empty category list is the sign that no refresh has loaded the blocks yet.
    const std::vector<CString> categories = m_refresh ? m_refresh->Categories() : std::vector<CString>{};
    // Once the blocks are loaded every category shows the loaded blocks it
    // names, also the system catalogue's sections the category dialog
    // offers: asking for another refresh for them would only repeat.
    const bool known = !categories.empty();
    std::vector<const CStockInfo*> rows;
    if (known) {
        // Only blocks the refresh loaded, in the category's order.
        const CBlockStatTable::View view = GetBlockStatTable().TakeView();
        for (const CString& name : CategoryBlockNames(m_category)) {
            // Names are compared without regard to case, as the category names are. A loaded block
            // still gets no row when FindBlockStock finds no stock to stand for it.
            const bool loaded = std::any_of(view.blocks.begin(), view.blocks.end(),
                                            [&name](const auto& block) { return block.name.CompareNoCase(name) == 0; });
            if (!loaded)
                continue;
            if (const CStockInfo* stock = FindBlockStock(name.GetString(), 2))
                rows.push_back(stock);
        }
    } else if (IsSectorReportOnline() && m_phase == Phase::Idle) {
        // Before the first refresh: the frame's refresh command loads the
        // categories (unless one is on its way already).
        if (CQKChildFrame* frame = ActivePageFrame()) {
            // Posted, not sent, so this call returns before the frame starts the refresh; the
            // table stays as it is until then.
            frame->PostMessage(WM_COMMAND, kRefreshNow, 0);
            return 1;
        }
    }
    // Also reached with no rows before the first refresh, when the report is offline, a refresh is
    // under way or no page frame is active: the table is then made empty.
    InitStandardTable();
    SetRecords(rows);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    return 1;
}

void CGridBlockReport::SetCategory(const CString& name)
{
    // Nothing is computed again. The new rows pick up the results already stored for their blocks,
    // and they have to be in place before they are sorted.
    m_category = name;
    ShowBarText(kBarRangeText, GetRangeText());
    InitTable();
    ArrangeColumnsAndSort();
}

void CGridBlockReport::RebuildGrid()
{
    ShowBarText(kBarRangeText, GetRangeText());
    // The old rows go first, so none of them stands in the grid while its table and columns are
    // made anew.
    SetRecords({});
    InitStandardTable();
    ApplyResultColumns(nullptr);
    SetValueKinds();
    if (!m_refresh || m_refresh->Categories().empty()) {
        // Nothing refreshed yet: the rows wait for the first refresh.
        m_phase = Phase::Idle;
        InitTable();
        return;
    }
    if (m_phase == Phase::Refreshing)
        ShowRefreshProgress("正在初始化表格...", 0.90);
    // Whatever else m_command holds counts as the plain sector report; only 30082 is passed on as
    // a forced refresh.
    const int command = m_command == kRefreshNow ? kRefreshNow : kSectorReport;
    switch (m_refresh->RefreshSectorData(command, ActivePageFrame(), IsSectorReportOnline())) {
    case CSectorRefresh::Next::Requested:
        // The request is out, so a rebuild after this one asks as 30106 and does not repeat the
        // forced refresh.
        m_command = kSectorReport;
        m_phase = Phase::Waiting;
        ShowRefreshProgress("正在刷新行情数据...", 0.95);
        return;
    case CSectorRefresh::Next::Show:
        // It has to be ClearResultStore: the ClearResults override would also empty the saved run
        // that the next line reads. An aborted refresh enters below this step and keeps the
        // results it has.
        ClearResultStore();
        LoadSavedResults();
        [[fallthrough]];
    case CSectorRefresh::Next::Aborted:
        CloseRefreshProgress();
        m_phase = Phase::Idle;
        InitTable();
        ArrangeColumnsAndSort();
        return;
    }
}

void CGridBlockReport::LoadSavedResults()
{
    // Sectors are matched to stocks by the saved name; the code they are filed under is not used.
    for (const auto& [code, entry] : m_refresh->Saved().Sectors()) {
        const CStockInfo* stock = FindBlockStock(entry.name.c_str(), 2);
        if (!stock)
            continue;
        RowValues* row = AddStockRow(stock);
        for (const SectorCell& cell : entry.cells)
            (*row)[static_cast<int32_t>(cell.column)].Set(cell.number.c_str(), cell.unit.c_str(), cell.isText);
    }
}

void CGridBlockReport::KeepBlockRow(const CStockInfo* stock)
{
    const RowValues* row = FindResults(stock);
    if (!stock || !row)
        return;
    SectorEntry entry;
    entry.marketType = stock->m_code.m_wMarket;
    entry.code = stock->GetCode().GetString();
    entry.name = stock->GetName().GetString();
    // Copies as many bytes as the entry's array holds, without looking for a terminator, so
    // m_szPinyin must be at least that long.
    std::memcpy(entry.shortName.data(), stock->m_szPinyin, entry.shortName.size());
    for (const auto& [id, cell] : *row)
        entry.cells.push_back({static_cast<uint32_t>(id), cell.isText, cell.number.GetString(), cell.unit.GetString()});
    // Saved cells stand in ascending column id, whatever order the row yields them in.
    std::sort(entry.cells.begin(), entry.cells.end(),
              [](const SectorCell& a, const SectorCell& b) { return a.column < b.column; });
    m_refresh->Saved().AddSector(entry);
}

// Names the base class on purpose: a plain call would reach the override below and lose the saved
// run.
void CGridBlockReport::ClearResultStore() { CGridReportAnalysisBase::ClearResults(0, -1); }

void CGridBlockReport::ClearResults(int clearRows, int which)
{
    // Results and saved run are emptied together here, so a new calculation does not add its rows
    // to those of an earlier one.
    CGridReportAnalysisBase::ClearResults(clearRows, which);
    if (m_refresh)
        m_refresh->Saved().RemoveAll();
}

// Ranks the rows by one column: names, codes and the two stock-name columns as text, the rest by
// number. The ranked records are then set again as the grid's rows. Returns 0 and changes nothing
// for an empty grid or the row-number column, which has no value of its own to rank.
int CGridBlockReport::SortByColumn(int columnId)
{
    std::vector<const CStockInfo*> order = GetRowRecords();
    if (order.empty() || columnId == kColumnNumber)
        return 0;
    // Null records are dropped because the lines below read each stock's name and code.
    order.erase(std::remove(order.begin(), order.end(), nullptr), order.end());
    const int leader = FindColumnIdByCaption("领涨股票");
    const int laggard = FindColumnIdByCaption("领跌股票");
    const bool ascending = IsSortAscending();
    if (columnId == kColumnName || columnId == kColumnCode || columnId == leader || columnId == laggard) {
        std::vector<std::pair<const CStockInfo*, CString>> entries;
        for (const CStockInfo* stock : order) {
            CString text = columnId == kColumnName   ? stock->GetName()
                           : columnId == kColumnCode ? stock->GetCode()
                                                     : GetResultText(AddStockRow(stock), columnId);
            // Only the first 64 characters take part in the comparison.
            entries.emplace_back(stock, text.Left(64));
        }
        std::stable_sort(entries.begin(), entries.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.second.Compare(b.second) < 0 : a.second.Compare(b.second) > 0;
        });
        for (size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].first;
    } else {
        // Every block shown ranks, a block without results as 0; signs count.
        std::vector<std::pair<const CStockInfo*, double>> entries;
        for (const CStockInfo* stock : order)
            entries.emplace_back(stock, ResultSortValue(AddStockRow(stock), columnId));
        // Each direction has its own strict comparison, so equal values keep their present order
        // both ways. With A 3, B 5 and C 5, descending gives B, C, A; reversing an ascending
        // result would swap B and C.
        std::stable_sort(entries.begin(), entries.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.second < b.second : a.second > b.second;
        });
        for (size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].first;
    }
    m_lastLocalSortId = columnId;
    // Setting the records anew is what puts the ranking on screen, and the page range is then
    // applied again to the new rows.
    SetRecords(order);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    return 1;
}

// ---- commands ----

// The refresh shows its steps in the frame's progress window, the one the
// calculation takes over after it.
void CGridBlockReport::ShowRefreshProgress(const char* text, double position)
{
    // A window that is already live keeps its owner and state and gets only the new text and
    // position. The flag set at the end marks it as this refresh's, which CloseRefreshProgress
    // relies on.
    CalcProgress& progress = GetScreeningProgress();
    if (!progress.live) {
        progress = CalcProgress{};
        progress.live = true;
        progress.owner = ActivePageFrame();
        progress.state = 3;
    }
    progress.text = text;
    progress.position = position;
    ShowCalcProgress(progress);
    m_showsProgress = true;
}

void CGridBlockReport::CloseRefreshProgress()
{
    // Only the window the refresh showed: another run's stays.
    CalcProgress& progress = GetScreeningProgress();
    if (!m_showsProgress || !progress.live)
        return;
    m_showsProgress = false;
    CloseCalcProgress(progress);
    progress = CalcProgress{};
}

void CGridBlockReport::StartRefresh(int command)
{
    // One refresh at a time, through its quotes and calculation: a second
    // command meanwhile would rebuild the lists the first one reads.
    if (!m_refresh || m_phase != Phase::Idle || m_running)
        return;
    // Stored before the start because RebuildGrid reads it later to tell a forced refresh from a
    // plain one. If the start fails the phase stays Idle, so the command can be given again.
    m_command = command;
    if (!m_refresh->StartSectorRefresh())
        return;
    m_phase = Phase::Refreshing;
    ShowRefreshProgress("正在刷新板块数据...", 0.05);
}

LRESULT CGridBlockReport::OnReportCommand(WPARAM code, LPARAM data)
{
    switch (code) {
    case 4: {
        const auto* progress = reinterpret_cast<const ScreeningProgress*>(data);
        if (!progress || !progress->hit || !progress->hit->stock)
            return 1;
        // The base goes first: it takes in the hit, and KeepBlockRow then reads the finished row
        // back out of the results.
        const LRESULT result = CGridReportAnalysisBase::OnReportCommand(code, data);
        KeepBlockRow(progress->hit->stock);
        return result;
    }
    case 5:
        // The base closes the run before the kept rows are saved. Only then does the phase return
        // to Idle, and the table is filled and ranked with the complete results.
        CGridReportAnalysisBase::OnReportCommand(code, data);
        if (m_refresh)
            m_refresh->Saved().SaveAs(nullptr);
        m_phase = Phase::Idle;
        InitTable();
        ArrangeColumnsAndSort();
        return 1;
    case kRefreshEnded:
        CloseRefreshProgress();
        // Only the loading step ends here; a grid in Waiting or Calculating keeps its phase.
        if (m_phase == Phase::Refreshing)
            m_phase = Phase::Idle;
        if (m_refresh)
            m_refresh->OnRefreshAborted(data);
        return CGridReportAnalysisBase::OnReportCommand(code, data);
    case kRefreshNow:
    case kSectorReport:
        // The sign of data tells the two callers apart: -1 from the page starts a refresh, 0 from
        // the frame goes on to fill in the calculation request.
        if (data < 0) {
            StartRefresh(static_cast<int>(code));
            return 1;
        }
        ShowBarText(kBarRangeText, GetRangeText());
        // Of the earlier flags only the exact-rights bit survives; the sector bit is then always
        // set.
        m_request.flags = static_cast<uint16_t>((m_request.flags & kScreenExactRights) | kScreenSector);
        m_request.ranges = nullptr;
        m_request.job = &GetBlockStatTable();
        m_request.date = 0;
        m_request.days = 0;
        m_request.parameters = &m_parameters;
        m_parameters.columns = &m_columnDefs;
        m_parameters.formulas = nullptr;
        // Together with the phase this holds off StartRefresh, so the block lists stay put while
        // the calculation reads them.
        m_running = 1;
        m_phase = Phase::Calculating;
        m_showsProgress = false;  // the calculation's window from here on
        // The request and what it points to, the parameters and column definitions, are members of
        // this grid. They must stay alive and unchanged until the run is over.
        return reinterpret_cast<LRESULT>(&m_request);
    default:
        return CGridReportAnalysisBase::OnReportCommand(code, data);
    }
}

int CGridBlockReport::OnCommDataAlt(const CommEvent* event)
{
    // Returns 1 only when the refresh took the event as the answer it was waiting for; 0 leaves
    // the event to others.
    if (!m_refresh || m_refresh->OnCommDataAlt(event) != 1)
        return 0;
    // The quotes are in: the frame asks for the calculation next.
    CloseRefreshProgress();
    // Clears the saved run too, so KeepBlockRow collects only rows of the calculation about to
    // start.
    ClearResults(1, -1);
    return 1;
}

LRESULT CGridBlockReport::OnCommDataMessage(WPARAM, LPARAM event)
{
    return OnCommDataAlt(reinterpret_cast<const CommEvent*>(event));
}

void CGridBlockReport::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The high bit of GetKeyState says the key is down now; the low bit is only its toggle state.
    // The keys listed next are swallowed, so the base grid's actions for them do not run in this
    // report.
    const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (key == VK_F1 || key == VK_F2 || key == VK_F5 || key == VK_F10 || (control && key == 'P'))
        return;
    CGridReportAnalysisBase::OnKeyDown(key, repeat, flags);
}

int CGridBlockReport::OnSettingsCommand(UINT command)
{
    // Handled ahead of the base, so the leading and lagging stocks can be opened even when the
    // base answers -1. The category command comes after that test and is refused with the rest.
    if (command == 30145 || command == 30146) {
        OpenLeadingStock(command == 30145 ? kSectorLeader : kSectorLaggard);
        return 1;
    }
    if (CGridReportAnalysisBase::OnSettingsCommand(command) == -1)
        return -1;
    if (command == 30131)
        OnCategoryButton(0);
    return 1;
}

void CGridBlockReport::OpenLeadingStock(int columnId)
{
    const GridCellID focus = GetFocusCell();
    // The column is found by id because its position can change. A focus on the header rows, or a
    // column not shown, opens nothing.
    const int column = FindColumnIndex(columnId);
    if (focus.row < GetFixedRowCount() || column < 0)
        return;
    CString name = GetItemText(focus.row, column);
    name.Trim();
    if (name.IsEmpty())
        return;
    // A name no market knows opens nothing (not the placeholder stock).
    CStockInfo* stock = FindStock(name.GetString(), 0, 2, FALSE);
    CQKChildFrame* frame = ActivePageFrame();
    if (!stock || !frame)
        return;
    // The record is local and ends with this method, so the receiver must copy whatever it wants
    // to keep.
    DragDataRecord record;
    record.Reset();
    record.code = 0;
    record.SetText(stock->GetCode());
    record.stock = stock->m_code;
    tidemark::window::SendPayload<drag::SelectStock>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
}

void CGridBlockReport::OnCategoryButton(UINT)
{
    // Anything but OK leaves the category and its rows as they are.
    CBlockSubTypeSelect dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog's "every block" is the report's all-system-blocks category.
    const CString chosen = dialog.GetSelection();
    SetCategory(chosen == CBlockSubTypeSelect::kAllBlocks ? CString(kAllSystemBlocks) : chosen);
}
