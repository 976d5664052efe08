/*
 * Reports prices, volumes and ratios of stocks over one date interval and ranks them by a key
 * column chosen by the command, 30123 to 30127. OnReportCommand drives it by its data value: a
 * settings pointer is taken over by TakeSettings and a run is posted, 0 hands out the filled
 * request, and -2 arranges the columns and sorts. KeyCaption links the command to its column, and
 * m_command must therefore be set before the table is rebuilt or arranged. Dates are kept as
 * yyyymmdd numbers in m_request.
 */
#include "reports/analysis/GridPhaseReport.h"

#include <algorithm>
#include <cstring>

#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "grid/columns/ColumnCatalogue.h"
#include "reports/analysis/ReportArguments.h"
#include "reports/calc/BatchCalc.h"

namespace {

// Dates are yyyymmdd numbers, so a positive value below this one cannot be a date here;
// TakeSettings reads it as a count of days.
constexpr int32_t kSmallestDate = 19000101;
constexpr int64_t kDefaultInterval = 2592000;  // 30 days in seconds

struct IntervalColumn {
    const char* caption;
    const char* function;
    // Tells whether the function gets the argument 1.0; without it BuildColumnDefs passes a null
    // argument.
    bool argument;
};

constexpr IntervalColumn kIntervalColumns[] = {
    {"开盘价", "BetweenOpen", true},       {"收盘价", "BetweenClose", false},
    {"最低价", "BetweenLow", true},        {"最高价", "BetweenHigh", true},
    {"成交量", "BetweenVol", true},        {"成交额", "BetweenAmount", true},
    {"涨跌(%)", "ZHANGDIEFUDU", true},     {"换手(%)", "HUANSHOULV", true},
    {"震荡幅度(%)", "ZHENGDANGFUDU", true}, {"市场比例(%)", "BetweenShiChangBiLi", true},
    {"相对强度(%)", "QIANGDU", true},      {"量比幅度", "LIANGBIFUDU", true},
    {"开始日期", "BETWEENBEGINDATE", true}, {"结束日期", "BETWEENENDDATE", true},
};

bool IsDateCaption(const CString& caption) { return caption == "开始日期" || caption == "结束日期"; }

}  // namespace

int32_t DefaultIntervalBegin(int32_t endDate)
{
    // An end of 20240131 gives 20240101. An end that is not positive or cannot be converted gives
    // 0, meaning no begin date.
    const int64_t end = endDate > 0 ? DateToTime(endDate) : -1;
    return end == -1 ? 0 : TimeToDate(end - kDefaultInterval);
}

IMPLEMENT_DYNCREATE(CGridPhaseReport, CGridReportAnalysisBase)

// The interval ends where the base put the end and begins 30 calendar days
// before it.
CGridPhaseReport::CGridPhaseReport() { m_request.days = DefaultIntervalBegin(m_request.date); }

void CGridPhaseReport::BuildColumnDefs()
{
    // The definitions are appended without clearing the list, so it has to be empty on entry or
    // the columns would appear twice.
    for (const IntervalColumn& column : kIntervalColumns)
        m_columnDefs.push_back({-1, column.caption, column.argument ? MakeReportArgument(1.0) : nullptr,
                                FindReportFunction(column.function)});
}

void CGridPhaseReport::SetValueKinds()
{
    // The kinds are stored by column id, so the columns must have their ids by now; a caption
    // without one is passed over. Volume, amount and market share get no entry here.
    m_valueKinds.clear();
    for (const char* caption : {"开盘价", "收盘价", "最低价", "最高价"})
        if (const int id = FindColumnIdByCaption(caption); id != -1)
            m_valueKinds[id] = kValuePrice;
    for (const char* caption : {"涨跌(%)", "换手(%)", "震荡幅度(%)", "相对强度(%)", "量比幅度", "开始日期", "结束日期"})
        if (const int id = FindColumnIdByCaption(caption); id != -1)
            m_valueKinds[id] = kValueRatio;
}

int32_t CGridPhaseReport::GetCellMaskByCaption(const CString& caption)
{
    if (caption == "涨跌(%)")
        return CatalogueMask(10057, kDefaultCellMask | 0x60800);
    if (caption == "换手(%)")
        return CatalogueMask(10122, kDefaultCellMask | 0x10100);
    if (caption == "市场比例(%)" || caption == "相对强度(%)")
        return kDefaultCellMask | 0x60100;
    if (caption == "量比幅度")
        return CatalogueMask(10060, kDefaultCellMask | 0x60100);
    if (IsDateCaption(caption))
        return kDefaultCellMask | 0x10100;
    return CGridReportAnalysisBase::GetCellMaskByCaption(caption);
}

int CGridPhaseReport::GetColorItemByCaption(const CString& caption)
{
    int entry = -1;
    if (caption == "涨跌(%)")
        entry = CatalogueColour(10057);
    else if (caption == "成交量")
        entry = CatalogueColour(10051);
    else if (caption == "成交额")
        entry = CatalogueColour(10067);
    // A caption not listed above and a catalogue without a colour both leave -1 and go to the base
    // class.
    return entry != -1 ? entry : CGridReportAnalysisBase::GetColorItemByCaption(caption);
}

CString CGridPhaseReport::KeyCaption()
{
    switch (m_command) {
    case 30123: return "涨跌(%)";
    case 30124: return "换手(%)";
    case 30125: return "量比幅度";
    case 30126: return "震荡幅度(%)";
    case 30127: break;
    default: return CString();
    }
    // Command 30127 ranks by a formula, so without one there is no key, and ArrangeColumnsAndSort
    // leaves the work to the base class.
    if (m_formulas.empty())
        return CString();
    // The ranked formula's first line, as the table bound it.
    const ConditionItem& first = *m_formulas.front();
    // Binding is skipped when the table already holds this formula; names are compared without
    // regard to case. BoundLineCaption reads the current binding, so this has to come first.
    if (GetBinding().name.CompareNoCase(first.formulaName) != 0)
        BindFormula(first.formulaName, static_cast<uint8_t>(first.type & 0xFF));
    return BoundLineCaption(0);
}

void CGridPhaseReport::StyleResultColumn(int id, const CString& caption)
{
    const int32_t mask = GetCellMaskByCaption(caption);
    const int colour = GetColorItemByCaption(caption);
    const int width = caption.GetLength() + 4;
    // The style goes into the column's existing property; an id without one stays as it is.
    if (ColumnProperty* property = GetColumnProperty(id)) {
        property->Caption = caption;
        property->ColumnStyle = mask;
        property->ColorItemId = colour;
        property->WidthChars = width;
    }
}

int CGridPhaseReport::ArrangeColumnsAndSort()
{
    const CString key = KeyCaption();
    const int keyId = key.IsEmpty() ? -1 : FindColumnIdByCaption(key);
    if (keyId == -1)
        return CGridReportAnalysisBase::ArrangeColumnsAndSort();
    // Results hold formula lines and interval columns together; an id found among the definitions
    // marks an interval column.
    const auto isDefinition = [this](int id) {
        return std::any_of(m_columnDefs.begin(), m_columnDefs.end(),
                           [id](const ReportColumnDef& d) { return d.id == id; });
    };
    std::vector<std::pair<int, CString>> arranged;
    // 30127 ranks by a formula line: the formula's lines lead; every other
    // command keeps only the interval columns, its own first.
    if (m_command == 30127) {
        for (const auto& entry : m_resultColumns)
            if (!isDefinition(entry.first))
                arranged.push_back(entry);
    }
    // The key goes to the very front. For 30124 the order becomes "换手(%)", "开盘价", "收盘价" and so on.
    // When a formula line is the key, no definition has its id and nothing is inserted here.
    for (const ReportColumnDef& definition : m_columnDefs)
        if (definition.id == keyId)
            arranged.insert(arranged.begin(), {definition.id, definition.caption});
    // A negative id means that the definition never got a column, so it is left out.
    for (const ReportColumnDef& definition : m_columnDefs)
        if (definition.id != keyId && definition.id >= 0)
            arranged.emplace_back(definition.id, definition.caption);
    for (const auto& [id, caption] : arranged)
        StyleResultColumn(id, caption);
    m_resultColumns = std::move(arranged);
    ResetColumns();
    // The position is looked up after ResetColumns, because the new arrangement moves the columns.
    const int index = FindColumnIndex(keyId);
    m_sortColumn = static_cast<int16_t>(index >= 0 ? index : GetColumnCount() - 1);
    // A ranking shows the highest first.
    m_sortAscending = 0;
    return SortByColumn(keyId);
}

int CGridPhaseReport::SortByColumn(int columnId)
{
    const int index = FindColumnIndex(columnId);
    // Row 0 holds the captions, so the column is recognised by its heading text. Other columns, an
    // empty result and an unknown id go to the base class.
    if (m_results.empty() || index < 0 || !IsDateCaption(GetItemText(0, index).Trim()))
        return CGridReportAnalysisBase::SortByColumn(columnId);
    // The dates are texts: they rank as the name and code do.
    std::vector<std::pair<CString, const CStockInfo*>> entries;
    entries.reserve(m_resultOrder.size());
    for (const CStockInfo* stock : m_resultOrder)
        entries.emplace_back(GetResultText(FindResults(stock), columnId).Left(64), stock);
    const bool ascending = IsSortAscending();
    // Equal dates keep the order of m_resultOrder in both directions, as descending swaps the test
    // and does not reverse the list.
    std::stable_sort(entries.begin(), entries.end(), [ascending](const auto& a, const auto& b) {
        const int c = a.first.Compare(b.first);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<const CStockInfo*> order;
    order.reserve(entries.size());
    for (const auto& entry : entries)
        order.push_back(entry.second);
    m_lastLocalSortId = columnId;
    SetRecords(order);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    return 1;
}

void CGridPhaseReport::RebuildGrid()
{
    SetRecords({});
    ClearResults(1, -1);
    InitStandardTable();
    if (CWnd* frame = ActiveFrame(); frame && ::IsWindow(frame->m_hWnd)) {
        frame->RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
        // The posted command is the current m_command, and its data of 0 makes OnReportCommand
        // hand out the request. Posting lets the caller finish before the run begins.
        frame->PostMessage(RWM_COMPILE_DATA, static_cast<WPARAM>(m_command), 0);
    }
}

int CGridPhaseReport::OnSettingsCommand(UINT command)
{
    if (CGridReportAnalysisBase::OnSettingsCommand(command) == -1)
        return -1;
    if (command == 30130)
        OnDateButton();
    return 1;
}

void CGridPhaseReport::TakeSettings(const IntervalReportSettings& settings)
{
    m_command = settings.command;
    int32_t end = settings.endDate;
    // An end of -1 leaves the choice to SetReportParams; the resulting date is then read back from
    // m_request.
    if (end == -1) {
        SetReportParams({0, -1, kResultInvalidValue});
        end = m_request.date;
    }
    m_request.date = end;
    // The stage-sort dialog hands a count of days; the report keeps dates.
    int32_t begin = settings.beginDate;
    // With an end of 20240131, a begin of 30 becomes 20240101, while 20240105 is kept as a date.
    // The product is formed in 64 bits because 32 would overflow beyond 24855 days.
    if (begin > 0 && begin < kSmallestDate && end > 0)
        begin = TimeToDate(DateToTime(end) - static_cast<int64_t>(begin) * 86400);
    // Despite its name this field holds the begin date, and a negative begin becomes 0.
    m_request.days = std::max(begin, 0);
    if (settings.ranges) {
        std::vector<StockRangeItem> ranges;
        // The items are copied into the report's own list and null entries are skipped, so the
        // caller's array is not needed later. Settings without ranges keep the former ones.
        for (void* entry : *settings.ranges)
            if (const auto* item = static_cast<const StockRangeItem*>(entry))
                ranges.push_back({item->name, item->code});
        m_ranges = std::move(ranges);
        // The request points at m_rangeArray, so that array must follow each change of m_ranges.
        RefreshRangeArray();
        SetRanges(m_ranges, false);
    }
    if (settings.flag)
        m_request.flags = static_cast<uint16_t>(m_request.flags | kScreenExactRights);
    else
        m_request.flags = static_cast<uint16_t>(m_request.flags & ~kScreenExactRights);
    // The old formula goes even when the settings bring none, so a former ranking formula does not
    // stay in the next run.
    ClearReportFormulas();
    if (settings.formula)
        AddReportFormula(settings.formula->GetName(), settings.formula->GetType());
}

LRESULT CGridPhaseReport::OnReportCommand(WPARAM code, LPARAM data)
{
    if (code < 30123 || code > 30127)
        return CGridReportAnalysisBase::OnReportCommand(code, data);
    if (data == 0) {
        SetRanges(m_ranges, false);
        ShowDateText();
        CGridReportAnalysisBase::ShowExtraText();
        m_running = 1;
        m_request.ranges = &m_rangeArray;
        m_request.parameters = &m_parameters;
        // The exact-rights bit set by TakeSettings is kept; the other bits are replaced by the two
        // this report needs.
        m_request.flags = static_cast<uint16_t>((m_request.flags & kScreenExactRights) | kScreenTechSort |
                                                kScreenEndOnOrAfter);
        return reinterpret_cast<LRESULT>(&m_request);
    }
    if (data == -1) {
        RebuildGrid();
        return CGridReportAnalysisBase::OnReportCommand(code, data);
    }
    if (data == -2) {
        // The command is stored first because KeyCaption picks the ranking column from it.
        m_command = static_cast<int>(code);
        ArrangeColumnsAndSort();
        return CGridReportAnalysisBase::OnReportCommand(code, data);
    }
    // Other data values are the address of a settings object. It is read during this call and its
    // address is not kept, so the sender may release it afterwards.
    const auto* settings = reinterpret_cast<const IntervalReportSettings*>(data);
    if (!settings)
        return -1;
    TakeSettings(*settings);
    RebuildGrid();
    return 1;
}
