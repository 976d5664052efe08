#include "formula/engine/OperatorTree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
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

#if defined(__GNUC__) && defined(__x86_64__)
#define TM_OPERATOR_TREE_WIDE 1
// Whether the processor has the 256-bit vector registers the steps can also
// be compiled for; asked once.
bool WideVectors()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#else
#define TM_OPERATOR_TREE_WIDE 0
#endif

// One set per thread: a tree's operands, trees among them, are all
// evaluated before its blocks run, and the blocks call nothing back.
// Made on the thread's first tree: every thread the program starts would
// otherwise clear 16 KB of its own as it starts.
Blocks& TheBlocks()
{
    thread_local std::unique_ptr<Blocks> blocks;
    if (!blocks)
        blocks = std::make_unique<Blocks>();
    return *blocks;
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
#if TM_OPERATOR_TREE_WIDE
        if (WideVectors()) {
            ExecuteWide(out, count);
            return;
        }
#endif
        ExecuteBlocks(out, count);
    }

#if TM_OPERATOR_TREE_WIDE
    // The same steps on the processor's wider vector registers, where it has
    // them: twice the bars an instruction, and a select of one. The values
    // are the same, as each operator is one rounding either way.
    [[gnu::target("avx2"), gnu::flatten]] void ExecuteWide(CalcValue* out, int32_t count)
    {
        ExecuteBlocks(out, count);
    }
#endif

    // The root's last step writes its values straight into the result's
    // elements; the steps before it into the blocks.
    void ExecuteBlocks(CalcValue* out, int32_t count)
    {
        Blocks& blocks = TheBlocks();
        const int last = m_steps - 1;
        for (int32_t b0 = 0; b0 < count; b0 += kBlock) {
            const int32_t n = std::min(kBlock, count - b0);
            int top = -1;
            for (int s = 0; s < last; ++s)
                Run(m_program[static_cast<size_t>(s)], blocks, top, b0, n, ToTop{});
            IntoElements root{out + b0};
            Run(m_program[static_cast<size_t>(last)], blocks, top, b0, n, root);
            // Attachments the elements still held go after their values.
            if (root.attached != 0)
                ReleaseAttachments(out + b0, n);
        }
    }

    // Operands of a step: a block, an operand's series read where it is, or
    // a scalar, which takes part as it is, even when it is the invalid value.
    struct FromBlock {
        const double* at;
        double operator[](int32_t j) const { return at[j]; }
        static bool Valid(double x) { return x != kInvalid; }
    };
    struct FromSeries {
        const CalcValue* at;
        double operator[](int32_t j) const { return at[j].value; }
        static bool Valid(double x) { return x != kInvalid; }
    };
    struct FromScalar {
        double k;
        double operator[](int32_t) const { return k; }
        static bool Valid(double) { return true; }
    };

    // Where a step's values go: the block it leaves on top, or the result's
    // elements, whose attachments are noted as their values are stored.
    struct ToTop {};
    struct IntoBlock {
        double* at;
        void Put(int32_t j, double v) { at[j] = v; }
    };
    struct IntoElements {
        CalcValue* at;
        uintptr_t attached = 0;
        void Put(int32_t j, double v)
        {
            attached |= reinterpret_cast<uintptr_t>(at[j].extra);
            at[j].value = v;
        }
    };
    static IntoBlock Target(ToTop, std::array<double, kBlock>& block) { return {block.data()}; }
    static IntoElements& Target(IntoElements& elements, std::array<double, kBlock>&) { return elements; }

    // The series operand of a leaf from bar b0 on, and how many of the block's
    // n bars it holds (those after read as invalid, as where series of
    // unequal length meet).
    FromSeries LeafFrom(int leaf, int32_t b0, int32_t n, int32_t& inside) const
    {
        int32_t count = 0;
        const CalcValue* from = SeriesOf(leaf, count);
        inside = std::clamp(count - b0, 0, n);
        return {from + b0};
    }

    template <class Into>
    void Run(const Instruction& in, Blocks& blocks, int& top, int32_t b0, int32_t n, Into&& into) const
    {
        int32_t inside = 0;
        switch (in.step) {
        case Step::Load: Load(in.leaf, b0, n, blocks[static_cast<size_t>(++top)].data()); break;
        case Step::Both: {
            --top;
            auto& left = blocks[static_cast<size_t>(top)];
            Apply(in.type, FromBlock{left.data()}, FromBlock{blocks[static_cast<size_t>(top) + 1].data()}, n, n,
                  Target(into, left));
            break;
        }
        case Step::BothLeaf: {
            auto& left = blocks[static_cast<size_t>(top)];
            const FromSeries right = LeafFrom(in.leaf, b0, n, inside);
            Apply(in.type, FromBlock{left.data()}, right, inside, n, Target(into, left));
            break;
        }
        case Step::LoadSeriesScalar: {
            const FromSeries left = LeafFrom(in.leaf, b0, n, inside);
            Apply(in.type, left, FromScalar{in.scalar}, inside, n, Target(into, blocks[static_cast<size_t>(++top)]));
            break;
        }
        case Step::LoadScalarSeries: {
            const FromSeries right = LeafFrom(in.leaf, b0, n, inside);
            Apply(in.type, FromScalar{in.scalar}, right, inside, n, Target(into, blocks[static_cast<size_t>(++top)]));
            break;
        }
        case Step::LoadBoth: {
            int32_t rightInside = 0;
            const FromSeries left = LeafFrom(in.leaf, b0, n, inside);
            const FromSeries right = LeafFrom(in.rightLeaf, b0, n, rightInside);
            Apply(in.type, left, right, std::min(inside, rightInside), n,
                  Target(into, blocks[static_cast<size_t>(++top)]));
            break;
        }
        case Step::SeriesScalar: {
            auto& left = blocks[static_cast<size_t>(top)];
            Apply(in.type, FromBlock{left.data()}, FromScalar{in.scalar}, n, n, Target(into, left));
            break;
        }
        case Step::ScalarSeries: {
            auto& right = blocks[static_cast<size_t>(top)];
            Apply(in.type, FromScalar{in.scalar}, FromBlock{right.data()}, n, n, Target(into, right));
            break;
        }
        case Step::Invalidate: {
            auto&& out = Target(into, blocks[static_cast<size_t>(top)]);
            for (int32_t j = 0; j < n; ++j)
                out.Put(j, kInvalid);
            break;
        }
        }
    }

    // Elements past an operand's end read as invalid.
    void Load(int leaf, int32_t b0, int32_t n, double* to) const
    {
        int32_t inside = 0;
        const FromSeries from = LeafFrom(leaf, b0, n, inside);
        for (int32_t j = 0; j < inside; ++j)
            to[j] = from[j];
        std::fill(to + inside, to + n, kInvalid);
    }

    template <class L, class R, class Out>
    static void Apply(uint8_t type, L left, R right, int32_t inside, int32_t n, Out&& out)
    {
        WithElementRule(type, [&](auto rule) { ApplyRule(rule, left, right, inside, n, out); });
    }

    // The operator on the first `inside` bars of its operands; those after
    // are invalid. The destination is worked on as a copy, so that what it
    // notes stays in a register through the loop.
    template <class Rule, class L, class R, class Out>
    static void ApplyRule(Rule, L left, R right, int32_t inside, int32_t n, Out& into)
    {
        Out out = into;
        for (int32_t j = 0; j < inside; ++j) {
            const double x = left[j];
            const double y = right[j];
            const double v = Rule::Of(x, y);
            out.Put(j, (L::Valid(x) & R::Valid(y) & Rule::Defined(y)) ? v : kInvalid);
        }
        for (int32_t j = inside; j < n; ++j)
            out.Put(j, kInvalid);
        into = out;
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
