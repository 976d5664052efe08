/*
 * Shows the lines of a bound formula as extra grid columns and writes the computed values into the
 * rows. SetResultLines gives flagged lines their column ids and has to run before results arrive,
 * because FillCalcResults finds a line's column through that map. OnCalcNotify passes computed
 * lines on and hides or shows the window around the work. OnRunProgress answers a run's start with
 * the address of a continue flag and moves the progress bar; StopRun clears that flag, which the
 * run reads on its own thread.
 */
#include "reports/calc/BatchCalcTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/Value.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/columns/ReportColumn.h"
#include "platform/gdi/DC.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/CalcHost.h"
#include "reports/calc/BatchCalc.h"

namespace {

// A caption counts towards the column width with at most this many characters.
constexpr int kWidestCaption = 12;
// The catalogue's user-defined columns, the ones lines may take.
constexpr int kLastResultColumnId = 11523;

// An invalid value gives an empty text, so its cell stays blank; 1.5 gives "1.500".
CString ValueText(double value)
{
    if (value == kInvalidValue)
        return CString();
    CString text;
    text.Format("%.3f", value);
    return text;
}

// Takes the code first and the text field second, the same order in which the calculator looks for
// the record's stock.
CString RecordCode(const StockRecord& record)
{
    if (record.stock.m_szCode[0] != '\0')
        return record.stock.GetCode().Trim();
    return CString(record.text, static_cast<int>(strnlen(record.text, sizeof record.text))).Trim();
}

}  // namespace

BEGIN_MESSAGE_MAP(CBatchCalcTable, CQKGridTable)
    ON_REGISTERED_MESSAGE(RWM_PYM_DOWNLOADDATA_MSG, OnRunProgress)
END_MESSAGE_MAP()

CBatchCalcTable::CBatchCalcTable() = default;

CBatchCalcTable::~CBatchCalcTable() { StopRun(); }

// Runs on the window's own thread even when a worker sends the record, so the run counters need no
// lock; only the scan's copy of the flag does.
LRESULT CBatchCalcTable::OnRunProgress(WPARAM code, LPARAM record)
{
    const auto* progress = reinterpret_cast<const BatchRunProgress*>(record);
    if (code != kBatchRunProgressCode || !progress)
        return 0;
    switch (progress->kind) {
    case BatchRunProgress::kStart: {
        // The calculators of one run share one flag: the first start makes
        // it. A scan's run is new when the scan does not hold the flag yet.
        BatchCalcContext& scan = ProgramCalcContext();
        // Locked only when this table is the scan's target; otherwise the scan's flag is neither
        // read nor written.
        std::unique_lock<std::mutex> guard(scan.runContinueLock, std::defer_lock);
        const bool scanTable = scan.target == m_hWnd;
        if (scanTable)
            guard.lock();
        // Two calculators of one run: the first finds m_runStarts at 0 and makes the flag, the
        // second gets the same flag and the count becomes 2. For the scan's table a flag the scan
        // does not hold means a new run, even if starts are still counted.
        const bool fresh = m_runStarts == 0 || !m_runContinue || (scanTable && scan.runContinue != m_runContinue);
        if (fresh) {
            m_runContinue = std::make_shared<int>(1);
            m_runStarts = 0;
            m_runDone = 0;
            m_runTotal = -1;
            m_runShown = -1;
            if (scanTable)
                scan.runContinue = m_runContinue;
        }
        ++m_runStarts;
        // The address travels as the message's result, and CBatchCalc::Run turns it back into an
        // int pointer.
        return reinterpret_cast<LRESULT>(m_runContinue.get());
    }
    case BatchRunProgress::kProgress: {
        m_runTotal = progress->total;
        // Counts records instead of reading their position, so those of several calculators add
        // up.
        ++m_runDone;
        CalcProgress& window = GetScreeningProgress();
        if (!window.live || m_runTotal <= 0)
            return 0;
        // The bar moves with the stocks computed, which lead the rows the
        // report shows; redrawn when it moves by half a percent.
        const double done = std::min(1.0, static_cast<double>(m_runDone) / m_runTotal);
        // The bar has 200 steps: with 400 stocks, one done gives step 0 and three done give step
        // 1. The test below also keeps the bar from moving back when it already stands further on.
        const int step = static_cast<int>(done * 200);
        if (step > m_runShown && done > window.position) {
            m_runShown = step;
            window.position = done;
            ShowCalcProgress(window);
        }
        return 0;
    }
    case BatchRunProgress::kEnd:
        // Never goes below zero; once it is back at zero the next start makes a new flag.
        if (m_runStarts > 0)
            --m_runStarts;
        return 0;
    default: return 0;
    }
}

// Only asks for the stop and does not wait: the run notices the cleared flag at its next check.
// Before the first start there is no flag and nothing happens.
void CBatchCalcTable::StopRun()
{
    if (m_runContinue)
        std::atomic_ref<int>(*m_runContinue).store(0, std::memory_order_relaxed);
}

// 0 for a line without a column, as an unflagged one is.
int CBatchCalcTable::ColumnIdOfLine(const IndicatorLine* line) const
{
    auto it = m_lineColumns.find(line);
    return it == m_lineColumns.end() ? 0 : it->second;
}

void CBatchCalcTable::SetResultLines(std::vector<std::unique_ptr<IndicatorLine>>* lines)
{
    // The table's own columns stay; those of a previous binding go with it.
    std::vector<int> ids;
    for (int column = 0; column < GetColumnCount(); ++column)
        if (ReportColumn* descriptor = GetColumnDescriptor(0, column))
            if (descriptor->Id() < kFirstColumnId || descriptor->Id() > kLastResultColumnId)
                ids.push_back(descriptor->Id());
    m_lineColumns.clear();
    m_columnColours.clear();
    // The calculator passes null before each binding, so the old result columns and rows are gone
    // before new ones come.
    if (!lines) {
        SetColumnIDs(ids, GetFixedColumnCount());
        DeleteNonFixedRows();
        SetRecords({});
        return;
    }
    int k = 0;
    for (const auto& line : *lines) {
        const int id = kFirstColumnId + k++;
        if (!(line->flags & kValueOutputLine) || id > kLastResultColumnId)
            continue;
        m_lineColumns[line.get()] = id;
        m_columnColours[id] = static_cast<COLORREF>(line->colour);
        ids.push_back(id);
        if (ColumnGroup* group = GetColumnGroupOfId(id))
            if (ColumnProperty* property = group->Find(static_cast<uint16_t>(id))) {
                property->Caption = line->name;
                // One character is added as margin, and 127 is the most the signed 8-bit field can
                // hold.
                property->WidthChars = static_cast<int8_t>(std::min(line->name.GetLength() + 1, 127));
            }
    }
    SetColumnIDs(ids, GetFixedColumnCount());
}

bool CBatchCalcTable::DrawCellText(CDC* dc, int row, int column, const CRect& rect, const CString& text,
                                   ReportColumn* descriptor)
{
    // Header rows, printed pages and selected cells do not take the line's colour.
    if (descriptor && row >= GetFixedRowCount() && !dc->IsPrinting()) {
        const auto colour = m_columnColours.find(descriptor->Id());
        const GridCell* cell = GetCell(row, column);
        if (colour != m_columnColours.end() && !(cell && (cell->state & GCS_SELECTED)))
            dc->SetTextColor(colour->second);
    }
    return CQKGridTable::DrawCellText(dc, row, column, rect, text, descriptor);
}

void CBatchCalcTable::OnCalcNotify(int index, IndicatorLine* line, StockRecord* record, int* rowCounter, int flags)
{
    if (line) {
        FillCalcResults(index, line, record, rowCounter, 0, flags);
        return;
    }
    if (!m_hWnd)
        return;
    // Hidden while the lines are written, shown once at the end.
    if ((flags & (kCalcSingle | kCalcStartNotice)) && (GetStyle() & WS_VISIBLE)) {
        ShowWindow(SW_HIDE);
        m_hiddenForCalc = true;
    }
    if (flags & (kCalcSingle | kCalcEndNotice)) {
        UpdateScrollBars();
        // Shows the window only if this method hid it, so a table that was hidden before the
        // calculation stays hidden.
        if (m_hiddenForCalc)
            ShowWindow(SW_SHOW);
        m_hiddenForCalc = false;
        Invalidate();
    }
}

// Writes one line's values down its column, along with the stock's code and name where those
// columns exist. Lines that have no column or no series are passed over.
void CBatchCalcTable::FillCalcResults(int, IndicatorLine* line, StockRecord* record, int* rowCounter, int,
                                      int flags)
{
    const int column = FindColumnIndex(ColumnIdOfLine(line));
    if (!line || column < 0 || !line->series)
        return;
    // The row counter gives the first value to show: with 10 values and a counter of 4, six
    // remain, beginning at index 4.
    const int first = rowCounter ? std::max(*rowCounter, 0) : 0;
    const int values = std::max(line->count - first, 0);
    const int fixed = GetFixedRowCount();
    // Rows are made only while the grid has none; later lines fill the rows that exist, and the
    // loop's second bound drops values beyond them.
    if (GetRowCount() <= fixed && (flags & (kCalcSingle | kCalcInRun)))
        SetRowCount(fixed + values);
    const int rows = GetRowCount() - fixed;
    const int codeColumn = FindColumnIndex(kCodeColumnId);
    const int nameColumn = FindColumnIndex(kNameColumnId);
    const CString code = record ? RecordCode(*record) : CString();
    // Looked up by stock code only, so a record that carries just a text leaves the name empty.
    CString name;
    if (record && record->stock.m_szCode[0] != '\0')
        if (const CStockInfo* stock = FindStockByCode(&record->stock, 0))
            name = CString(stock->m_szName, static_cast<int>(strnlen(stock->m_szName, sizeof stock->m_szName)));
    int longest = 0;
    for (int i = 0; i < values && i < rows; ++i) {
        // A single stock's lines read upwards from its latest value.
        const int row = (flags & kCalcSingle) ? fixed + rows - 1 - i : fixed + i;
        // With 5 values, 5 rows and 1 fixed row, a single stock's value 4 goes to row 5 and its
        // value 0 to row 1.
        const int at = (flags & kCalcSingle) ? line->count - 1 - i : first + i;
        const CString text = ValueText(line->series[at].value);
        SetItemText(row, column, text);
        longest = std::max(longest, text.GetLength());
        if (codeColumn >= 0)
            SetItemText(row, codeColumn, code);
        if (nameColumn >= 0)
            SetItemText(row, nameColumn, name);
    }
    // The column keeps its width in characters, grown to its longest text.
    int chars = std::min(line->name.GetLength(), kWidestCaption);
    // Starting from the width already held means the column does not shrink: a caption of 3, a
    // held width of 4 and a longest text of 6 give 7 characters.
    if (ColumnGroup* group = GetColumnGroupOfId(ColumnIdOfLine(line)))
        if (ColumnProperty* property = group->Find(static_cast<uint16_t>(ColumnIdOfLine(line))))
            chars = std::max<int>(chars, property->WidthChars);
    if (ReportColumn* descriptor = GetColumnDescriptorByID(ColumnIdOfLine(line))) {
        descriptor->SetColumnPropertyValue(std::max(chars, longest + 1));
        if (m_hWnd)
            ApplyColumnWidthAt(column);
    }
}
