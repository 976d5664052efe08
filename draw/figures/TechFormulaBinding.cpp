// Indicator objects bound to a formula of the formula table: the lines and
// styles from the compiled formula, and the formula evaluated over the
// figure's bars into the lines.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "draw/figures/StdChartDrawer.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "formula/builtins/FormulaTail.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/OutputStyles.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"

namespace {

constexpr UINT kCopyDataCommand = 28719;

bool IsFormulaType(int type) { return type == 1 || type == 2 || type == 4 || type == 8; }

CExpression* LookupIn(CSymbolMap* table, const char* name, uint8_t type)
{
    CString upper = name;
    upper.MakeUpper();
    CValue* entry = nullptr;
    if (!LookupFormula(table, upper, type, entry) || !entry)
        return nullptr;
    return entry->GetFormula();
}

// Makes the object's own source the formula's, its lines' and the default
// one while the formula runs, so every built-in of the formula reads the
// figure's bars: the built-ins of the formula library keep a default source
// of their own, so each line's formula must name the source itself. All are
// given back however the evaluation ends.
class ScopedFormulaSource {
public:
    ScopedFormulaSource(CExpression* formula, CQKDataSource* source)
        : m_source(source), m_previous(GetDefaultDataSource())
    {
        SetDefaultDataSource(source);
        Point(formula);
        if (CSymbolMap* locals = formula->GetLocals())
            for (int32_t i = 0; i < locals->GetOrderSize(); ++i)
                if (CExpValue* line = CExpValue::FromValue(locals->GetOrderAt(i)))
                    Point(line->GetFormula());
    }
    ~ScopedFormulaSource()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->first->SetSourceSlot(it->second);
        SetDefaultDataSource(m_previous);
    }
    ScopedFormulaSource(const ScopedFormulaSource&) = delete;
    ScopedFormulaSource& operator=(const ScopedFormulaSource&) = delete;

private:
    void Point(CExpression* formula)
    {
        if (!formula)
            return;
        m_saved.emplace_back(formula, formula->GetSourceSlot());
        formula->SetSourceSlot(&m_source);
    }

    CQKDataSource* m_source;
    CQKDataSource* m_previous;
    std::vector<std::pair<CExpression*, CQKDataSource**>> m_saved;
};

// The formula of the formula table as it stands, compiled or not.
CExpression* TableFormula(const CString& name, uint8_t type)
{
    if (name.IsEmpty() || !IsFormulaType(type))
        return nullptr;
    CExpression* formula = GetPublicData()->FindFormula(name.GetString(), type);
    return formula ? formula : LookupIn(GetFormulaTable(), name.GetString(), type);
}

// The first queued compile error as a reader takes it: text, detail, place.
CString CompileErrorText()
{
    const CompileError* error = GetCompileError(0);
    if (!error)
        return "没有输出";
    CString text = FormulaErrorText(error->code);
    if (text.IsEmpty())
        text.Format("错误 %d", error->code);
    if (!error->message.IsEmpty())
        text += " " + error->message;
    if (error->start >= 0) {
        CString place;
        place.Format("（位置 %d）", error->start);
        text += place;
    }
    return text;
}

// The sources that failed, by formula: a broken formula is compiled and
// reported once per text, not at every repaint; an edit compiles it again.
std::map<const CExpression*, CString>& FailedSources()
{
    static std::map<const CExpression*, CString> failed;
    return failed;
}

// The formula of the formula table, compiled; NULL when missing or broken.
// A broken one is named in the run log with its error.
CExpression* CompiledFormula(const CString& name, uint8_t type)
{
    CExpression* formula = TableFormula(name, type);
    if (!formula)
        return nullptr;
    if (formula->IsCompiled())
        return formula;
    if (formula->IsCompiling())
        return nullptr;
    auto& failed = FailedSources();
    if (auto it = failed.find(formula); it != failed.end() && it->second == formula->GetSource())
        return nullptr;
    if (formula->Compile() == 0 && formula->GetLocals()) {
        failed.erase(formula);
        return formula;
    }
    failed[formula] = formula->GetSource();
    WriteErrorLog(MODULE_PROGRAM, __FILE__, __LINE__,
                  ("指标公式 " + formula->GetName() + " 编译出错：" + CompileErrorText()).GetString());
    return nullptr;
}

std::vector<double> ParamValues(const CExpression* formula)
{
    std::vector<double> values;
    const CSymbolMap* table = formula ? formula->GetSymbols() : nullptr;
    for (int32_t i = 0; table && i < table->GetOrderSize(); ++i)
        if (CValue* entry = table->GetOrderAt(i))
            values.push_back(entry->GetValue(nullptr));
    return values;
}

}  // namespace

CExpression* CTechAnalysisObj::GetFormula() const
{
    return CompiledFormula(m_title.m_strName, static_cast<uint8_t>(m_title.m_wFlags & 0xFF));
}

CString CTechAnalysisObj::TitleNameOf(const CString& lineName) const
{
    const CExpression* formula = GetFormula();
    const CSymbolMap* table = formula ? formula->GetSymbols() : nullptr;
    for (int32_t i = 0; table && i < table->GetOrderSize(); ++i) {
        CValue* entry = table->GetOrderAt(i);
        if (!entry || !(entry->GetFlags() & kValueIsNumeric))
            continue;
        const CString key = table->FindKeyOf(entry);
        const int at = key.IsEmpty() ? -1 : lineName.Find(key);
        if (at < 0 || at + key.GetLength() != lineName.GetLength())
            continue;
        CString value;
        value.Format("%f", entry->GetValue(nullptr));
        return lineName.Left(at) + TrimNumberText(value);
    }
    return lineName;
}

BOOL CTechAnalysisObj::FormulaInTable(const char* name, int type)
{
    return name && TableFormula(name, static_cast<uint8_t>(type)) ? TRUE : FALSE;
}

std::vector<double> CTechAnalysisObj::FormulaParamValues(const char* name, int type)
{
    return name && IsFormulaType(type) ? ParamValues(CompiledFormula(name, static_cast<uint8_t>(type)))
                                       : std::vector<double>{};
}

BOOL CTechAnalysisObj::BindFormula(const char* name, int type)
{
    m_multiValueTip = 0;
    if (!name || !*name || !IsFormulaType(type))
        return FALSE;
    const uint16_t typeBit = static_cast<uint16_t>(type);
    if (!m_title.m_strName.IsEmpty() &&
        !(m_title.m_strName.CompareNoCase(name) == 0 && (m_title.m_wFlags & typeBit)))
        return FALSE;

    m_title.m_wFlags &= static_cast<uint16_t>(~kTitleUnbound);
    m_title.m_wFlags = static_cast<uint16_t>((m_title.m_wFlags & 0xFF00) | typeBit);
    m_typeFlags = static_cast<uint32_t>(type);
    m_title.m_strName = name;
    m_referenceLevels.clear();

    CExpression* formula = GetFormula();
    CSymbolMap* locals = formula ? formula->GetLocals() : nullptr;
    if (!locals || locals->GetOrderSize() == 0) {
        m_title.m_wFlags |= kTitleUnbound;
        return TRUE;
    }
    if (formula->GetType() == 1) {
        m_title.m_strDescription = formula->GetName();
        m_title.m_wFlags |= kTitleDescription;
    }
    int16_t drawn = 0;
    locals->CountOutputs(drawn);
    if (drawn < 1) {
        m_lines.clear();
        return FALSE;
    }

    const size_t outputs = static_cast<size_t>(locals->GetOrderSize());
    TruncateLines(outputs);
    const std::vector<double> values = ParamValues(formula);
    m_params.clear();
    for (double v : values)
        m_params.push_back(static_cast<int>(v));
    const CString params = GetParamText(values);
    m_title.m_strParamText = params.IsEmpty() ? CString() : "(" + params + ")";
    int colourIndex = 0;
    // Reference levels count only for lines drawn in their own scale.
    std::vector<double>* levels = formula->TestFlags(kFormulaMainChart) ? nullptr : &m_referenceLevels;
    for (size_t i = 0; i < outputs; ++i) {
        CValue* entry = locals->GetOrderAt(static_cast<int32_t>(i));
        FormulaOutput output;
        output.flags = entry ? (entry->GetFlags() & (kValueOutputLine | kValueUnnamedLine)) : 0;
        output.name = entry ? locals->FindKeyOf(entry) : CString();
        const bool reference = output.name.CompareNoCase("REFLINE") == 0;
        output.styles = OutputStyles(entry, reference);
        if (entry && reference) {
            CExpression* expression = entry->GetFormula();
            output.value = OutputAttributeValue(expression);
        }
        ApplyOutput(i, output, colourIndex, levels);
    }
    m_multiValueTip = (formula->GetFlags() & 0x10000000) ? 1 : 0;
    if (m_dataCount > 0)
        SetDataCount(m_dataCount);
    return TRUE;
}

namespace {

// Functions (and bar fields and style words) whose value at a bar follows
// from that bar and the bars before it alone: a change of the newest bars
// changes none of their values before it.
bool ReadsOnlyBarsBefore(const CString& name)
{
    static const std::set<std::string> causal{
        "AMOUNT", "CLOSE", "C", "HIGH", "H", "LOW", "L", "OPEN", "O", "VOL", "V", "DATE", "DAY", "HOUR", "MINUTE",
        "MONTH", "TIME", "WEEKDAY", "YEAR", "BARSCOUNT", "BARSLAST", "BARSSINCE", "COUNT", "DMA", "EMA", "HHV",
        "HHVBARS", "LLV", "LLVBARS", "MA", "REF", "SMA", "SUM", "SUMBARS", "TMA", "WMA", "ANY", "ALL", "EXIST",
        "EVERY", "LONGCROSS", "IF", "ISDOWN", "ISEQUAL", "ISUP", "IFX", "BETWEEN", "RANGE", "ABS", "CROSS", "MAX",
        "MIN", "MOD", "NOT", "REVERSE", "SGN", "INTPART", "ROUND", "ACOS", "ASIN", "ATAN", "COS", "EXP", "LN", "LOG",
        "POW", "SIN", "SQRT", "TAN", "TG", "CTG", "ATG", "AVEDEV", "DEVSQ", "FORCAST", "SLOPE", "STD", "STDP", "VAR",
        "VARP", "BARPOS", "FILTER", "CAPITAL", "VOLUNIT", "STICK", "COLORSTICK", "VOLSTICK", "LINESTICK", "CROSSDOT",
        "CIRCLEDOT", "POINTDOT", "DRAW3D", "LINEDRAW3D", "NOTDRAWLINE", "NOTDRAWTEXT", "NOTDRAWLINETEXT", "NOTDRAW",
        "NOTTABLE", "NOTMAXMIN", "COLORRED", "COLORGREEN", "COLORBLUE", "COLORBLACK", "COLORWHITE", "COLORGRAY",
        "COLORYELLOW", "COLORCYAN", "COLORMAGENTA", "COLORBROWN", "RGB", "SOLID", "DASH", "DOT", "DASHDOT",
        "DASHDOTDOT"};
    return causal.contains(std::string(name.GetString()));
}

// Every call of the tree is to such a function; another formula's line or
// another stock's or period's data is taken as not.
bool TreeReadsOnlyBarsBefore(const ExprNode* root)
{
    std::vector<const ExprNode*> pending{root};
    while (!pending.empty()) {
        const ExprNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr)
            continue;
        if (node->type == kNodeReference || node->type == kNodeSwitch)
            return false;
        if (const BuiltinCallRecord* call = node->GetCall(); call != nullptr) {
            if (call->function == nullptr || !ReadsOnlyBarsBefore(call->function->GetName()))
                return false;
            for (int32_t i = 0; i < call->args.GetSize(); ++i)
                pending.push_back(call->args.GetAt(i));
        }
        pending.push_back(node->left);
        pending.push_back(node->right);
    }
    return true;
}

}  // namespace

struct CTechAnalysisObj::FormulaTailState {
    builtin::FormulaTail tail;
    CQKDataSource source;
    const CExpression* formula = nullptr;
    int32_t priceUnit = 0;
    bool ready = false;
};

int CTechAnalysisObj::EarliestChangeableBar(int from) const
{
    const CExpression* formula = GetFormula();
    CSymbolMap* locals = formula ? formula->GetLocals() : nullptr;
    if (locals == nullptr)
        return from;
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        auto* statement = CExpValue::FromValue(locals->GetOrderAt(i));
        const CExpression* expression = statement ? statement->GetFormula() : nullptr;
        if (expression == nullptr || !TreeReadsOnlyBarsBefore(expression->GetRoot()))
            return 0;
    }
    return from;
}

int CTechAnalysisObj::CalculateFormula(const KLineRecord* bars, int from, int to, int* status)
{
    if (status)
        *status = 0;
    if (!bars || from < 0 || from >= to || to > m_dataCount)
        return 0;
    if (m_title.m_wFlags & kTitleUnbound) {
        const CString name = m_title.m_strName;
        m_title.m_strName.Empty();
        if (!BindFormula(name.GetString(), static_cast<int>(m_typeFlags)))
            m_title.m_strName = name;
    }
    CExpression* formula = GetFormula();
    CSymbolMap* locals = formula ? formula->GetLocals() : nullptr;
    if (!locals || (m_title.m_wFlags & kTitleUnbound))
        return 0;

    // Over the price chart the formula sees the bars in their stored units,
    // so its lines share the chart's scale; in its own scale it sees the
    // prices themselves.
    const int32_t priceUnit = SeesRealPrices() && m_pOwner->m_nPriceDivisor > 0 ? m_pOwner->m_nPriceDivisor : 1;
    m_realPriceValues = priceUnit != 1;
    // Over all bars too: the pass leaves every node's state and arrays
    // ready, so the first pushed quote costs what the later ones do.
    if (ResumeFormula(formula, bars, from, to, priceUnit))
        return 0;
    // A whole evaluation: the next push starts its nodes afresh.
    if (m_tailState)
        m_tailState->ready = false;
    CQKDataSource source;
    source.LoadBars(bars, m_dataCount, 1, 1, 0, priceUnit, 0, kFieldAll, 0);
    ScopedFormulaSource scope(formula, &source);

    // Every statement is calculated in order, as later ones read the earlier.
    const int32_t statements = locals->GetOrderSize();
    std::vector<std::unique_ptr<IndicatorLine>> results;
    // The engine's lines borrow the results; they forget them before the
    // results go, however the evaluation ends.
    struct RangeReset {
        CSymbolMap* locals;
        ~RangeReset()
        {
            for (int32_t i = 0; i < locals->GetOrderSize(); ++i)
                if (auto* value = CExpValue::FromValue(locals->GetOrderAt(i)))
                    value->GetRange() = LineRange{};
        }
    } reset{locals};
    for (int32_t i = 0; i < statements; ++i) {
        results.push_back(std::make_unique<IndicatorLine>());
        if (CValue* entry = locals->GetOrderAt(i))
            entry->CalculateLine(results.back().get(), 0, 0, nullptr, nullptr);
    }
    // The engine evaluates every bar; the lines take the values that can
    // have changed.
    from = EarliestChangeableBar(from);
    m_lastChangedBar = from;
    for (size_t i = 0; i < m_lines.size() && i < results.size(); ++i) {
        TechOutputLine& line = *m_lines[i];
        const IndicatorLine& result = *results[i];
        if (!line.HasSeries())
            continue;
        // Sticks, texts and the other drawing functions paint their records.
        line.flags |= result.flags & LINE_RECORDS;
        for (int k = from; k < to && static_cast<size_t>(k) < line.series.size(); ++k)
            line.SetElement(static_cast<size_t>(k),
                            result.series && k < result.count ? result.series[k] : CalcValue());
    }
    return 0;
}

bool CTechAnalysisObj::ResumeFormula(CExpression* formula, const KLineRecord* bars, int from, int to, int32_t priceUnit)
{
    if (!m_tailState)
        m_tailState = std::make_shared<FormulaTailState>();
    FormulaTailState& state = *m_tailState;
    if (!state.tail.CanResumeCached(formula))
        return false;
    // A pass over all bars works every node out; the pushes after it only
    // their tails. The bar fields keep their arrays from pass to pass.
    int start = from;
    if (from == 0 || !state.ready || state.formula != formula || state.priceUnit != priceUnit) {
        // Only the fields the formula reads are converted, when it first reads them.
        state.source.LoadBars(bars, m_dataCount, 1, 1, 0, priceUnit, 0, kFieldAllOnDemand, 0);
        start = 0;
    } else {
        state.source.ReloadFrom(bars, m_dataCount, from);
    }
    state.ready = false;
    {
        ScopedFormulaSource scope(formula, &state.source);
        if (!state.tail.Run(formula, &state.source, start))
            return false;
    }
    state.ready = true;
    state.formula = formula;
    state.priceUnit = priceUnit;
    builtin::FormulaTail& tail = state.tail;
    m_lastChangedBar = from;
    for (size_t i = 0; i < m_lines.size() && i < tail.Lines(); ++i) {
        TechOutputLine& line = *m_lines[i];
        if (!line.HasSeries())
            continue;
        m_lastChangedBar = std::min(m_lastChangedBar, tail.ChangedFrom(i));
        const CalcValue* values = tail.Line(i);
        const int last = std::min({to, static_cast<int>(tail.Count()), static_cast<int>(line.series.size())});
        for (int k = tail.ChangedFrom(i); k < last; ++k)
            line.SetElement(static_cast<size_t>(k), CalcValue(values[k].value));
    }
    return true;
}

bool CTechAnalysisObj::SeesRealPrices() const
{
    if (m_pOwner == nullptr || IsMainChart() || (m_title.m_wFlags & kTitleUnbound))
        return false;
    const CExpression* formula = GetFormula();
    return formula != nullptr && !formula->TestFlags(kFormulaMainChart);
}

BOOL CTechAnalysisObj::OnCommand(UINT id, int)
{
    if (id == kCopyDataCommand)
        return CopyAllData(nullptr);
    return RunMainContextCommand(id, m_title.m_strName);
}

double CTechAnalysisObj::GetMinValue(const std::vector<const CTechAnalysisObj*>& group) const
{
    return GroupEnd(group, false);
}

double CTechAnalysisObj::GetMaxValue(const std::vector<const CTechAnalysisObj*>& group) const
{
    return GroupEnd(group, true);
}

double CTechAnalysisObj::GroupEnd(const std::vector<const CTechAnalysisObj*>& group, bool maximum) const
{
    const double marker = maximum ? TECH_NO_MAX : TECH_NO_MIN;
    const double own = maximum ? m_rangeMax : m_rangeMin;
    auto orZero = [marker](double v) { return v == marker ? 0.0 : v; };
    if (!m_pOwner || group.size() < 2)
        return orZero(own);
    const auto inMainScale = [](const CTechAnalysisObj& obj) {
        const CExpression* formula = obj.GetFormula();
        return formula && formula->TestFlags(kFormulaMainChart);
    };
    // An indicator in its own scale does not share the main chart's axis.
    if (!IsMainChart() && GetFormula() && !inMainScale(*this))
        return own;
    const auto better = [maximum](double candidate, double running) {
        return maximum ? candidate > running : candidate < running;
    };
    // Formula lines are computed over the stored prices, so the price chart
    // and the formulas drawn over it share one unit: no divisor to apply.
    double running = marker;
    for (const CTechAnalysisObj* member : group) {
        if (!member || (!member->IsMainChart() && !inMainScale(*member)))
            continue;
        const double end = maximum ? member->m_rangeMax : member->m_rangeMin;
        if (end != marker && better(end, running))
            running = end;
    }
    return orZero(running);
}
