#include "formula/builtins/FormulaTail.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "formula/builtins/RoutineKit.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"

namespace builtin {

namespace {

enum class Routine { None, Field, Ma, Ema, Sma, Ref, Hhv, Llv, Std, Max, Min, Abs, Sum, If, AveDev };

struct NamedRoutine {
    std::string_view name;
    Routine routine;
    int32_t field;
};

constexpr NamedRoutine kRoutines[] = {
    {"OPEN", Routine::Field, kFieldOpen},   {"O", Routine::Field, kFieldOpen},
    {"HIGH", Routine::Field, kFieldHigh},   {"H", Routine::Field, kFieldHigh},
    {"LOW", Routine::Field, kFieldLow},     {"L", Routine::Field, kFieldLow},
    {"CLOSE", Routine::Field, kFieldClose}, {"C", Routine::Field, kFieldClose},
    {"VOL", Routine::Field, kFieldVolume},  {"V", Routine::Field, kFieldVolume},
    {"AMOUNT", Routine::Field, kFieldAmount}, {"MA", Routine::Ma, 0},
    {"EMA", Routine::Ema, 0},               {"SMA", Routine::Sma, 0},
    {"REF", Routine::Ref, 0},               {"HHV", Routine::Hhv, 0},
    {"LLV", Routine::Llv, 0},               {"STD", Routine::Std, 0},
    {"MAX", Routine::Max, 0},               {"MIN", Routine::Min, 0},
    {"ABS", Routine::Abs, 0},               {"SUM", Routine::Sum, 0},
    {"IF", Routine::If, 0},                 {"AVEDEV", Routine::AveDev, 0},
};

const NamedRoutine* RoutineOf(const ExprNode* node)
{
    const BuiltinCallRecord* call = node->GetCall();
    if (call == nullptr || call->function == nullptr)
        return nullptr;
    const CString name = call->function->GetName();
    const std::string_view text(name.GetString(), static_cast<size_t>(name.GetLength()));
    for (const NamedRoutine& r : kRoutines)
        if (r.name == text)
            return &r;
    return nullptr;
}

bool IsBinary(uint8_t type)
{
    switch (type) {
    case kNodeAdd: case kNodeSub: case kNodeMul: case kNodeDiv: case kNodeLess: case kNodeGreater:
    case kNodeEqual: case kNodeGreaterEqual: case kNodeLessEqual: case kNodeNotEqual: case kNodeOr:
    case kNodeAnd:
        return true;
    default:
        return false;
    }
}

bool IsUnary(uint8_t type)
{
    return type == kNodeNot || type == kNodeAbs || type == kNodeSqrt || type == kNodeLogx || type == kNodeExp;
}

// The operators' rules as the evaluator has them: a number against a
// number, and an element against an element (both valid, or one with a number).
double ScalarBinary(uint8_t type, double a, double b)
{
    const bool invalid = a == kInvalidValue || b == kInvalidValue;
    switch (type) {
    case kNodeAdd: return invalid ? X : a + b;
    case kNodeSub: return invalid ? X : a - b;
    case kNodeMul: return invalid ? X : a * b;
    case kNodeDiv: return invalid || b == 0.0 ? X : a / b;
    case kNodeLess: return invalid ? 0.0 : (a < b ? 1.0 : 0.0);
    case kNodeGreater: return invalid ? 0.0 : (a > b ? 1.0 : 0.0);
    case kNodeEqual: return invalid ? 0.0 : (a == b ? 1.0 : 0.0);
    case kNodeGreaterEqual: return invalid ? 0.0 : (a >= b ? 1.0 : 0.0);
    case kNodeLessEqual: return invalid ? 0.0 : (a <= b ? 1.0 : 0.0);
    case kNodeNotEqual: return invalid ? 0.0 : (a != b ? 1.0 : 0.0);
    case kNodeOr: return invalid ? 0.0 : ((a != 0.0 || b != 0.0) ? 1.0 : 0.0);
    case kNodeAnd: return invalid ? 0.0 : ((a != 0.0 && b != 0.0) ? 1.0 : 0.0);
    default: return X;
    }
}

template <uint8_t Type>
double ElementRule(double a, double b)
{
    if constexpr (Type == kNodeAdd) return a + b;
    if constexpr (Type == kNodeSub) return a - b;
    if constexpr (Type == kNodeMul) return a * b;
    if constexpr (Type == kNodeDiv) return b == 0.0 ? X : a / b;
    if constexpr (Type == kNodeLess) return a < b ? 1.0 : 0.0;
    if constexpr (Type == kNodeGreater) return a > b ? 1.0 : 0.0;
    if constexpr (Type == kNodeEqual) return a == b ? 1.0 : 0.0;
    if constexpr (Type == kNodeGreaterEqual) return a >= b ? 1.0 : 0.0;
    if constexpr (Type == kNodeLessEqual) return a <= b ? 1.0 : 0.0;
    if constexpr (Type == kNodeNotEqual) return a != b ? 1.0 : 0.0;
    if constexpr (Type == kNodeOr) return (a != 0.0 || b != 0.0) ? 1.0 : 0.0;
    if constexpr (Type == kNodeAnd) return (a != 0.0 && b != 0.0) ? 1.0 : 0.0;
    return X;
}

// Elements [from, count) of a binary operator; a missing series is the number.
template <uint8_t Type>
void BinaryElements(const CalcValue* a, double x, const CalcValue* b, double y, CalcValue* out, int32_t from,
                    int32_t count)
{
    for (int32_t i = from; i < count; ++i) {
        const double l = a ? a[i].value : x;
        const double r = b ? b[i].value : y;
        const bool valid = (!a || l != X) && (!b || r != X);
        out[i].value = valid ? ElementRule<Type>(l, r) : X;
    }
}

using BinaryLoop = void (*)(const CalcValue*, double, const CalcValue*, double, CalcValue*, int32_t, int32_t);

BinaryLoop BinaryLoopOf(uint8_t type)
{
    switch (type) {
    case kNodeAdd: return BinaryElements<kNodeAdd>;
    case kNodeSub: return BinaryElements<kNodeSub>;
    case kNodeMul: return BinaryElements<kNodeMul>;
    case kNodeDiv: return BinaryElements<kNodeDiv>;
    case kNodeLess: return BinaryElements<kNodeLess>;
    case kNodeGreater: return BinaryElements<kNodeGreater>;
    case kNodeEqual: return BinaryElements<kNodeEqual>;
    case kNodeGreaterEqual: return BinaryElements<kNodeGreaterEqual>;
    case kNodeLessEqual: return BinaryElements<kNodeLessEqual>;
    case kNodeNotEqual: return BinaryElements<kNodeNotEqual>;
    case kNodeOr: return BinaryElements<kNodeOr>;
    case kNodeAnd: return BinaryElements<kNodeAnd>;
    default: return nullptr;
    }
}

double UnaryElement(uint8_t type, double x)
{
    switch (type) {
    case kNodeNot: return x == 0.0 ? 1.0 : 0.0;
    case kNodeAbs: return std::fabs(x);
    case kNodeSqrt: return x >= 0.0 ? std::sqrt(x) : X;
    case kNodeLogx: return x > 0.0 ? std::log(x) : X;
    case kNodeExp: return std::exp(x);
    default: return X;
    }
}

double UnaryScalar(uint8_t type, double x)
{
    if (type == kNodeNot)
        return x == X ? 0.0 : (x == 0.0 ? 1.0 : 0.0);
    if (x == X)
        return X;
    if (type == kNodeSqrt)
        return x < 0.0 ? X : std::sqrt(x);
    if (type == kNodeLogx)
        return x <= 0.0 ? X : std::log(x);
    return UnaryElement(type, x);
}

// Sizes a node's array to the pass's bars. An array that grows takes room
// for the bars a session pushes after it as well, so a new bar moves no
// array (a move costs the whole array, fresh memory included).
template <class T>
void Fit(std::vector<T>& values, size_t n, T fill = T{})
{
    if (values.capacity() < n)
        values.reserve(n + 256 + n / 16);
    values.resize(n, fill);
}

ExprNode* ArgumentOf(const ExprNode* node, int32_t i)
{
    const BuiltinCallRecord* call = node->GetCall();
    return call != nullptr && i < call->args.GetSize() ? call->args.GetAt(i) : nullptr;
}

// An operand over the series of a node's value, as the window routines read one.
void Lend(Operand& operand, const CalcValue* series, int32_t count)
{
    operand.Record().Borrow(const_cast<CalcValue*>(series), count);
    operand.SetNumber(kSeriesMarker);
}

}  // namespace

bool FormulaTail::CanResume(const CExpression* formula)
{
    CSymbolMap* locals = formula != nullptr ? formula->GetLocals() : nullptr;
    if (locals == nullptr || locals->GetOrderSize() == 0)
        return false;
    std::vector<const ExprNode*> pending;
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        auto* statement = CExpValue::FromValue(locals->GetOrderAt(i));
        CExpression* expression = statement != nullptr ? statement->GetFormula() : nullptr;
        if (expression == nullptr || expression->GetRoot() == nullptr)
            return false;
        pending.push_back(expression->GetRoot());
    }
    while (!pending.empty()) {
        const ExprNode* node = pending.back();
        pending.pop_back();
        switch (node->type) {
        case kNodeNumber:
        case kNodeName:
            continue;
        case kNodeComma:
            // A line's style after it: the line is its left side.
            if (node->left == nullptr)
                return false;
            pending.push_back(node->left);
            continue;
        case kNodeCall: {
            const NamedRoutine* routine = RoutineOf(node);
            if (routine == nullptr)
                return false;
            const BuiltinCallRecord* call = node->GetCall();
            for (int32_t a = 0; a < call->args.GetSize(); ++a) {
                if (call->args.GetAt(a) == nullptr)
                    return false;
                pending.push_back(call->args.GetAt(a));
            }
            continue;
        }
        default:
            if (IsBinary(node->type) && node->left != nullptr && node->right != nullptr) {
                pending.push_back(node->left);
                pending.push_back(node->right);
                continue;
            }
            if (IsUnary(node->type)) {
                const ExprNode* operand = node->type == kNodeNot ? node->right : node->left;
                if (operand == nullptr)
                    return false;
                pending.push_back(operand);
                continue;
            }
            return false;
        }
    }
    return true;
}

void FormulaTail::Forget()
{
    m_formula = nullptr;
    m_nodes.clear();
    m_statementOf.clear();
    m_lines.clear();
    m_changed.clear();
    m_lastCount = 0;
}

namespace {

// The trees of the formula's statements: a formula compiled again has new ones.
std::vector<const ExprNode*> StatementRoots(const CExpression* formula)
{
    std::vector<const ExprNode*> roots;
    CSymbolMap* locals = formula != nullptr ? formula->GetLocals() : nullptr;
    for (int32_t i = 0; locals != nullptr && i < locals->GetOrderSize(); ++i) {
        auto* statement = CExpValue::FromValue(locals->GetOrderAt(i));
        CExpression* expression = statement != nullptr ? statement->GetFormula() : nullptr;
        roots.push_back(expression != nullptr ? expression->GetRoot() : nullptr);
    }
    return roots;
}

}  // namespace

bool FormulaTail::CanResumeCached(const CExpression* formula)
{
    std::vector<const ExprNode*> roots = StatementRoots(formula);
    if (formula != m_checked || roots != m_checkedRoots) {
        m_checked = formula;
        m_checkedRoots = std::move(roots);
        m_resumable = CanResume(formula);
    }
    return m_resumable;
}

bool FormulaTail::Run(CExpression* formula, CQKDataSource* source, int32_t from)
{
    CSymbolMap* locals = formula != nullptr ? formula->GetLocals() : nullptr;
    if (locals == nullptr || source == nullptr || source->GetBarCount() <= 0) {
        Forget();
        return false;
    }
    m_count = source->GetBarCount();
    // Another formula (or this one compiled again), or fewer bars than the
    // last pass: every node afresh.
    std::vector<const ExprNode*> roots = StatementRoots(formula);
    const bool same = formula == m_formula && roots == m_roots;
    if (!same || m_count < m_lastCount || m_lines.empty())
        from = 0;
    m_roots = std::move(roots);
    from = std::clamp(from, 0, m_lastCount);
    if (from == 0) {
        // The same formula over all its bars again keeps its nodes' arrays:
        // every node writes all of them in a pass from bar 0.
        if (!same)
            Forget();
        m_formula = formula;
    }
    m_source = source;
    m_from = from;
    m_failed = false;
    const auto statements = static_cast<size_t>(locals->GetOrderSize());
    m_lines.resize(statements);
    m_changed.assign(statements, 0);
    for (size_t i = 0; i < statements; ++i) {
        CValue* entry = locals->GetOrderAt(static_cast<int32_t>(i));
        m_statementIndex = i;
        auto* statement = CExpValue::FromValue(entry);
        m_statement = statement != nullptr ? statement->GetFormula() : nullptr;
        const Value value = m_statement != nullptr ? Evaluate(m_statement->GetRoot()) : Fail();
        // A line of one number is left to the whole evaluation, and so is
        // the formula from then on: what a pass cannot take is in its
        // statements, not in the bars.
        if (m_failed || value.series == nullptr) {
            if (formula == m_checked)
                m_resumable = false;
            Forget();
            return false;
        }
        // The line is its root's values (a node's, an earlier line's or a
        // bar field's), which stay until the next pass.
        m_lines[i] = value.series;
        m_changed[i] = std::clamp(value.from, 0, m_count);
        m_statementOf[entry] = i;
    }
    m_lastCount = m_count;
    return true;
}

FormulaTail::Value FormulaTail::Fail()
{
    m_failed = true;
    return Value{};
}

static_assert(std::is_trivially_copyable_v<CalcValue> && std::is_trivially_destructible_v<CalcValue>,
              "a node's values are moved as bytes and freed without destructors");

void FormulaTail::NodeValues::Free::operator()(CalcValue* p) const { std::free(p); }

void FormulaTail::NodeValues::Fit(size_t n)
{
    if (n > m_capacity) {
        // A chart's whole arrays come as fresh pages, zero already: filling
        // them first would cost a pass over each.
        const size_t capacity = n + 256 + n / 16;
        auto* room = static_cast<CalcValue*>(std::calloc(capacity, sizeof(CalcValue)));
        if (room == nullptr)
            throw std::bad_alloc();
        if (m_size > 0)
            std::memcpy(static_cast<void*>(room), m_data.get(), m_size * sizeof(CalcValue));
        m_data.reset(room);
        m_capacity = capacity;
    }
    m_size = n;
}

FormulaTail::NodeValues& FormulaTail::Values(const ExprNode* node)
{
    NodeValues& values = m_nodes[node].values;
    values.Fit(static_cast<size_t>(m_count));
    return values;
}

FormulaTail::Value FormulaTail::Evaluate(const ExprNode* node)
{
    if (node == nullptr || m_failed)
        return Fail();
    switch (node->type) {
    case kNodeNumber:
        return Value{nullptr, node->number, m_count};
    case kNodeName: {
        const CString* name = node->GetText();
        int16_t kind = kResolveNone;
        CValue* symbol = name != nullptr ? m_statement->Resolve(*name, kind, -1) : nullptr;
        if (symbol == nullptr)
            return Fail();
        if (kind == kResolveLocal) {
            const auto at = m_statementOf.find(symbol);
            // Only lines before this one have their values of this pass.
            if (at == m_statementOf.end() || at->second >= m_statementIndex || m_lines[at->second] == nullptr)
                return Fail();
            return Value{m_lines[at->second], kInvalidValue, m_changed[at->second]};
        }
        if (kind == kResolveParameter)
            return Value{nullptr, symbol->GetValue(nullptr), m_count};
        return Fail();
    }
    case kNodeComma: {
        if (m_statement->GetLocals() != nullptr && m_statement->GetLocals()->GetCount() > 0)
            return Fail();
        const Value line = Evaluate(node->left);
        if (line.series != nullptr || m_failed)
            return line;
        // Two numbers: the first valid one, as the evaluator gives it.
        ExprResult style(0u);
        style.source = m_source;
        const double right = m_statement->Evaluate(node->right, &style);
        if (style.series != nullptr)
            return Fail();
        return Value{nullptr, line.number != X ? line.number : right, m_count};
    }
    case kNodeCall:
        return Call(node);
    default:
        return Operator(node);
    }
}

FormulaTail::Value FormulaTail::Operator(const ExprNode* node)
{
    if (IsUnary(node->type)) {
        const Value x = Evaluate(node->type == kNodeNot ? node->right : node->left);
        if (m_failed)
            return Fail();
        if (x.series == nullptr)
            return Value{nullptr, UnaryScalar(node->type, x.number), m_count};
        CalcValue* out = Values(node).data();
        for (int32_t i = x.from; i < m_count; ++i) {
            const double v = x.series[i].value;
            out[i].value = v != X ? UnaryElement(node->type, v) : X;
        }
        return Value{out, kInvalidValue, x.from};
    }
    const BinaryLoop loop = BinaryLoopOf(node->type);
    if (loop == nullptr)
        return Fail();
    const Value a = Evaluate(node->left);
    const Value b = Evaluate(node->right);
    if (m_failed)
        return Fail();
    if (a.series == nullptr && b.series == nullptr)
        return Value{nullptr, ScalarBinary(node->type, a.number, b.number), m_count};
    const int32_t from = std::min(a.series ? a.from : m_count, b.series ? b.from : m_count);
    CalcValue* out = Values(node).data();
    loop(a.series, a.number, b.series, b.number, out, from, m_count);
    return Value{out, kInvalidValue, from};
}

FormulaTail::Value FormulaTail::Call(const ExprNode* node)
{
    // The routine by the function's name, looked up at the node's first pass.
    NodeState& named = m_nodes[node];
    if (named.routine == nullptr)
        named.routine = RoutineOf(node);
    const auto* routine = static_cast<const NamedRoutine*>(named.routine);
    if (routine == nullptr)
        return Fail();
    if (routine->routine == Routine::Field) {
        const CalcValue* series = m_source->GetSeries(routine->field);
        if (series == nullptr)
            return Fail();
        return Value{series, kInvalidValue, m_from};
    }
    const Value x = Evaluate(ArgumentOf(node, 0));
    if (routine->routine == Routine::Abs) {
        // A number is left to the whole evaluation, as a line of one number is.
        if (m_failed || x.series == nullptr)
            return Fail();
        CalcValue* out = Values(node).data();
        for (int32_t i = x.from; i < m_count; ++i) {
            const double v = x.series[i].value;
            out[i].value = v != X ? std::fabs(v) : X;
        }
        return Value{out, kInvalidValue, x.from};
    }
    const Value n = Evaluate(ArgumentOf(node, 1));
    if (routine->routine == Routine::If) {
        const Value b = Evaluate(ArgumentOf(node, 2));
        if (m_failed)
            return Fail();
        return Select(node, x, n, b);
    }
    if (routine->routine == Routine::Max || routine->routine == Routine::Min) {
        if (m_failed || (x.series == nullptr && n.series == nullptr))
            return Fail();
        return Pairwise(node, x, n, routine->routine == Routine::Max);
    }
    if (m_failed || x.series == nullptr || n.series != nullptr)
        return Fail();
    switch (routine->routine) {
    case Routine::Ma: {
        const int64_t w = std::max<int64_t>(TruncSat(n.number), 1);
        return Average(node, x, w, static_cast<double>(w));
    }
    case Routine::Sum:
        return Total(node, x, n.number);
    case Routine::AveDev:
        return MeanDeviation(node, x, n.number);
    case Routine::Ema:
        return Exponential(node, x, n.number);
    case Routine::Ref:
        return Reference(node, x, n.number);
    case Routine::Hhv:
    case Routine::Llv:
        return Extreme(node, x, n.number, routine->routine == Routine::Hhv);
    case Routine::Std:
        return Deviation(node, x, n.number);
    case Routine::Sma: {
        const Value m = Evaluate(ArgumentOf(node, 2));
        if (m_failed || m.series != nullptr)
            return Fail();
        return Smoothed(node, x, n.number, m.number);
    }
    default:
        return Fail();
    }
}

// MA (and SUM, divided by 1) over a constant whole length of 2 or more: the
// moving sums start again at the block holding the first changed member.
FormulaTail::Value FormulaTail::Average(const ExprNode* node, const Value& x, int64_t w, double divisor)
{
    if (w < 2)
        return Fail();
    NodeState& state = m_nodes[node];
    CalcValue* out = Values(node).data();
    const int64_t f = FirstValidIndex(x.series, m_count);
    const int64_t start = f + w - 1;
    // A first valid member that moved changes every window.
    const bool whole = m_from == 0 || f != state.firstValid;
    state.firstValid = f;
    const int64_t from = whole ? 0 : x.from;
    for (int64_t i = from; i < std::min<int64_t>(start, m_count); ++i)
        out[i].value = X;
    Operand operand(nullptr);
    Lend(operand, x.series, m_count);
    state.slide.resumeAt = whole ? -1 : from;
    if (whole)
        state.slide.marks.clear();
    SlideWholeWindow(operand, w, start, m_count, divisor, out, &state.slide);
    const int64_t wrote = start < m_count ? std::min<int64_t>(state.slide.wroteFrom, from) : from;
    return Value{out, kInvalidValue, static_cast<int32_t>(std::clamp<int64_t>(wrote, 0, m_count))};
}

// EMA over a constant length, one step a valid bar as the routine takes it,
// ((N - 1) * Y + 2 * X) / (N + 1); a pass starts again after the last bar
// before the first changed member, from the running value there.
FormulaTail::Value FormulaTail::Exponential(const ExprNode* node, const Value& x, double length)
{
    if (TruncSat(length) <= 0)
        return Fail();
    const double fixed = static_cast<double>(TruncSat(length));
    const double older = fixed - 1.0;
    const double whole = fixed + 1.0;
    NodeState& state = m_nodes[node];
    CalcValue* out = Values(node).data();
    const auto n = static_cast<size_t>(m_count);
    Fit(state.state, n);
    Fit<uint8_t>(state.ends, n, 0);
    const CalcValue* in = x.series;
    const int32_t count = m_count;
    int32_t i = 0;
    double y = 0.0;
    bool started = false;
    if (m_from > 0) {
        for (int32_t k = std::min(x.from, count) - 1; k >= 0; --k) {
            if (state.ends[static_cast<size_t>(k)]) {
                i = k + 1;
                y = state.state[static_cast<size_t>(k)];
                started = true;
                break;
            }
        }
    }
    const int32_t from = i;
    for (int32_t k = from; k < count; ++k) {
        out[k].value = X;
        state.ends[static_cast<size_t>(k)] = 0;
    }
    auto ended = [&state, &y](int32_t k) {
        state.ends[static_cast<size_t>(k)] = 1;
        state.state[static_cast<size_t>(k)] = y;
    };
    if (!started) {
        while (i < count && in[i].value == kInvalidValue)
            ++i;
        if (i < count) {
            const double first = in[i].value;
            y = (first * older + 2.0 * first) / whole;  // the seed has no value of its own
            ended(i++);
        }
    }
    for (; i < count; ++i) {
        const double xi = in[i].value;
        if (xi != kInvalidValue) {
            y = (older * y + 2.0 * xi) / whole;
            out[i].value = y;
        }
        ended(i);
    }
    return Value{out, kInvalidValue, from};
}

// SMA(X, N, M): the running value is the last valid element.
FormulaTail::Value FormulaTail::Smoothed(const ExprNode* node, const Value& x, double nValue, double mValue)
{
    const int32_t n = Trunc32(nValue);
    const int32_t m = Trunc32(mValue);
    if (!(n > 0 && n >= m && m > 0))
        return Fail();
    CalcValue* out = Values(node).data();
    const CalcValue* in = x.series;
    int32_t from = 0;
    double y = 0.0;
    bool started = false;
    if (m_from > 0) {
        for (int32_t k = std::min(x.from, m_count) - 1; k >= 0; --k) {
            if (out[k].value != X) {
                from = k + 1;
                y = out[k].value;
                started = true;
                break;
            }
        }
    }
    for (int32_t i = from; i < m_count; ++i) {
        out[i].value = X;
        const double xi = in[i].value;
        if (xi == kInvalidValue)
            continue;
        y = started ? (xi * m + y * (n - m)) / n : xi;
        started = true;
        out[i].value = y;
    }
    return Value{out, kInvalidValue, from};
}

// REF(X, N) over a constant N: the element N bars before (after, for a
// negative N).
FormulaTail::Value FormulaTail::Reference(const ExprNode* node, const Value& x, double back)
{
    const int64_t m = TruncSat(back);
    CalcValue* out = Values(node).data();
    const int64_t from = m_from == 0 ? 0 : std::clamp<int64_t>(x.from + std::min<int64_t>(m, 0), 0, m_count);
    for (int64_t t = from; t < m_count; ++t) {
        const int64_t k = t - m;
        out[t].value = k >= 0 && k < m_count ? x.series[k].value : X;
    }
    return Value{out, kInvalidValue, static_cast<int32_t>(from)};
}

// HHV and LLV over a constant whole length: the extreme of each window
// from the changed bar on, found with a queue of candidates started a
// window before it. The extreme is one of the members, so it is the value
// the routine's own scan finds: members it would never take (NaN, and for
// HHV values not above -2147483648, for LLV invalid ones) never enter, and
// HHV takes the invalid members before the first valid bar.
FormulaTail::Value FormulaTail::Extreme(const ExprNode* node, const Value& x, double length, bool highest)
{
    if (!(length >= 1.0 && length < 4503599627370496.0 && length == std::floor(length)))
        return Fail();
    const auto w = static_cast<int64_t>(length);
    NodeState& state = m_nodes[node];
    CalcValue* out = Values(node).data();
    const int64_t f = FirstValidIndex(x.series, m_count);
    const bool whole = m_from == 0 || f != state.firstValid;
    state.firstValid = f;
    const int64_t from = whole ? 0 : std::min<int64_t>(x.from, m_count);
    for (int64_t i = from; i < std::min<int64_t>(f, m_count); ++i)
        out[i].value = X;
    std::vector<int64_t>& queue = m_queue;
    queue.clear();
    size_t head = 0;
    const int64_t first = std::max(from, f);
    for (int64_t i = std::max<int64_t>(first - w + 1, 0); i < m_count; ++i) {
        const double v = x.series[i].value;
        if (highest ? v > -2147483648.0 : v < kInvalidValue) {
            while (queue.size() > head &&
                   !(highest ? x.series[queue.back()].value > v : x.series[queue.back()].value < v))
                queue.pop_back();
            queue.push_back(i);
        }
        if (head < queue.size() && queue[head] <= i - w)
            ++head;
        if (i >= first)
            out[i].value = head < queue.size() ? x.series[queue[head]].value : X;
    }
    return Value{out, kInvalidValue, static_cast<int32_t>(from)};
}

// STD over a constant whole length: the moments start again at their
// block holding the first changed member.
FormulaTail::Value FormulaTail::Deviation(const ExprNode* node, const Value& x, double length)
{
    const int64_t n = TruncSat(length);
    if (n <= 0)
        return Fail();
    NodeState& state = m_nodes[node];
    CalcValue* out = Values(node).data();
    const int64_t f = FirstValidIndex(x.series, m_count);
    const int64_t start = f + n - 1;
    const bool whole = m_from == 0 || f != state.firstValid;
    state.firstValid = f;
    const int64_t from = whole ? 0 : x.from;
    for (int64_t i = from; i < std::min<int64_t>(start, m_count); ++i)
        out[i].value = X;
    if (start >= m_count)
        return Value{out, kInvalidValue, static_cast<int32_t>(std::clamp<int64_t>(from, 0, m_count))};
    state.moments.resumeAt = whole ? -1 : from;
    if (whole)
        state.moments.marks.clear();
    SlideDeviation(x.series, n, start, m_count, out, &state.moments);
    const int64_t wrote = std::min<int64_t>(state.moments.wroteFrom, from);
    return Value{out, kInvalidValue, static_cast<int32_t>(std::clamp<int64_t>(wrote, 0, m_count))};
}

// MAX and MIN bar by bar: both elements valid, a number taking part as it is.
FormulaTail::Value FormulaTail::Pairwise(const ExprNode* node, const Value& a, const Value& b, bool larger)
{
    const int32_t from = std::min(a.series ? a.from : m_count, b.series ? b.from : m_count);
    CalcValue* out = Values(node).data();
    for (int32_t i = from; i < m_count; ++i) {
        const double l = a.series ? a.series[i].value : a.number;
        const double r = b.series ? b.series[i].value : b.number;
        const bool valid = (!a.series || l != X) && (!b.series || r != X);
        out[i].value = valid ? (larger ? (l > r ? l : r) : (l < r ? l : r)) : X;
    }
    return Value{out, kInvalidValue, from};
}

// SUM(X, N) over a constant N as the routine sums: a length of 1 is X
// itself, a whole length of 2 or more the moving sums of MA, and any other
// (0 and below: every bar so far) a window whose ends only move forward.
FormulaTail::Value FormulaTail::Total(const ExprNode* node, const Value& x, double length)
{
    if (length == 1.0) {
        CalcValue* out = Values(node).data();
        const int32_t from = m_from == 0 ? 0 : x.from;
        for (int32_t i = from; i < m_count; ++i)
            out[i].value = x.series[i].value;
        return Value{out, kInvalidValue, from};
    }
    if (length >= 2.0 && length < 4503599627370496.0 && length == std::floor(length))
        return Average(node, x, static_cast<int64_t>(length), 1.0);
    return RunningTotal(node, x, length);
}

namespace {

// The sum of the valid members of [a, i] from the window's sums; a window
// with a wild member is summed afresh, member by member. False when no
// member is valid.
bool WindowTotal(const window::MomentSums& w, const CalcValue* x, int64_t count, int64_t a, int64_t i, double& sum)
{
    if (w.wild == 0) {
        if (w.valid == 0)
            return false;
        sum = w.s1.Value();
        return true;
    }
    sum = 0.0;
    bool any = false;
    for (int64_t k = std::max<int64_t>(a, 0); k <= std::min<int64_t>(i, count - 1); ++k) {
        if (x[k].value != kInvalidValue) {
            sum += x[k].value;
            any = true;
        }
    }
    return any;
}

}  // namespace

// The window's sums are kept before every block of bars, so a pass starts
// again at the block holding the first changed member with the sums the
// whole pass had there.
FormulaTail::Value FormulaTail::RunningTotal(const ExprNode* node, const Value& x, double length)
{
    constexpr int64_t kBlock = 256;
    NodeState& state = m_nodes[node];
    CalcValue* out = Values(node).data();
    const double back = (length > 1.0 ? length : 1.0) - 1.0;
    const int64_t f = FirstValidIndex(x.series, m_count);
    const bool whole = m_from == 0 || f != state.firstValid;
    state.firstValid = f;
    const int64_t first = TruncSat(static_cast<double>(f) + back);
    const int64_t changed = whole ? 0 : x.from;
    std::vector<RunningMark>& runs = state.runs;
    auto at = std::upper_bound(runs.begin(), runs.end(), changed,
                               [](int64_t bar, const RunningMark& m) { return bar < m.at; });
    window::ForwardWindow<window::MomentSums> sums(x.series, m_count);
    int64_t i = first;
    if (!whole && at != runs.begin()) {
        --at;
        i = at->at;
        sums = at->sums;
        sums.Rebind(x.series, m_count);
    } else {
        at = runs.begin();
    }
    runs.erase(at, runs.end());
    const int64_t from = std::min(changed, i);
    for (int64_t k = from; k < std::min<int64_t>(first, m_count); ++k)
        out[k].value = X;
    double sum = 0.0;
    for (; i < m_count; ++i) {
        if ((i - first) % kBlock == 0)
            runs.push_back({i, sums});
        const int64_t a = back > 0.0 ? TruncSat(static_cast<double>(i) - back) : 0;
        out[i].value = WindowTotal(sums.MoveTo(a, i), x.series, m_count, a, i, sum) ? sum : X;
    }
    return Value{out, kInvalidValue, static_cast<int32_t>(std::clamp<int64_t>(from, 0, m_count))};
}

// AVEDEV over a constant length: a short window's bars from the first
// changed member on, a long window's from the run of bars holding it.
FormulaTail::Value FormulaTail::MeanDeviation(const ExprNode* node, const Value& x, double length)
{
    const int64_t n = TruncSat(length);
    if (n <= 0)
        return Fail();
    CalcValue* out = Values(node).data();
    const int64_t from = m_from == 0 ? 0 : std::clamp<int64_t>(x.from, 0, m_count);
    const int64_t wrote = AverageDeviations(x.series, n, from, m_count, out);
    return Value{out, kInvalidValue, static_cast<int32_t>(wrote)};
}

// IF: a series condition takes A where its element is valid and not 0; a
// number as condition takes B only when it is 0.
FormulaTail::Value FormulaTail::Select(const ExprNode* node, const Value& c, const Value& a, const Value& b)
{
    if (c.series == nullptr && a.series == nullptr && b.series == nullptr)
        return Value{nullptr, IsTrue(c.number) ? a.number : b.number, m_count};
    int32_t from = m_count;
    for (const Value* v : {&c, &a, &b})
        if (v->series != nullptr)
            from = std::min(from, v->from);
    CalcValue* out = Values(node).data();
    for (int32_t i = from; i < m_count; ++i) {
        const bool take = c.series != nullptr ? IsTrue(c.series[i].value) : c.number != 0.0;
        out[i].value = take ? (a.series != nullptr ? a.series[i].value : a.number)
                            : (b.series != nullptr ? b.series[i].value : b.number);
    }
    return Value{out, kInvalidValue, from};
}

}  // namespace builtin
