/*
 * Collects the computed values of an analysis run per stock and shows them as extra columns behind
 * four fixed ones, with local sorting. Bar buttons and settings change the ranges and dates in
 * m_request, then RebuildGrid empties the grid. A run reports through OnReportCommand: code 30
 * brings the columns, code 4 each progress step with its hit, code 5 the end. Hits pass
 * AddResultItem and StoreNumber into m_results, and the end makes rows from m_resultOrder and
 * ranks them. RefreshRangeArray must follow each change of m_ranges, since m_request sees the
 * ranges through pointers.
 */
#include "reports/analysis/GridReportAnalysisBase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/DateValues.h"
#include "core/MarketInfo.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "frames/CalcHost.h"
#include "frames/FrameCommandActions.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "grid/columns/CellValues.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/controls/MessageBox.h"
#include "pages/PageFrameBase.h"
#include "pages/TableBaseWndReportAnalysis.h"
#include "platform/window/WaitCursor.h"
#include "reports/analysis/ReportArguments.h"
#include "views/ViewCutPage.h"

namespace {

constexpr UINT kBarMessage = WM_USER + 10;
constexpr int kColumnNumber = 10073;
constexpr int kColumnMine = 10075;
constexpr int kColumnCode = 10058;
constexpr int kColumnName = 10047;
// A column whose style carries this bit is ranked by magnitude in SortByColumn: falling, -5 stands
// above 3. GetCellMaskByCaption sets it on borrowed styles; kComputedCellMask lacks it, so other
// computed columns rank by signed value.
constexpr int32_t kAbsoluteSortBit = 0x800000;
constexpr int32_t kComputedCellMask = 117 | 0x60100;

// The catalogue column whose style and colour a computed column borrows.
int BorrowedColumn(const CString& caption)
{
    // The captions must match those of BuildColumnDefs exactly, as the comparison here neither
    // trims nor ignores case. A caption outside the table gives -1 and falls back to the plain
    // computed style.
    static const std::pair<const char*, int> kBorrowed[] = {
        {"开盘价", 10048}, {"收盘价", 10059}, {"最低价", 10054},
        {"最高价", 10053}, {"成交量", 10051}, {"成交额", 10067},
    };
    for (const auto& [text, id] : kBorrowed)
        if (caption == text)
            return id;
    return -1;
}

// The number text of kinds 1 to 3: the report's number formatter from the
// value in hundredths (or whole units), its reference and decimals.
CString FormatKindText(double value, int32_t reference, int32_t divisor, int16_t decimals)
{
    // The value becomes a whole number in units of 1/divisor: 12.5 with divisor 100 is 1250. The
    // clamp comes before the cast because casting a double outside the int32_t range is undefined;
    // the cast itself drops any fraction left.
    const double scaled = value * divisor;
    const auto whole = static_cast<int32_t>(std::clamp(scaled, -2147483647.0, 2147483647.0));
    return FormatNumberText(whole, reference, divisor, decimals, 0);
}

}  // namespace

IMPLEMENT_DYNCREATE(CGridReportAnalysisBase, CQKGridTable)

BuiltinRoutine CGridReportAnalysisBase::FindBuiltinRoutine(const char* name)
{
    return FindReportFunction(name);
}

BEGIN_MESSAGE_MAP(CGridReportAnalysisBase, CBatchCalcTable)
    ON_WM_CREATE()
    ON_MESSAGE(kBarMessage, OnBarMessage)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
END_MESSAGE_MAP()

CGridReportAnalysisBase::CGridReportAnalysisBase()
{
    SetServerPaged(true);
    // The page's report host owns the grid, not its window.
    m_deleteOnDestroy = 0;
    // Both pointers refer to members of this object, so later changes to the definitions and
    // formulas are seen through m_parameters without setting it again.
    m_parameters.columns = &m_columnDefs;
    m_parameters.formulas = &m_formulaList;
    // The defaults: no start date, the trading day before Shanghai's current one as the end, and
    // item 1 of markets 0x1100 and 0x1200. The invalid value closes the list.
    SetReportParams({0, -1, 0x1101, 0x1201, kResultInvalidValue});
}

CGridReportAnalysisBase::~CGridReportAnalysisBase() = default;

// ---- ranges and dates ----

void CGridReportAnalysisBase::RefreshRangeArray()
{
    // The array holds addresses of the elements in m_ranges, not copies. A push_back, assign or
    // move on the vector can leave them dangling, so this has to run after every such change and
    // before anyone reads m_request.ranges.
    m_rangeArray.RemoveAll();
    for (StockRangeItem& item : m_ranges)
        m_rangeArray.Add(&item);
    m_request.ranges = &m_rangeArray;
}

// Reads days, end date and then any number of range codes, stopping at the end of the list or at
// kResultInvalidValue. A list that stops early leaves the later settings as they were.
void CGridReportAnalysisBase::SetReportParams(std::initializer_list<int32_t> arguments)
{
    auto it = arguments.begin();
    if (it == arguments.end() || *it == kResultInvalidValue)
        return;
    m_request.days = *it++;
    if (it == arguments.end() || *it == kResultInvalidValue)
        return;
    int32_t end = *it++;
    // -1 is resolved to a real date here. If Shanghai's market record or trade date is not there
    // yet, the method returns with the days stored but the date and ranges untouched.
    if (end == -1) {
        const MarketInfo* shanghai = GetMarketInfo(0x1100);
        if (!shanghai || shanghai->m_nTradeDate < 1)
            return;
        end = PreviousTradingDay(shanghai->m_nTradeDate);
    }
    m_request.date = end;
    // The low four bits of a code are the item within its market: 0x1101 splits into market 0x1100
    // and item 1. The full code is kept beside the name, and the ranges are added to those already
    // held.
    for (; it != arguments.end() && *it != kResultInvalidValue; ++it)
        m_ranges.push_back({GetMarketItemName(static_cast<WORD>(*it & 0xFFF0), *it & 0xF), *it});
    RefreshRangeArray();
}

CString CGridReportAnalysisBase::FormatRangeText(const std::vector<StockRangeItem>& ranges) const
{
    CString text = "股票:";
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (i)
            text += ",";
        text += ranges[i].name;
    }
    return text;
}

CString CGridReportAnalysisBase::GetRangeText() { return FormatRangeText(m_ranges); }

// Without append this just shows the text of the given ranges and leaves m_ranges alone, so
// callers that replace the ranges store them and refresh the array first.
void CGridReportAnalysisBase::SetRanges(const std::vector<StockRangeItem>& ranges, bool append)
{
    const CString text = FormatRangeText(ranges);
    if (append) {
        const std::vector<StockRangeItem> copy = ranges;  // ranges may be our own
        m_ranges.insert(m_ranges.end(), copy.begin(), copy.end());
        RefreshRangeArray();
    }
    ShowBarText(kBarRangeText, text);
}

void CGridReportAnalysisBase::ShowDateText()
{
    // The end date is taken apart from YYYYMMDD: 20240105 gives year 2024, month 5 minus 5 plus 0
    // in tm's zero-based count, and day 5.
    const int32_t end = m_request.date;
    std::tm local{};
    local.tm_year = end / 10000 - 1900;
    local.tm_mon = (end / 100) % 100 - 1;
    local.tm_mday = end % 100;
    local.tm_hour = 12;
    // Noon together with an unknown daylight saving state keeps mktime's correction of an hour
    // from moving the date to a neighbouring day.
    local.tm_isdst = -1;
    // The range test stands first so that an unset date never reaches mktime. mktime also
    // normalises the fields printed below: 20240230 is shown as 1 March 2024.
    if (end < 19700101 || std::mktime(&local) == static_cast<std::time_t>(-1))
        return;
    const int32_t begin = m_request.days;
    CString first = "时间：";
    // In this text m_request.days is read as a start date in YYYYMMDD, not as a count. Zero or
    // less means no start, and the end date stands alone after the label.
    if (begin >= 1)
        first.Format("时间：从%d年%d月%d日 到 ", begin / 10000, (begin / 100) % 100, begin % 100);
    CString text;
    text.Format("%s%04d年%02d月%02d日", first.GetString(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    ShowBarText(kBarDateText, text);
}

CWnd* CGridReportAnalysisBase::ActiveFrame() { return GetActivePageFrame(); }

void CGridReportAnalysisBase::ShowBarText(UINT id, const CString& text)
{
    // The text is stored before a host is looked for, so GetBarText can give it back even when no
    // report page was there to show it.
    m_barTexts[id] = text;
    // The report page's host shows it in its bar: the one this grid stands
    // in, else the active page's.
    auto* host = dynamic_cast<CTableBaseWndReportAnalysis*>(GetParent());
    if (!host) {
        auto* frame = dynamic_cast<CQKChildFrame*>(ActiveFrame());
        auto* page = frame ? dynamic_cast<CViewCutPage*>(frame->GetActiveBaseView()) : nullptr;
        host = page ? dynamic_cast<CTableBaseWndReportAnalysis*>(page->GetHostedReportWindow()) : nullptr;
    }
    if (host && ::IsWindow(host->m_hWnd))
        host->SetBarText(id, text);
}

CString CGridReportAnalysisBase::GetBarText(UINT id) const
{
    const auto it = m_barTexts.find(id);
    return it == m_barTexts.end() ? CString() : it->second;
}

// ---- columns ----

void CGridReportAnalysisBase::BuildColumnDefs()
{
    // The definitions start with id -1, meaning no grid column yet; ApplyResultColumns passes such
    // entries over. The function name selects the report routine that computes the column.
    static const std::pair<const char*, const char*> kColumns[] = {
        {"开盘价", "OPEN"}, {"收盘价", "CLOSE"}, {"最低价", "LOW"},
        {"最高价", "HIGH"}, {"成交量", "VOL"},   {"成交额", "AMOUNT"},
    };
    for (const auto& [caption, function] : kColumns)
        m_columnDefs.push_back({-1, caption, nullptr, FindReportFunction(function)});
}

void CGridReportAnalysisBase::ResetColumns()
{
    SetFixedAndResultColumns({kColumnNumber, kColumnMine, kColumnCode, kColumnName});
}

void CGridReportAnalysisBase::SetFixedAndResultColumns(std::vector<int> ids)
{
    // The count is taken before the result columns are appended, so just the ids handed in become
    // fixed columns.
    const int fixed = static_cast<int>(ids.size());
    for (const auto& [id, caption] : m_resultColumns)
        ids.push_back(id);
    SetColumnIDs(ids, fixed);
    // Captions are written after SetColumnIDs because FindColumnIndex needs the new column set.
    // Result columns without a caption keep the title the grid gave them.
    for (const auto& [id, caption] : m_resultColumns)
        if (const int index = FindColumnIndex(id); index >= 0 && !caption.IsEmpty())
            SetItemText(0, index, caption);
}

// The name is remembered, but the columns stay the report's own: the fixed four and the computed
// ones. The stored results then fill the rows again, so no new run is needed.
BOOL CGridReportAnalysisBase::ApplyColumnSet(const CString& name)
{
    SetColumnSetName(name);
    ResetColumns();
    ShowResultRows();
    return TRUE;
}

// Looks through the titles in the header row first and the column definitions second, ignoring
// case and outer blanks. -1 means either no match or a matching definition that has no id yet.
int CGridReportAnalysisBase::FindColumnIdByCaption(const CString& wanted)
{
    CString caption = wanted;
    caption.Trim();
    for (int c = 0; c < GetColumnCount(); ++c) {
        const ReportColumn* column = GetColumnDescriptor(0, c);
        if (!column)
            continue;
        CString title = GetItemText(0, c);
        title.Trim();
        if (title.CompareNoCase(caption) == 0)
            return column->Id();
    }
    for (const ReportColumnDef& definition : m_columnDefs) {
        CString title = definition.caption;
        title.Trim();
        if (title.CompareNoCase(caption) == 0)
            return definition.id;
    }
    return -1;
}

// An entry made by SetValueKinds wins. Otherwise a column whose title contains the name of a
// report formula counts as a ratio, so the line L1 of formula F, titled F.L1, is formatted with
// two decimals.
int CGridReportAnalysisBase::GetValueKind(int columnId)
{
    if (const auto it = m_valueKinds.find(columnId); it != m_valueKinds.end())
        return it->second;
    const int index = FindColumnIndex(columnId);
    const CString caption = index >= 0 ? GetItemText(0, index) : CString();
    for (const auto& formula : m_formulas)
        if (!caption.IsEmpty() && !formula->formulaName.IsEmpty() && caption.Find(formula->formulaName) >= 0)
            return kValueRatio;
    return kValuePlain;
}

void CGridReportAnalysisBase::SetValueKinds()
{
    // The map is built anew because ids may have changed with the columns. Captions not found are
    // left out, and GetValueKind then decides for them.
    m_valueKinds.clear();
    for (const char* caption : {"开盘价", "收盘价", "最低价", "最高价"})
        if (const int id = FindColumnIdByCaption(caption); id != -1)
            m_valueKinds[id] = kValuePrice;
}

int32_t CGridReportAnalysisBase::GetCellMaskByCaption(const CString& caption)
{
    const int borrowed = BorrowedColumn(caption);
    if (borrowed >= 0 && GetColumnProperty(borrowed))
        if (const int32_t* style = GetColumnStyleWord(borrowed))
            return *style | kAbsoluteSortBit;
    return kComputedCellMask;
}

int CGridReportAnalysisBase::GetColorItemByCaption(const CString& caption)
{
    const int borrowed = BorrowedColumn(caption);
    const ColumnProperty* property = borrowed >= 0 ? GetColumnProperty(borrowed) : nullptr;
    return property ? property->ColorItemId : -1;
}

// Takes the column ids and titles from the notice, or from m_columnDefs when it brings none, and
// merges them into m_resultColumns. Columns from earlier notices stay.
void CGridReportAnalysisBase::ApplyResultColumns(const ColumnNotice* notice)
{
    std::vector<std::pair<int, CString>> wanted;
    if (notice && notice->columns) {
        for (const ResultColumns::Definition& d : notice->columns->definitions)
            wanted.emplace_back(d.id, d.title);
    } else {
        for (const ReportColumnDef& d : m_columnDefs)
            wanted.emplace_back(d.id, d.caption);
    }
    for (const auto& [id, caption] : wanted) {
        if (id < 0 || caption.IsEmpty())
            continue;
        // A known id gets its new caption in place, so the column keeps its position and is not
        // shown twice.
        auto known = std::find_if(m_resultColumns.begin(), m_resultColumns.end(),
                                  [id = id](const auto& entry) { return entry.first == id; });
        if (known == m_resultColumns.end())
            m_resultColumns.emplace_back(id, caption);
        else
            known->second = caption;
        // The catalogue entry is changed before ResetColumns below, so the columns are set up
        // after their style, colour and width are known.
        if (ColumnProperty* property = GetColumnProperty(id)) {
            property->Caption = caption;
            property->ColumnStyle = GetCellMaskByCaption(caption) & ~0x400000;
            property->ColorItemId = GetColorItemByCaption(caption);
            property->WidthChars = caption.GetLength() + 1;
        }
    }
    ResetColumns();
    // This has to follow ResetColumns, as the captions are looked up in the header row that it
    // writes.
    if (notice)
        SetValueKinds();
    FillVisibleRows();
    InvalidateGrid();
}

void CGridReportAnalysisBase::AddReportFormula(const CString& name, int32_t type)
{
    // A formula is listed and bound once; a second name differing just in case is ignored, even
    // when its type is another.
    for (const auto& formula : m_formulas)
        if (formula->formulaName.CompareNoCase(name) == 0)
            return;
    auto item = std::make_unique<ConditionItem>();
    item->formulaName.Format("%s", name.GetString());
    item->type = type;
    // m_formulas owns the item and m_formulaList holds a plain pointer to it. The item lives on
    // the heap, so the pointer survives both the move below and any growth of the owning vector.
    m_formulaList.push_back(item.get());
    m_formulas.push_back(std::move(item));
    BindFormula(name, static_cast<uint8_t>(type & 0xFF));
}

// Gives the title of the k-th output line of the bound formula, counted from 0, or an empty string
// when there are fewer lines.
CString CGridReportAnalysisBase::BoundLineCaption(int k) const
{
    for (const auto& line : Lines()) {
        // The order of the tests matters: k drops just for output lines. With k = 1 and the lines
        // output, hidden, output, the first lowers k to 0, the second leaves it, and the third is
        // returned.
        if (!line || !(line->flags & kValueOutputLine) || k-- > 0)
            continue;
        // The calculation's column titles: the formula, a dot and the line.
        CString caption = GetBinding().name;
        if (!line->name.IsEmpty() && line->name.CompareNoCase("NONE") != 0)
            caption += "." + line->name;
        return caption;
    }
    return CString();
}

void CGridReportAnalysisBase::ClearReportFormulas()
{
    // The plain pointers go first, so the list never holds addresses of items already deleted.
    m_formulaList.clear();
    m_formulas.clear();
}

// ---- the result store ----

RowValues* CGridReportAnalysisBase::AddStockRow(const CStockInfo* stock)
{
    if (!stock)
        return nullptr;
    // Each stock has one row however often it is reported, and m_resultOrder records when it first
    // came. The returned pointer stays good while other stocks are added, because the row itself
    // is on the heap; ClearResults ends it.
    auto& row = m_results[stock];
    if (!row) {
        row = std::make_unique<RowValues>();
        m_resultOrder.push_back(stock);
    }
    return row.get();
}

const RowValues* CGridReportAnalysisBase::FindResults(const CStockInfo* stock) const
{
    const auto it = m_results.find(stock);
    return it == m_results.end() ? nullptr : it->second.get();
}

void CGridReportAnalysisBase::SetCellValue(RowValues& row, int columnId, double value)
{
    row[columnId].SetNumber(value);
}

// Stores one hit of a run. The stock gets its row even when the hit carries no values, so it still
// appears in the grid.
void CGridReportAnalysisBase::AddResultItem(const ScreeningHit* hit)
{
    if (!hit || !hit->stock)
        return;
    RowValues* row = AddStockRow(hit->stock);
    // Remembered while the hit is stored so that FillCalcResults can use this stock without
    // looking it up by code. It is reset at the end to keep later lines from matching an old one.
    m_fillingStock = hit->stock;
    for (INT_PTR i = 0; hit->columns && i < hit->columns->GetSize(); ++i) {
        const auto* columns = static_cast<const ResultColumns*>(hit->columns->GetAt(i));
        if (!columns)
            continue;
        // The invalid value marks a number that was not computed. Skipping it leaves the cell
        // absent rather than showing the marker as a result.
        for (const auto& [id, number] : columns->numbers) {
            if (number.value == kResultInvalidValue)
                continue;
            // The records after the first are the formulas' lines.
            if (i > 0)
                FillFormulaValue(hit->stock, id, number.value);
            else
                StoreNumber(*row, hit->stock, id, number.value);
        }
        for (const auto& [id, text] : columns->texts)
            if (!text.IsEmpty())
                (*row)[id].Set(text, "", 1);
    }
    m_fillingStock = nullptr;
}

// Turns a raw number into the cell's text by the column's kind. Prices and ratios get two
// decimals, counts none, and plain values go to SetCellValue as numbers.
void CGridReportAnalysisBase::StoreNumber(RowValues& row, const CStockInfo* stock, int columnId, double value)
{
    // The unit is raised to at least 1 because it divides the previous close below.
    const int16_t priceUnit = std::max<int16_t>(1, GetStockPriceUnit(&stock->m_code));
    if (columnId == FindColumnIdByCaption("成交额"))
        value *= priceUnit;
    const int kind = GetValueKind(columnId);
    ResultCell& cell = row[columnId];
    if (kind == kValuePrice || kind == kValueRatio) {
        // The previous close in hundredths of a yuan, as the number texts are.
        const double previousClose = stock->m_nRefPrice * 100.0 / priceUnit;
        // Large values are shown with a unit, so the reference is divided by the same factor to
        // stay comparable with the scaled value. Ratios have no previous close to compare with and
        // pass 0.
        const ScaledValue scaled = ScaleIntoUnit(value);
        const auto reference = kind == kValuePrice ? static_cast<int32_t>(previousClose / scaled.factor) : 0;
        cell.Set(FormatKindText(scaled.value, reference, 100, 2), scaled.unit, 0);
    } else if (kind == kValueCount) {
        cell.Set(FormatKindText(value, 0, 1, 0), "", 0);
    } else {
        SetCellValue(row, columnId, value);
    }
}

// Wraps a single number in a one-value line and sends it through FillCalcResults, so that it is
// stored by the same path as a line from a calculation.
void CGridReportAnalysisBase::FillFormulaValue(const CStockInfo* stock, int columnId, double value)
{
    // One line per column is kept and reused for all stocks; its column id is attached once, when
    // it is made.
    auto& line = m_columnLines[columnId];
    if (!line) {
        line = std::make_unique<IndicatorLine>();
        line->flags = kValueOutputLine;
        SetLineColumn(line.get(), columnId);
    }
    line->ResizeSeries(1, line->count);
    if (!line->series) {
        // Without the host's arrays the value goes straight to the row.
        StoreNumber(*AddStockRow(stock), stock, columnId, value);
        return;
    }
    line->series[0].value = value;
    StockRecord record{};
    record.stock = stock->m_code;
    int rowCounter = 0;
    FillCalcResults(0, line.get(), &record, &rowCounter, 0, kCalcInRun);
}

// Stores the last value of a calculated line for the record's stock. Lines without a column or
// without values are ignored.
void CGridReportAnalysisBase::FillCalcResults(int, IndicatorLine* line, StockRecord* record, int* rowCounter, int,
                                              int)
{
    const int columnId = ColumnIdOfLine(line);
    if (!line || !record || columnId == 0 || !line->series || line->count < 1)
        return;
    // The codes are compared because a line may belong to another stock than the one being filled;
    // then the stock is looked up, and an unknown code is dropped.
    const CStockInfo* stock = m_fillingStock;
    if (!stock || std::memcmp(&stock->m_code, &record->stock, sizeof record->stock) != 0)
        stock = FindStockByCode(&record->stock, FALSE);
    if (!stock)
        return;
    // The line's value at the end date, the last it holds from the counter on.
    const int first = rowCounter ? std::max(*rowCounter, 0) : 0;
    // A counter at or past the end means the line has no value for this stock. With 5 values and a
    // counter of 3, index 4 is stored; with a counter of 5, nothing is.
    if (first >= line->count)
        return;
    const double value = line->series[line->count - 1].value;
    if (value != kResultInvalidValue)
        StoreNumber(*AddStockRow(stock), stock, columnId, value);
}

// Values go when which is -1, rows when clearRows is non-zero. Clearing the values frees every
// RowValues, so pointers from AddStockRow must not be kept across this call.
void CGridReportAnalysisBase::ClearResults(int clearRows, int which)
{
    if (which == -1) {
        m_results.clear();
        m_resultOrder.clear();
    }
    if (clearRows)
        SetRecords({});
}

CString CGridReportAnalysisBase::GetResultText(const RowValues* row, int columnId) const
{
    if (!row)
        return CString();
    const auto it = row->find(columnId);
    return it == row->end() ? CString() : it->second.Text();
}

// Writes the stored texts into the row. Values whose column is not shown are skipped, and cells
// the stock has no value for are not touched.
int CGridReportAnalysisBase::FillRowResults(const CStockInfo* stock, int row)
{
    const RowValues* values = FindResults(stock);
    if (!values)
        return 0;
    for (const auto& [id, cell] : *values)
        if (const int column = FindColumnIndex(id); column >= 0)
            SetCellText(row, column, cell.Text(), 0x10);
    return 0;
}

// ---- rows, pages and sorting ----

void CGridReportAnalysisBase::InitStandardTable()
{
    SetRecords({});
    ResetColumns();
}

// Replaces the results with a plain list of stocks. A null list leaves the grid empty; null
// entries and repeats in the list add no row, as AddStockRow filters them.
void CGridReportAnalysisBase::ShowStocks(const CPtrArray* stocks)
{
    ClearResults(1, -1);
    if (!stocks)
        return;
    for (void* stock : *stocks)
        AddStockRow(static_cast<const CStockInfo*>(stock));
    ShowResultRows();
    // Ordinary quote rows: their quotes are asked for as at a run's end.
    CQKGridTable::RequestData();
}

// Puts the stocks in the order they first arrived, which undoes an earlier sort. Setting the page
// range again is what writes the computed cells into the new rows.
void CGridReportAnalysisBase::ShowResultRows()
{
    SetRecords(m_resultOrder);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
}

void CGridReportAnalysisBase::SetPageRange(const PageRecord& page)
{
    CQKGridTable::SetPageRange(page);
    // The first data row gets the focus if no cell has it yet; an empty grid is left without one.
    const int fixed = GetFixedRowCount();
    if (!GetFocusCell().IsValid() && GetRowCount() > fixed)
        SetFocusCell(fixed, GetFixedColumnCount());
    // The computed texts must be in the cells before the columns are sized, or the widths would
    // not allow for them.
    FillVisibleRows();
    AutoSizeAllColumns();
    InvalidateGrid();
}

bool CGridReportAnalysisBase::IsComputedColumn(int columnId) const
{
    return std::any_of(m_resultColumns.begin(), m_resultColumns.end(),
                       [columnId](const auto& entry) { return entry.first == columnId; });
}

// Decides who orders the rows. Computed columns exist just in this grid, so they are sorted here,
// as is the case with no sort column; the remaining columns follow the base class.
bool CGridReportAnalysisBase::IsServerSorted()
{
    const int column = GetSortColumn();
    const ReportColumn* descriptor = column >= 0 ? GetColumnDescriptor(0, column) : nullptr;
    if (!descriptor || IsComputedColumn(descriptor->Id()) || descriptor->Id() == kColumnNumber ||
        descriptor->Id() == kColumnMine)
        return false;
    return CQKGridTable::IsServerSorted();
}

void CGridReportAnalysisBase::FillVisibleRows()
{
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row)
        if (const CStockInfo* stock = GetRowRecord(row))
            FillRowResults(stock, row);
}

// Returns 1 when the rows were ordered anew and 0 when there is nothing to rank or the column
// cannot be ranked.
int CGridReportAnalysisBase::SortByColumn(int columnId)
{
    if (m_results.empty())
        return 0;
    if (columnId == kColumnNumber || columnId == kColumnMine)
        return 0;
    // Sorting starts from the arrival order, not from the rows now shown, so the result does not
    // depend on earlier sorts. m_resultOrder itself stays unchanged.
    std::vector<const CStockInfo*> order = m_resultOrder;
    if (columnId == kColumnName || columnId == kColumnCode) {
        const bool byName = columnId == kColumnName;
        std::stable_sort(order.begin(), order.end(), [byName](const CStockInfo* a, const CStockInfo* b) {
            return byName ? a->GetName().Compare(b->GetName()) < 0 : a->GetCode().Compare(b->GetCode()) < 0;
        });
        // Reversing the whole list also reverses stocks with equal texts. The value branch below
        // sorts with its own falling comparison instead and keeps equal values in arrival order
        // both ways.
        if (!IsSortAscending())
            std::reverse(order.begin(), order.end());
    } else {
        const ReportColumn* column = GetColumnDescriptorByID(columnId);
        const ColumnProperty* property = GetColumnProperty(columnId);
        // The bit may stand in the catalogue's style or in the grid column's own; either is enough
        // to rank by magnitude.
        const bool absolute = (property && (property->ColumnStyle & kAbsoluteSortBit)) ||
                              (column && (column->Style() & kAbsoluteSortBit));
        // Only {stock, value} pairs are sorted; the rows are made once after.
        std::vector<std::pair<const CStockInfo*, double>> entries;
        entries.reserve(order.size());
        for (const CStockInfo* stock : order) {
            const double value = ResultSortValue(FindResults(stock), columnId);
            entries.emplace_back(stock, absolute ? std::fabs(value) : value);
        }
        if (IsSortAscending())
            std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        else
            std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].first;
    }
    m_lastLocalSortId = columnId;
    SetRecords(order);
    // SetRecords replaces the rows, so the page range is applied again to fill in their computed
    // cells.
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    return 1;
}

void CGridReportAnalysisBase::OnHeaderClick(GridCellID cell, int direction)
{
    const ReportColumn* column = IsValid(cell.row, cell.col) ? GetColumnDescriptor(0, cell.col) : nullptr;
    if (!column || column->Id() == kColumnNumber || column->Id() == kColumnMine)
        return;
    CWaitCursor wait;
    // The direction must be settled first, because SortByColumn reads it.
    TakeSortColumn(cell, direction);
    SortByColumn(column->Id());
}

// Direction -1 is a plain click: the same column flips its order, another column starts ascending.
// 0 asks for descending and any other value for ascending.
void CGridReportAnalysisBase::TakeSortColumn(GridCellID cell, int direction)
{
    if (direction == -1)
        m_sortAscending = cell.col == m_sortColumn ? !m_sortAscending : 1;
    else
        m_sortAscending = direction ? 1 : 0;
    // Stored after the comparison above, which needs the previous sort column.
    m_sortColumn = static_cast<int16_t>(cell.col);
    InvalidateGrid();
}

// The ranking at a run's end, highest first: by the column titled 涨幅(%) if there is one, else by
// the last column if it is a computed one. Without the titled column the return value is below 1.
int CGridReportAnalysisBase::ArrangeColumnsAndSort()
{
    m_sortAscending = 0;
    m_sortColumn = static_cast<int16_t>(GetColumnCount() - 1);
    const int id = FindColumnIdByCaption("涨幅(%)");
    if (id < 1) {
        // Without a change column the header marks the last column as the
        // ranking: when the run computed that column the rows follow it, so
        // the marker never claims an order the rows do not have.
        const ReportColumn* last = IsValid(0, m_sortColumn) ? GetColumnDescriptor(0, m_sortColumn) : nullptr;
        if (last && last->Id() >= kScanColumnId)
            SortByColumn(last->Id());
        return id;
    }
    // Moves the header's sort mark from the last column to the one that is ranked.
    if (const int index = FindColumnIndex(id); index >= 0)
        m_sortColumn = static_cast<int16_t>(index);
    return SortByColumn(id);
}

bool CGridReportAnalysisBase::RequestData()
{
    // The rows' quotes come from the server; the computed values are here.
    return CQKGridTable::RequestData();
}

void CGridReportAnalysisBase::SetRequestParam(const ReportRequestParam& request)
{
    CQKGridTable::SetRequestParam(request);
    // The page frame puts the report command in the first four bytes of
    // the request's code.
    int32_t command = 0;
    // This depends on the layout of ReportRequestParam: the code must stay 8 bytes from its start,
    // or m_command gets other bytes. memcpy reads them without assuming an int32_t object there.
    std::memcpy(&command, reinterpret_cast<const char*>(&request) + 8, sizeof command);
    m_command = command;
}

// ---- commands ----

void CGridReportAnalysisBase::RebuildGrid()
{
    // Empties rows and values and lays out the columns again. m_resultColumns is kept, so the
    // computed columns stay visible without values, and no run is started here.
    SetRecords({});
    ClearResults(1, -1);
    InitStandardTable();
}

// 1 allows the settings to be changed; -1 refuses, with a message, while a calculation is running.
int CGridReportAnalysisBase::OnSettingsCommand(UINT)
{
    if (!m_running)
        return 1;
    ShowFrameMessageBox(m_hWnd, "对不起，只有在停止当前运行的计算才可更改设置！", "报表分析提示",
                        MB_OK | MB_ICONWARNING);
    return -1;
}

// For the listed commands the result tells whether the formula request opened. Any other command
// opens nothing and returns its distance from 30074, so 30078 gives 4.
int CGridReportAnalysisBase::OpenFormulaTool(UINT command)
{
    switch (command) {
    case 30074: return OpenFormulaRequest(0x900, nullptr, &ScreeningWindow()) != nullptr;
    case 30075: return OpenFormulaRequest(0x910, nullptr, &ScreeningWindow()) != nullptr;
    case 30076: return OpenFormulaRequest(0x920, nullptr, &ScreeningWindow()) != nullptr;
    case 30077: return OpenFormulaRequest(0x930, nullptr, &ScreeningWindow()) != nullptr;
    case 30080: return OpenFormulaRequest(0x721, "请选择技术指标") != nullptr;
    case 30081: return OpenFormulaRequest(0x731, "请选择添加技术指标") != nullptr;
    default: return static_cast<int>(command) - 30074;
    }
}

void CGridReportAnalysisBase::OnMarketButton()
{
    if (!GetCalcHooks().rangePicker)
        return;
    // The picker hands the ranges ticked (code 1) only when it closes with OK.
    m_rangesPicked = false;
    // The picker answers by calling OnReportCommand with code 1, which stores the ranges and sets
    // m_rangesPicked. The flag is cleared beforehand so that an earlier pick is not taken for this
    // one.
    GetCalcHooks().rangePicker(this);
    if (!std::exchange(m_rangesPicked, false))
        return;
    // The ranges are already in m_ranges by now, so this call just updates the bar text.
    SetRanges(m_ranges, false);
    RebuildGrid();
}

// The settings dialog keeps a period as days before the end date; the
// report keeps the start date itself.
void CGridReportAnalysisBase::OnDateButton()
{
    const auto& settings = GetCalcHooks().periodSettings;
    if (!settings)
        return;
    // Splits YYYYMMDD into a calendar day, so that differences count real days across months and
    // leap years.
    const auto dayOf = [](int32_t date) {
        return std::chrono::sys_days{std::chrono::year{date / 10000} / (date / 100 % 100) / (date % 100)};
    };
    ReportPeriod period;
    period.options = static_cast<uint8_t>(m_request.flags & 0xFF);
    period.endDate = m_request.date;
    // From 20240201 to 20240301 this gives 29 days, and the subtraction below leads back to
    // 20240201. Without both dates the period keeps its default days.
    if (m_request.days >= 1 && m_request.date >= 1)
        period.days = static_cast<int32_t>((dayOf(m_request.date) - dayOf(m_request.days)).count());
    // The dialog works on copies of the period and the ranges, so leaving it without OK changes
    // nothing in the report.
    std::vector<StockRangeItem> ranges = m_ranges;
    if (settings(period, ranges) != IDOK)
        return;
    // The dialog's options are the low byte of the flags; the high byte is carried over unchanged.
    m_request.flags = static_cast<uint16_t>((m_request.flags & 0xFF00) | period.options);
    m_request.date = period.endDate;
    if (period.days != 0) {
        const std::chrono::year_month_day start{dayOf(period.endDate) - std::chrono::days{period.days}};
        m_request.days = static_cast<int32_t>(start.year()) * 10000 + static_cast<int32_t>(unsigned(start.month())) * 100 +
                         static_cast<int32_t>(unsigned(start.day()));
    } else {
        m_request.days = 0;
    }
    m_ranges = std::move(ranges);
    // The move has replaced the vector's elements, so the pointers in m_request have to be made
    // again before the rebuild uses them.
    RefreshRangeArray();
    ShowDateText();
    SetRanges(m_ranges, false);
    RebuildGrid();
}

// 10224 opens the request for adding an indicator, every other button passed here the one for
// choosing it.
void CGridReportAnalysisBase::OnIndicatorButton(UINT button) { OpenFormulaTool(button == 10224 ? 30081 : 30080); }

void CGridReportAnalysisBase::OnSelectButton(UINT) { OpenFormulaTool(30074); }

LRESULT CGridReportAnalysisBase::OnBarCommand(WPARAM button, LPARAM)
{
    switch (button) {
    case 10095: OnCategoryButton(10095); break;
    case 10220: OnMarketButton(); break;
    case 10222: OnDateButton(); break;
    case 10224:
    case 10228: OnIndicatorButton(static_cast<UINT>(button)); break;
    case 10229: OnBenchmarkButton(10229); break;
    case 10237: OnSelectButton(10237); break;
    // Buttons not listed are taken as formula tool commands themselves, so 30075 goes straight to
    // OpenFormulaTool.
    default: OpenFormulaTool(static_cast<UINT>(button)); break;
    }
    return 0;
}

LRESULT CGridReportAnalysisBase::OnReportCommand(WPARAM code, LPARAM data)
{
    // The grid's own address as the code marks a message whose data is a ReportRequestParam. It
    // names a new market or block, after which the grid is rebuilt.
    if (code == reinterpret_cast<WPARAM>(this)) {
        const auto* request = reinterpret_cast<const ReportRequestParam*>(data);
        if (!request)
            return 1;
        switch (request->flags & 0xF00) {
        case 0x100: {
            m_ranges.clear();
            const int type = request->stock.m_wMarket;
            // Bit 0x40 asks for both markets with the same item: low bits of 2 give 0x1102 and
            // 0x1202. Without it the type is one market and item as it stands.
            if (type & 0x40) {
                for (const int market : {0x1100, 0x1200})
                    m_ranges.push_back({GetMarketItemName(static_cast<WORD>(market), type & 0xF), market + (type & 0xF)});
            } else {
                m_ranges.push_back({GetMarketItemName(static_cast<WORD>(type & ~0xF), type & 0xF), type});
            }
            break;
        }
        case 0x200:
        case 0x300: {
            const CString name = request->GetBlockName();
            // A block request without a name is refused before m_ranges is touched, so the present
            // ranges survive.
            if (name.IsEmpty())
                return 0;
            // A block is known by its name; -1 stands in place of a market code.
            m_ranges.assign(1, StockRangeItem{name, -1});
            break;
        }
        // Other request kinds keep the present ranges, but the grid is still rebuilt below.
        default: break;
        }
        RefreshRangeArray();
        SetRanges(m_ranges, false);
        RebuildGrid();
        return 1;
    }
    switch (code) {
    case 1: {
        const auto* picked = reinterpret_cast<const CPtrArray*>(data);
        if (!picked)
            return 0;
        // Names and codes are copied, so the sender's list and items are not needed after this
        // call.
        m_ranges.clear();
        for (void* entry : *picked)
            if (const auto* item = static_cast<const StockRangeItem*>(entry))
                m_ranges.push_back({item->name, item->code});
        RefreshRangeArray();
        m_rangesPicked = true;
        return 1;
    }
    case 2: {
        const auto* name = reinterpret_cast<const CString*>(data);
        std::vector<const CStockInfo*> records;
        // Without a name or any rows no block is saved, yet the command still counts as handled
        // and returns 1.
        if (name && CollectRecords(&records) > 0) {
            CPtrArray list;
            for (const CStockInfo* stock : records)
                list.Add(const_cast<CStockInfo*>(stock));
            GetPublicData()->SaveBlockFile(*name, 1, &list);
        }
        return 1;
    }
    // The caller gets the address of this grid's own array. It must not free it, and its entries
    // change with the next RefreshRangeArray.
    case 3: return reinterpret_cast<LRESULT>(&m_rangeArray);
    case 4: {
        const auto* progress = reinterpret_cast<const ScreeningProgress*>(data);
        if (!progress)
            return 1;
        CalcProgress& window = GetScreeningProgress();
        if (window.live) {
            const CStockInfo* stock = progress->hit ? progress->hit->stock : nullptr;
            if (stock)
                window.text.Format("进行中: %i / %i %s", progress->index, progress->total, stock->GetName().GetString());
            else
                window.text.Format("进行中: %i / %i", progress->index, progress->total);
            // The run's calculators may have moved the bar on already.
            window.position = std::max(
                window.position, progress->total > 0 ? static_cast<double>(progress->index) / progress->total : 0.0);
            ShowCalcProgress(window);
        }
        // The grid is hidden while the run's values arrive and shown once
        // at its end.
        if (!std::exchange(m_calcNoticed, true))
            OnCalcNotify(-1, nullptr, nullptr, nullptr, kCalcInRun | kCalcStartNotice);
        // The start notice above goes out once per run, before the first hit is stored;
        // m_calcNoticed is set back at the end of the run.
        if (progress->hit)
            AddResultItem(progress->hit);
        return 1;
    }
    // Ends a run, and the order counts: the progress window closes, the rows are made from the
    // collected values, then ranked, and after that the end notice goes out and EndCalculation is
    // called.
    case 5: {
        CalcProgress& window = GetScreeningProgress();
        if (window.live) {
            CloseCalcProgress(window);
            window = CalcProgress{};
        }
        ShowResultRows();
        ShowExtraText();
        ArrangeColumnsAndSort();
        // Cleared so that the first progress step of the next run sends its start notice again.
        m_calcNoticed = false;
        OnCalcNotify(-1, nullptr, nullptr, nullptr, kCalcInRun | kCalcEndNotice);
        EndCalculation();
        return 1;
    }
    case 12: RebuildGrid(); return 1;
    // The page frame's settings commands for this report.
    case 30129:
    case 30130:
    case 30131:
    case 30145:
    case 30146: return OnSettingsCommand(static_cast<UINT>(code));
    // A null notice is allowed: the columns then come from m_columnDefs and the value kinds are
    // left as they are.
    case 30: ApplyResultColumns(reinterpret_cast<const ColumnNotice*>(data)); return 1;
    default: return 0;
    }
}

// ---- window ----

int CGridReportAnalysisBase::OnCreate(LPCREATESTRUCT cs)
{
    if (CQKGridTable::OnCreate(cs) == -1)
        return -1;
    // Done here rather than in the constructor because BuildColumnDefs is virtual: during
    // construction of the base a derived report's own columns would not be reached.
    BuildColumnDefs();
    ResetColumns();
    return 0;
}

// The message map names this method, which passes on to the virtual OnReportCommand, so a derived
// report handles the message without a map entry of its own.
LRESULT CGridReportAnalysisBase::OnCompileData(WPARAM code, LPARAM data) { return OnReportCommand(code, data); }

LRESULT CGridReportAnalysisBase::OnBarMessage(WPARAM button, LPARAM data) { return OnBarCommand(button, data); }

BOOL CGridReportAnalysisBase::DestroyWindow()
{
    // During a calculation the active frame is asked to cancel with code 72. If there is no frame
    // or it answers 0, the window stays and FALSE is returned, so callers cannot count on it being
    // gone.
    if (m_running) {
        CWnd* frame = ActiveFrame();
        const LRESULT cancelled =
            frame && ::IsWindow(frame->m_hWnd) ? frame->SendMessage(RWM_COMPILE_DATA, 72, 0) : 0;
        if (!cancelled)
            return FALSE;
    }
    return CQKGridTable::DestroyWindow();
}
