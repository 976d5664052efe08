/*
 * Computes the output lines of one bound indicator formula, for a single stock or for a list of
 * stocks or codes in turn. BindFormula compiles a private copy of the table's formula and shapes
 * m_lines to its outputs, index for index; CalculateStock then loads a stock's bars into m_source
 * and evaluates output i into line i. The run functions call it for each entry they accept and
 * look at the continue flag between entries. Results leave through SetResultLines and
 * OnCalcNotify, which a table overrides. Binding comes first: without a compiled formula a
 * calculation sends notices but computes nothing.
 */
#include "reports/calc/BatchCalcMixin.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "comm/local/QKDisk.h"
#include "core/KLineRecord.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/OutputStyles.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "reports/calc/ConditionEvaluation.h"

namespace {

constexpr uint32_t kSourceFlags = 0x120000;
constexpr DWORD kStopPoll = 20;

bool IsFormulaType(uint8_t type) { return type == 1 || type == 2 || type == 4 || type == 8; }

// Looks up an upper-case copy of the name, so the caller's spelling does not matter. Null when
// there is no formula table, no entry, or an entry that is not an expression value; BindFormula
// only copies from the result.
CExpression* TableFormula(const CString& name, uint8_t type)
{
    CString upper = name;
    upper.MakeUpper();
    CValue* entry = nullptr;
    CExpValue* value = nullptr;
    if (!GetFormulaTable() || !LookupFormula(GetFormulaTable(), upper, type, entry) ||
        !(value = CExpValue::FromValue(entry)))
        return nullptr;
    return value->GetFormula();
}

int CountFlaggedOutputs(CSymbolMap* locals)
{
    int flagged = 0;
    for (int32_t i = 0; locals && i < locals->GetOrderSize(); ++i)
        if (CValue* output = locals->GetOrderAt(i); output && (output->GetFlags() & kValueOutputLine))
            ++flagged;
    return flagged;
}

// The output's drawing parameters on its line, as the charts draw the same
// output: its colour, else the next of the default line colours; its pen
// (above 5 solid), its width (above 10 none) and its style bits. A value
// not given (-1) leaves the line's default.
void ApplyDrawingParameters(IndicatorLine& line, const std::vector<double>& styles, int& colourIndex)
{
    // A style list may be shorter than four entries; a missing entry reads as -1, the same as one
    // not given.
    auto style = [&styles](size_t k) { return k < styles.size() ? styles[k] : -1.0; };
    // The default colour index moves on only for an output without a colour of its own: of three
    // outputs where just the second has one, the first takes default 0 and the third default 1.
    if (const double colour = style(1); colour != -1.0) {
        line.colour = static_cast<uint32_t>(static_cast<int64_t>(colour));
    } else if (const CColorItem* item = GetPublicData()->GetIndicatorLineColor(colourIndex++)) {
        line.colour = item->m_crColor;
    }
    // Goes through 64 bits because a double outside the int32_t range must not be converted
    // directly; 4294967295 arrives as -1 with all its bits kept.
    if (const double bits = style(0); bits != -1.0)
        line.words[1] = static_cast<int32_t>(static_cast<int64_t>(bits));
    if (const double pen = style(2); pen != -1.0)
        line.shortValue = static_cast<int16_t>(pen > 5 ? 0 : pen);
    if (const double width = style(3); width != -1.0)
        line.words[0] = width > 10 ? 0 : static_cast<int32_t>(width);
}

}  // namespace

CBatchCalc::CBatchCalc() : m_source(std::make_unique<CQKDataSource>(nullptr, kSourceFlags)) {}

CBatchCalc::~CBatchCalc() = default;

// Null for an index outside the lines, negative ones included. The line stays owned by m_lines, so
// the pointer ends with DeleteLines or a TrimLines that cuts it off.
IndicatorLine* CBatchCalc::LineAt(int i) const
{
    return i >= 0 && i < static_cast<int>(m_lines.size()) ? m_lines[static_cast<size_t>(i)].get() : nullptr;
}

void CBatchCalc::DeleteLines() { m_lines.clear(); }

// Only shortens the list; the lines that stay keep their addresses, so BindFormula can reuse them.
void CBatchCalc::TrimLines(size_t n)
{
    if (m_lines.size() > n)
        m_lines.resize(n);
}

CString CBatchCalc::FormatParameters(const CExpression* formula)
{
    CSymbolMap* parameters = formula ? formula->GetSymbols() : nullptr;
    if (!parameters || parameters->GetOrderSize() == 0)
        return CString();
    CString text;
    for (int32_t i = 0; i < parameters->GetOrderSize(); ++i) {
        CValue* parameter = parameters->GetOrderAt(i);
        if (!parameter)
            continue;
        CString number;
        number.Format("%.3f", parameter->GetValue(nullptr));
        // Tests the text and not the index, so a null parameter skipped at the front leaves no
        // leading comma. Values 12, 26 and 9 give "(12,26,9)".
        if (!text.IsEmpty())
            text += ",";
        text += TrimNumberText(number);
    }
    return "(" + text + ")";
}

// A formula that is missing or does not compile still returns true: the name is kept with
// kBindingNotFound set, and CalculateStock tries the binding again. A bad name or type returns
// false and leaves the previous binding in place.
bool CBatchCalc::BindFormula(const CString& name, uint8_t type)
{
    // The table lets go of its lines first, because the steps below reuse or delete the line
    // objects it may know by address.
    SetResultLines(nullptr);
    if (name.IsEmpty() || !IsFormulaType(type))
        return false;
    m_binding.flags = 0;
    CExpression* table = TableFormula(name, type);
    if (table) {
        m_binding.type = type;
        if (!table->GetDescription().IsEmpty()) {
            m_binding.description = table->GetDescription();
            m_binding.flags |= kBindingDescribed;
        }
        // A report run binds on every core at once.
        std::lock_guard<std::mutex> guard(FormulaCompileLock());
        auto copy = std::make_unique<CExpression>(GetFormulaTable(), GetSharedTable(), GetBuiltinTable());
        copy->CopyFrom(table);
        // Compile answers 0 on success. A copy that fails or has no locals is dropped, so
        // m_formula is either null or ready to calculate.
        m_formula = copy->Compile() == 0 && copy->GetLocals() ? std::move(copy) : nullptr;
    } else {
        m_formula.reset();
    }
    CSymbolMap* locals = m_formula ? m_formula->GetLocals() : nullptr;
    if (!locals) {
        // Bound again at the next calculation, when it may exist.
        m_binding.flags |= kBindingNotFound;
        m_binding.name = name;
        SetResultLines(&m_lines);
        return true;
    }
    if (CountFlaggedOutputs(locals) == 0) {
        DeleteLines();
        m_binding.name = name;
        return false;
    }
    const auto outputs = static_cast<size_t>(locals->GetOrderSize());
    // Lines left from the last binding are reused up to the new output count; the loop below makes
    // those still lacking.
    TrimLines(outputs);
    int colourIndex = 0;
    for (size_t i = 0; i < outputs; ++i) {
        if (i == 0)
            m_binding.parameterText = FormatParameters(m_formula.get());
        if (i >= m_lines.size())
            m_lines.push_back(std::make_unique<IndicatorLine>());
        IndicatorLine& line = *m_lines[i];
        // A reused line still carries the previous formula's name, colour and style, so these are
        // reset before the new output's settings go in.
        line.ResizeSeries(0, line.count);
        line.flags = 0;
        line.name.Empty();
        line.colour = 0xFFFFFF;
        line.shortValue = -1;
        line.words[0] = line.words[1] = 0;
        line.source = m_source.get();
        CValue* output = locals->GetOrderAt(static_cast<int32_t>(i));
        // An unflagged output keeps its line, with flags 0, so that line i and output i still
        // belong together in CalculateStock.
        if (!output || !(output->GetFlags() & kValueOutputLine))
            continue;
        line.flags |= kValueOutputLine;
        const CString key = locals->FindKeyOf(output);
        if (!(output->GetFlags() & kValueUnnamedLine))
            line.name = key;
        // A reference line is a level of the chart, not drawn in a colour.
        if (key.CompareNoCase("REFLINE") != 0)
            ApplyDrawingParameters(line, OutputStyles(output, false), colourIndex);
    }
    m_binding.name = name;
    SetResultLines(&m_lines);
    return true;
}

// The stock code wins over the text field, which is read only when the code is empty. False tells
// CalculateStock to go on with zero bars.
bool CBatchCalc::LoadRecordStock(const StockRecord& record)
{
    const CStockInfo* stock = nullptr;
    if (record.stock.m_szCode[0] != '\0')
        stock = FindStockByCode(&record.stock, 0);
    else if (record.text[0] != '\0')
        stock = FindStock(CString(record.text, static_cast<int>(strnlen(record.text, sizeof record.text))).Trim(), 0, 1,
                          FALSE);
    // A code list may name stocks the tables do not hold: nothing to compute.
    if (!stock)
        return false;
    if (!m_disk)
        m_disk = std::make_unique<CQKDisk>();
    KLineBuffer* bars = m_disk->LoadStockDayData(stock);
    if (!bars || bars->m_nCount < 1)
        return false;
    OneStockRequest request{};
    request.stock = stock->m_code;
    m_source->SetStock(&request, 6);
    m_source->LoadFinanceBlock(&stock->m_code);
    // A price unit of zero or less is replaced by 1 before the bars are loaded.
    const int16_t unit = GetStockPriceUnit(&stock->m_code);
    m_source->LoadBars(bars->m_pRecords, bars->m_nCount, 1, 1, 0, unit > 0 ? unit : 1, GetPriceDecimals(&stock->m_code),
                       kFieldAll, 0);
    return true;
}

// The stock argument counts only together with kCalcSingle, where it is written into the record. A
// run passes null and has already put the stock or code into the record.
void CBatchCalc::CalculateStock(const CStockInfo* stock, StockRecord* record, int flags)
{
    StockRecord single{};
    if (stock && (flags & kCalcSingle)) {
        if (!record)
            record = &single;
        record->stock = stock->m_code;
    }
    if (flags & (kCalcSingle | kCalcStartNotice)) {
        OnCalcNotify(-1, nullptr, nullptr, nullptr, flags);
        // A formula not found earlier is looked up again here, at a single calculation or a start
        // notice, and not for every stock of a run.
        if (m_binding.flags & kBindingNotFound)
            BindFormula(m_binding.name, m_binding.type ? m_binding.type : 1);
    }
    // Read only after the possible binding above, which may have replaced m_formula and with it
    // the locals.
    CSymbolMap* locals = m_formula ? m_formula->GetLocals() : nullptr;
    if (locals && record) {
        if (CountFlaggedOutputs(locals) == 0) {
            DeleteLines();
            return;
        }
        const bool loaded = LoadRecordStock(*record);
        ThreadSourceScope scope(m_source.get());
        int rowCounter = 0;
        int k = 0;
        // When nothing could be loaded n is 0: the lines are emptied and the flagged ones are
        // still announced, with no values.
        const int32_t n = loaded ? m_source->GetBarCount() : 0;
        // The smaller count guards the indexing of m_lines, which can hold fewer lines than the
        // formula has outputs.
        const int32_t outputs = std::min<int32_t>(locals->GetOrderSize(), static_cast<int32_t>(m_lines.size()));
        for (int32_t i = 0; i < outputs && Continuing(); ++i) {
            IndicatorLine& line = *m_lines[static_cast<size_t>(i)];
            CValue* output = locals->GetOrderAt(i);
            line.ResizeSeries(n, line.count);
            line.stock = record;
            if (output && n > 0)
                output->CalculateLine(&line, 0, n, nullptr, nullptr);
            // k counts announced lines, not outputs: with output 0 unflagged, outputs 1 and 2 are
            // announced as 0 and 1.
            if (line.flags & kValueOutputLine)
                OnCalcNotify(k++, &line, record, &rowCounter, flags);
        }
        // The engine's lines borrowed these: none may keep pointing into them.
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i)
            if (auto* value = CExpValue::FromValue(locals->GetOrderAt(i)))
                value->GetRange() = LineRange{};
    }
    if (flags & (kCalcSingle | kCalcEndNotice))
        OnCalcNotify(-1, nullptr, nullptr, nullptr, flags);
}

// SendMessage returns only when the owner has handled the record, so the address of the caller's
// local is good for the whole call. An owner that is gone answers 0, which Run takes as no flag.
LRESULT CBatchCalc::SendProgress(const BatchRunProgress& progress)
{
    if (!m_owner || !::IsWindow(m_owner->m_hWnd))
        return 0;
    return m_owner->SendMessage(RWM_PYM_DOWNLOADDATA_MSG, kBatchRunProgressCode, reinterpret_cast<LPARAM>(&progress));
}

// Calculates each entry that fill accepts; a refused one gets neither calculation nor progress.
// Totals are scaled by totalFactor: 10 codes with 3 lines make a total of 30, and the entry at
// index 4 reports position 12.
template <typename List, typename Fill>
void CBatchCalc::Run(const List& list, const StockRecord* pattern, int totalFactor, bool endAtZero, Fill fill)
{
    if (list.empty())
        return;
    StockRecord record{};
    if (pattern)
        record = *pattern;
    BatchRunProgress progress;
    // The owner answers the start with the flag it clears to stop the run.
    auto* flag = reinterpret_cast<int*>(SendProgress(progress));
    // With no answer from an owner the run reads its own flag instead, so Continuing always has
    // something to test.
    m_continue = flag ? flag : &m_ownContinue;
    std::atomic_ref<int>(*m_continue).store(1, std::memory_order_relaxed);
    progress.kind = BatchRunProgress::kProgress;
    progress.total = totalFactor * static_cast<int32_t>(list.size());
    int last = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // An event that is not signalled costs the full 20 ms for each entry, about 20 seconds
        // over 1000 entries.
        if (!Continuing() || (m_hEvent && ::WaitForSingleObject(m_hEvent, kStopPoll) == WAIT_OBJECT_0))
            break;
        if (!fill(record, list[i], progress))
            continue;
        const int flags = i == 0 ? kCalcInRun | kCalcStartNotice
                                 : (i + 1 == list.size() ? kCalcInRun | kCalcEndNotice : kCalcInRun);
        CalculateStock(nullptr, &record, flags);
        last = static_cast<int>(i);
        progress.position = totalFactor * last;
        SendProgress(progress);
    }
    // The end record goes out after a stop too, since the owner counts starts against ends.
    progress.kind = BatchRunProgress::kEnd;
    progress.position = endAtZero ? 0 : last;
    SendProgress(progress);
    // The flag belongs to the owner and may go after the run; with a null pointer Continuing
    // answers true.
    m_continue = nullptr;
    m_source->ClearSeriesCache();
}

void CBatchCalc::RunOverStocks(const std::vector<const CStockInfo*>& stocks, const StockRecord* pattern)
{
    Run(stocks, pattern, 1, false, [](StockRecord& record, const CStockInfo* stock, BatchRunProgress&) {
        if (!stock)
            return false;
        record.stock = stock->m_code;
        return true;
    });
}

void CBatchCalc::RunOverCodes(const std::vector<CString>& codes, const StockRecord* pattern)
{
    // At least 1, so a run without lines still reports a total above zero.
    const int lines = m_lines.empty() ? 1 : static_cast<int>(m_lines.size());
    Run(codes, pattern, lines, true, [](StockRecord& record, const CString& code, BatchRunProgress& progress) {
        if (code.IsEmpty())
            return false;
        // The code is blanked because LoadRecordStock prefers it; one left from the pattern would
        // be computed in place of the text.
        record.stock = StockCode{};
        std::memset(record.text, 0, sizeof record.text);
        // Copies at most one byte less than the field, so the zeros set above always end the text.
        std::memcpy(record.text, code.GetString(), std::min<size_t>(code.GetLength(), sizeof record.text - 1));
        progress.text = code;
        return true;
    });
}
