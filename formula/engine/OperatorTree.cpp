#include "formula/engine/OperatorTree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#include "formula/engine/CalcValue.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/Expression.h"

namespace operator_tree {

namespace {

constexpr int kMaxLeaves = 16;
// Block buffers the operators keep apart at once: a tree leaning right
// needs one per level.
constexpr int kMaxDepth = 8;
constexpr int32_t kBlock = 256;
constexpr double kInvalid = kInvalidValue;

using Blocks = std::array<std::array<double, kBlock>, kMaxDepth>;

// One set per thread: a tree's operands, trees among them, are all
// evaluated before its blocks run, and the blocks call nothing back.
Blocks& TheBlocks()
{
    thread_local Blocks blocks;
    return blocks;
}

bool IsOperator(uint8_t type)
{
    switch (type) {
    case kNodeAdd:
    case kNodeSub:
    case kNodeMul:
    case kNodeDiv:
    case kNodePower:
    case kNodeLess:
    case kNodeGreater:
    case kNodeEqual:
    case kNodeGreaterEqual:
    case kNodeLessEqual:
    case kNodeNotEqual:
    case kNodeOr:
    case kNodeAnd: return true;
    default: return false;
    }
}

struct Shape {
    int operators = 0;
    int leaves = 0;
    int depth = 0;  // block buffers needed were every operand a series
};

// Stops counting past the limits, so that trying every operator of a large
// tree as a root costs a constant each.
Shape Measure(const ExprNode* node)
{
    if (!node || !IsOperator(node->type))
        return {0, 1, 1};
    const Shape left = Measure(node->left);
    if (left.leaves > kMaxLeaves)
        return left;
    const Shape right = Measure(node->right);
    return {left.operators + right.operators + 1, left.leaves + right.leaves, std::max(left.depth, right.depth + 1)};
}

// One operator on valid operands: Of gives its value, Defined says whether
// the right operand allows one (a zero divisor leaves the element invalid,
// silently). The value is worked out whatever the operands, then chosen:
// without a branch the block loops run on vector registers.
struct AddRule {
    static double Of(double a, double b) { return a + b; }
    static bool Defined(double) { return true; }
};
struct SubRule {
    static double Of(double a, double b) { return a - b; }
    static bool Defined(double) { return true; }
};
struct MulRule {
    static double Of(double a, double b) { return a * b; }
    static bool Defined(double) { return true; }
};
struct DivRule {
    static double Of(double a, double b) { return a / b; }
    static bool Defined(double b) { return b != 0.0; }
};
struct PowerRule {
    static double Of(double a, double b) { return std::pow(a, b); }
    static bool Defined(double) { return true; }
};
template <class Cmp>
struct CompareRule {
    static double Of(double a, double b) { return Cmp{}(a, b) ? 1.0 : 0.0; }
    static bool Defined(double) { return true; }
};
struct OrOf {
    bool operator()(double a, double b) const { return (a != 0.0) | (b != 0.0); }
};
struct AndOf {
    bool operator()(double a, double b) const { return (a != 0.0) & (b != 0.0); }
};

template <class F>
void WithElementRule(uint8_t type, F f)
{
    switch (type) {
    case kNodeAdd: f(AddRule{}); break;
    case kNodeSub: f(SubRule{}); break;
    case kNodeMul: f(MulRule{}); break;
    case kNodeDiv: f(DivRule{}); break;
    case kNodePower: f(PowerRule{}); break;
    case kNodeLess: f(CompareRule<std::less<double>>{}); break;
    case kNodeGreater: f(CompareRule<std::greater<double>>{}); break;
    case kNodeEqual: f(CompareRule<std::equal_to<double>>{}); break;
    case kNodeGreaterEqual: f(CompareRule<std::greater_equal<double>>{}); break;
    case kNodeLessEqual: f(CompareRule<std::less_equal<double>>{}); break;
    case kNodeNotEqual: f(CompareRule<std::not_equal_to<double>>{}); break;
    case kNodeOr: f(CompareRule<OrOf>{}); break;
    case kNodeAnd: f(CompareRule<AndOf>{}); break;
    default: break;
    }
}

// Two scalars: arithmetic on an invalid operand is invalid, a comparison 0;
// a zero divisor is an error the root reports.
double ScalarRule(uint8_t type, double a, double b, const ExprResult* report)
{
    const bool invalid = a == kInvalid || b == kInvalid;
    switch (type) {
    case kNodeAdd:
    case kNodeSub:
    case kNodeMul:
    case kNodePower: {
        double v = kInvalid;
        if (!invalid)
            WithElementRule(type, [&](auto rule) { v = rule.Of(a, b); });
        return v;
    }
    case kNodeDiv:
        if (invalid)
            return kInvalid;
        if (b == 0.0) {
            if (report && report->TestFlags(kResultReport))
                AddCompileError(kErrDivideByZero, -1, -1);
            return kInvalid;
        }
        return a / b;
    default: {
        double v = 0.0;
        if (!invalid)
            WithElementRule(type, [&](auto rule) { v = rule.Of(a, b); });
        return v;
    }
    }
}

enum class Step : uint8_t {
    Load,          // push a block of an operand's series
    Both,          // the two top blocks into one
    BothLeaf,      // the top block with an operand's series on the right, read in place
    SeriesScalar,  // the top block with a scalar on the right
    ScalarSeries,  // a scalar on the left with the top block
    LoadSeriesScalar,  // an operand's series with a scalar on the right, pushed
    LoadScalarSeries,  // a scalar on the left with an operand's series, pushed
    LoadBoth,      // two operands' series, both read in place, pushed
    Invalidate,    // a series against one without elements: none valid
};

struct Instruction {
    Step step = Step::Load;
    uint8_t type = 0;
    int16_t leaf = 0;
    int16_t rightLeaf = 0;  // LoadBoth's right operand
    double scalar = 0.0;
};

// What a node gives: a scalar, a series on the block stack, or a series
// without elements (never on the stack).
struct NodeValue {
    enum Form : uint8_t { Scalar, Series, Empty } form = Scalar;
    double scalar = kInvalid;
    int32_t count = 0;
};

class Tree {
public:
    Tree(CExpression* formula, ExprResult* result) : m_formula(formula), m_result(result) {}

    double Run(ExprNode* root)
    {
        const NodeValue value = Visit(root, true);
        if (value.form != NodeValue::Series)
            return value.scalar;
        const int32_t count = value.count;
        if (!TakeOwnArray(count) && !m_result->SetSizeToWrite(count))
            return kInvalid;
        Execute(m_result->series, count);
        return kSeriesMarker;
    }

private:
    // Operands are evaluated in the order the operators would evaluate them;
    // scalar operators run at once, as they would; series operators become
    // instructions for the blocks.
    NodeValue Visit(ExprNode* node, bool root)
    {
        if (!node || !IsOperator(node->type))
            return Leaf(node);
        const NodeValue left = Visit(node->left, false);
        const NodeValue right = Visit(node->right, false);
        if (left.form == NodeValue::Scalar && right.form == NodeValue::Scalar)
            return {NodeValue::Scalar, ScalarRule(node->type, left.scalar, right.scalar, root ? m_result : nullptr), 0};
        const int32_t count = std::max(left.form == NodeValue::Scalar ? 0 : left.count,
                                       right.form == NodeValue::Scalar ? 0 : right.count);
        // A series without elements against a scalar or another such: no
        // series, and the operator gives the invalid value.
        if (count == 0) {
            if (root)
                m_result->FreeSeries();
            return {NodeValue::Scalar, kInvalid, 0};
        }
        if (left.form == NodeValue::Series && right.form == NodeValue::Series)
            AddBoth(node->type);
        else if (left.form == NodeValue::Series && right.form == NodeValue::Scalar)
            AddWithScalar(Step::SeriesScalar, Step::LoadSeriesScalar, node->type, right.scalar);
        else if (left.form == NodeValue::Scalar && right.form == NodeValue::Series)
            AddWithScalar(Step::ScalarSeries, Step::LoadScalarSeries, node->type, left.scalar);
        else
            Add({Step::Invalidate, node->type, 0, 0, 0.0});
        return {NodeValue::Series, kInvalid, count};
    }

    NodeValue Leaf(ExprNode* node)
    {
        const int leaf = m_leaves++;
        ExprResult& record = m_records[static_cast<size_t>(leaf)].emplace(m_result);
        const double v = m_formula->Evaluate(node, &record);
        if (!record.series)
            return {NodeValue::Scalar, v, 0};
        if (record.count <= 0)
            return {NodeValue::Empty, kInvalid, 0};
        Add({Step::Load, 0, static_cast<int16_t>(leaf), 0, 0.0});
        return {NodeValue::Series, kInvalid, record.count};
    }

    void Add(const Instruction& instruction) { m_program[static_cast<size_t>(m_steps++)] = instruction; }

    // A right operand just loaded (a leaf's series) is read where it is, not
    // copied into a block first; when the left one was loaded just before it
    // (a leaf too, as an operator's own series comes from another step),
    // neither is.
    void AddBoth(uint8_t type)
    {
        if (m_steps > 0) {
            Instruction& last = m_program[static_cast<size_t>(m_steps - 1)];
            if (last.step == Step::Load) {
                if (m_steps > 1) {
                    Instruction& left = m_program[static_cast<size_t>(m_steps - 2)];
                    if (left.step == Step::Load) {
                        left = {Step::LoadBoth, type, left.leaf, last.leaf, 0.0};
                        --m_steps;
                        return;
                    }
                }
                last = {Step::BothLeaf, type, last.leaf, 0, 0.0};
                return;
            }
        }
        Add({Step::Both, type, 0, 0, 0.0});
    }

    // A scalar with a series operand just loaded (a leaf's): the operator
    // reads the leaf where it is and pushes its values, with no copy first.
    void AddWithScalar(Step step, Step loading, uint8_t type, double scalar)
    {
        if (m_steps > 0) {
            Instruction& last = m_program[static_cast<size_t>(m_steps - 1)];
            if (last.step == Step::Load) {
                last = {loading, type, last.leaf, 0, scalar};
                return;
            }
        }
        Add({step, type, 0, 0, scalar});
    }

    // An operand's own array of the result's length takes the results:
    // each block of it is read before the same block is written.
    bool TakeOwnArray(int32_t count)
    {
        for (int i = 0; i < m_leaves; ++i) {
            ExprResult& record = *m_records[static_cast<size_t>(i)];
            if (!record.series || record.TestFlags(kResultBorrowed) || record.count != count)
                continue;
            m_result->FreeSeries();
            m_result->flags &= ~kResultBorrowed;
            m_result->series = record.series;
            m_result->count = count;
            record.series = nullptr;
            record.count = 0;
            // The array now belongs to the result; its block still reads
            // from where it is.
            m_moved[static_cast<size_t>(i)] = m_result->series;
            m_movedCount[static_cast<size_t>(i)] = count;
            return true;
        }
        return false;
    }

    const CalcValue* SeriesOf(int leaf, int32_t& count) const
    {
        const auto i = static_cast<size_t>(leaf);
        if (m_moved[i]) {
            count = m_movedCount[i];
            return m_moved[i];
        }
        count = m_records[i]->count;
        return m_records[i]->series;
    }

    void Execute(CalcValue* out, int32_t count)
    {
        Blocks& blocks = TheBlocks();
        for (int32_t b0 = 0; b0 < count; b0 += kBlock) {
            const int32_t n = std::min(kBlock, count - b0);
            int top = -1;
            for (int s = 0; s < m_steps; ++s) {
                const Instruction& in = m_program[static_cast<size_t>(s)];
                switch (in.step) {
                case Step::Load: Load(in.leaf, b0, n, blocks[static_cast<size_t>(++top)].data()); break;
                case Step::Both:
                    --top;
                    WithElementRule(in.type, [&](auto rule) {
                        Both(blocks[static_cast<size_t>(top)].data(), blocks[static_cast<size_t>(top) + 1].data(), n, rule);
                    });
                    break;
                case Step::BothLeaf: {
                    int32_t count = 0;
                    const CalcValue* from = SeriesOf(in.leaf, count) + b0;
                    const int32_t inside = std::clamp(count - b0, 0, n);
                    WithElementRule(in.type, [&](auto rule) {
                        BothFrom(blocks[static_cast<size_t>(top)].data(), from, inside, n, rule);
                    });
                    break;
                }
                case Step::LoadSeriesScalar:
                case Step::LoadScalarSeries: {
                    int32_t count = 0;
                    const CalcValue* from = SeriesOf(in.leaf, count) + b0;
                    const int32_t inside = std::clamp(count - b0, 0, n);
                    double* to = blocks[static_cast<size_t>(++top)].data();
                    WithElementRule(in.type, [&](auto rule) {
                        if (in.step == Step::LoadSeriesScalar)
                            LoadWithScalar<true>(to, from, inside, in.scalar, n, rule);
                        else
                            LoadWithScalar<false>(to, from, inside, in.scalar, n, rule);
                    });
                    break;
                }
                case Step::LoadBoth: {
                    int32_t leftCount = 0;
                    int32_t rightCount = 0;
                    const CalcValue* left = SeriesOf(in.leaf, leftCount) + b0;
                    const CalcValue* right = SeriesOf(in.rightLeaf, rightCount) + b0;
                    const int32_t inside = std::clamp(std::min(leftCount, rightCount) - b0, 0, n);
                    double* to = blocks[static_cast<size_t>(++top)].data();
                    WithElementRule(in.type, [&](auto rule) { LoadBoth(to, left, right, inside, n, rule); });
                    break;
                }
                case Step::SeriesScalar:
                    WithElementRule(in.type, [&](auto rule) {
                        WithScalar<true>(blocks[static_cast<size_t>(top)].data(), in.scalar, n, rule);
                    });
                    break;
                case Step::ScalarSeries:
                    WithElementRule(in.type, [&](auto rule) {
                        WithScalar<false>(blocks[static_cast<size_t>(top)].data(), in.scalar, n, rule);
                    });
                    break;
                case Step::Invalidate: std::fill_n(blocks[static_cast<size_t>(top)].data(), n, kInvalid); break;
                }
            }
            Store(blocks[0].data(), out + b0, n);
        }
    }

    // Stored plainly, side by side; attachments the elements still held are
    // released after.
    [[gnu::noinline]] static void Store(const double* values, CalcValue* to, int32_t n)
    {
        uintptr_t attached = 0;
        for (int32_t j = 0; j < n; ++j) {
            attached |= reinterpret_cast<uintptr_t>(to[j].extra);
            to[j].value = values[j];
        }
        if (attached != 0)
            ReleaseAttachments(to, n);
    }

    // Elements past an operand's end read as invalid, as where series of
    // unequal length meet.
    void Load(int leaf, int32_t b0, int32_t n, double* to) const
    {
        int32_t count = 0;
        const CalcValue* from = SeriesOf(leaf, count) + b0;
        const int32_t inside = std::clamp(count - b0, 0, n);
        for (int32_t j = 0; j < inside; ++j)
            to[j] = from[j].value;
        std::fill(to + inside, to + n, kInvalid);
    }

    template <class Rule>
    static void Both(double* a, const double* b, int32_t n, Rule)
    {
        for (int32_t j = 0; j < n; ++j) {
            const double x = a[j];
            const double y = b[j];
            const double v = Rule::Of(x, y);
            a[j] = ((x != kInvalid) & (y != kInvalid) & Rule::Defined(y)) ? v : kInvalid;
        }
    }

    // The same with b's first `inside` elements as the right operands; those
    // after read as invalid.
    template <class Rule>
    static void BothFrom(double* a, const CalcValue* b, int32_t inside, int32_t n, Rule)
    {
        for (int32_t j = 0; j < inside; ++j) {
            const double x = a[j];
            const double y = b[j].value;
            const double v = Rule::Of(x, y);
            a[j] = ((x != kInvalid) & (y != kInvalid) & Rule::Defined(y)) ? v : kInvalid;
        }
        std::fill(a + inside, a + n, kInvalid);
    }

    // Both on the first `inside` elements of two operands' series, written
    // to a; those after read as invalid.
    template <class Rule>
    static void LoadBoth(double* a, const CalcValue* l, const CalcValue* r, int32_t inside, int32_t n, Rule)
    {
        for (int32_t j = 0; j < inside; ++j) {
            const double x = l[j].value;
            const double y = r[j].value;
            const double v = Rule::Of(x, y);
            a[j] = ((x != kInvalid) & (y != kInvalid) & Rule::Defined(y)) ? v : kInvalid;
        }
        std::fill(a + inside, a + n, kInvalid);
    }

    // WithScalar on b's first `inside` elements, written to a; those after
    // read as invalid.
    template <bool SeriesLeft, class Rule>
    static void LoadWithScalar(double* a, const CalcValue* b, int32_t inside, double k, int32_t n, Rule)
    {
        for (int32_t j = 0; j < inside; ++j) {
            const double x = b[j].value;
            const double v = SeriesLeft ? Rule::Of(x, k) : Rule::Of(k, x);
            a[j] = ((x != kInvalid) & Rule::Defined(SeriesLeft ? k : x)) ? v : kInvalid;
        }
        std::fill(a + inside, a + n, kInvalid);
    }

    // The scalar takes part as it is, even when it is the invalid value.
    template <bool SeriesLeft, class Rule>
    static void WithScalar(double* a, double k, int32_t n, Rule)
    {
        for (int32_t j = 0; j < n; ++j) {
            const double x = a[j];
            const double v = SeriesLeft ? Rule::Of(x, k) : Rule::Of(k, x);
            a[j] = ((x != kInvalid) & Rule::Defined(SeriesLeft ? k : x)) ? v : kInvalid;
        }
    }

    CExpression* m_formula;
    ExprResult* m_result;
    std::array<std::optional<ExprResult>, kMaxLeaves> m_records;
    std::array<const CalcValue*, kMaxLeaves> m_moved{};
    std::array<int32_t, kMaxLeaves> m_movedCount{};
    int m_leaves = 0;
    std::array<Instruction, 2 * kMaxLeaves> m_program{};
    int m_steps = 0;
};

}  // namespace

bool Takes(const ExprNode* node)
{
    const Shape shape = Measure(node);
    return shape.operators >= 2 && shape.leaves <= kMaxLeaves && shape.depth <= kMaxDepth;
}

double Evaluate(CExpression* formula, ExprNode* node, ExprResult* result)
{
    Tree tree(formula, result);
    return tree.Run(node);
}

}  // namespace operator_tree
