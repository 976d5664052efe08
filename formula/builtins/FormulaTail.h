#pragma once
// A formula's lines computed again only from the bar where its bars began
// to change, as a chart needs when a pushed quote changes its newest bar:
// every node of the statements keeps its values of the last pass, and a
// pass works out each node from the first of its elements that can differ,
// the recursive averages from their state before it and the moving sums
// from the block that holds it. The values equal those of a whole
// evaluation by the engine. Made of the bar fields, numbers, parameters,
// earlier lines, the arithmetic and comparison operators, ABS, MAX, MIN and
// IF, and MA, EMA, SMA, REF, HHV, LLV, STD, SUM and AVEDEV over a constant
// length; a formula with anything else is left to the engine's whole
// evaluation.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "formula/builtins/SlideWindow.h"
#include "formula/engine/CalcValue.h"

class CExpression;
class CQKDataSource;
class CValue;
struct ExprNode;

namespace builtin {

class FormulaTail {
public:
    // True when every statement of the formula is made of what a pass can
    // resume (above).
    static bool CanResume(const CExpression* formula);
    // The same, worked out once for the formula last asked about (a
    // formula compiled again is a new one).
    bool CanResumeCached(const CExpression* formula);

    // Works out every statement of the formula over the source's bars,
    // which changed from bar `from` on since the last pass (a pass of
    // another formula, or none, starts from bar 0). False when a statement
    // could not be resumed: the state is then forgotten, the caller
    // evaluates in full, and CanResumeCached answers false for the formula.
    bool Run(CExpression* formula, CQKDataSource* source, int32_t from);
    // The next pass starts from bar 0.
    void Forget();

    size_t Lines() const { return m_lines.size(); }
    // The bars of the last pass.
    int32_t Count() const { return m_count; }
    // The values of statement i over the last pass's bars (valid until the
    // next pass), and the first of them the last pass changed.
    const CalcValue* Line(size_t i) const { return m_lines[i]; }
    int32_t ChangedFrom(size_t i) const { return m_changed[i]; }

private:
    // A node's value: a number, or its series of the pass's bars with the
    // first element that can differ from the last pass.
    struct Value {
        const CalcValue* series = nullptr;
        double number = kInvalidValue;
        int32_t from = 0;
    };
    struct RunningMark {
        int64_t at = 0;
        window::ForwardWindow<window::MomentSums> sums;
    };
    // A node's values over the pass's bars. Its room comes zeroed from the
    // system rather than written element by element first: a pass from bar
    // 0 writes every value, and no element carries an attachment.
    class NodeValues {
    public:
        CalcValue* data() { return m_data.get(); }
        // Sized to n elements; growing takes room for a session's pushed bars too.
        void Fit(size_t n);

    private:
        struct Free {
            void operator()(CalcValue* p) const;
        };
        std::unique_ptr<CalcValue, Free> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };
    struct NodeState {
        NodeValues values;
        // EMA: the running value after each bar that ends a step (steps
        // over two bars end at the second).
        std::vector<double> state;
        std::vector<uint8_t> ends;
        // MA: the moving sums before each block, and the first valid member.
        SlideMarks slide;
        // STD: the same for its moments.
        MomentMarks moments;
        // SUM over all bars so far (or a length not whole): the window's
        // sums before each block.
        std::vector<RunningMark> runs;
        int64_t firstValid = -1;
        // A call's routine, once looked up.
        const void* routine = nullptr;
    };

    Value Evaluate(const ExprNode* node);
    Value Operator(const ExprNode* node);
    Value Call(const ExprNode* node);
    Value Average(const ExprNode* node, const Value& x, int64_t w, double divisor);
    Value Total(const ExprNode* node, const Value& x, double length);
    Value RunningTotal(const ExprNode* node, const Value& x, double length);
    Value MeanDeviation(const ExprNode* node, const Value& x, double length);
    Value Select(const ExprNode* node, const Value& c, const Value& a, const Value& b);
    Value Exponential(const ExprNode* node, const Value& x, double length);
    Value Smoothed(const ExprNode* node, const Value& x, double n, double m);
    Value Reference(const ExprNode* node, const Value& x, double back);
    Value Extreme(const ExprNode* node, const Value& x, double length, bool highest);
    Value Deviation(const ExprNode* node, const Value& x, double length);
    Value Pairwise(const ExprNode* node, const Value& a, const Value& b, bool larger);
    // The node's values sized to the pass's bars.
    NodeValues& Values(const ExprNode* node);
    Value Fail();

    CExpression* m_formula = nullptr;
    CExpression* m_statement = nullptr;
    size_t m_statementIndex = 0;
    CQKDataSource* m_source = nullptr;
    int32_t m_from = 0;
    int32_t m_count = 0;
    int32_t m_lastCount = 0;
    bool m_failed = false;
    const CExpression* m_checked = nullptr;
    std::vector<const ExprNode*> m_checkedRoots;
    std::vector<const ExprNode*> m_roots;
    bool m_resumable = false;
    std::unordered_map<const ExprNode*, NodeState> m_nodes;
    // HHV and LLV's candidates, kept across passes.
    std::vector<int64_t> m_queue;
    std::unordered_map<const CValue*, size_t> m_statementOf;
    std::vector<const CalcValue*> m_lines;
    std::vector<int32_t> m_changed;
};

}  // namespace builtin
