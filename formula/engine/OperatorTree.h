#pragma once
// A tree of two-operand operators (arithmetic, comparisons, AND, OR) over
// series, evaluated in one pass: the operands that are not operators are
// evaluated as usual, then the operators run a block of bars at a time over
// buffers that stay in the cache, and the root's values are written once.
// A formula of operators over C, O, H and L thus reads each field once and
// makes one array, where node by node it made a temporary per operator.

class CExpression;
class ExprResult;
struct ExprNode;

namespace operator_tree {

// Whether node roots a tree this evaluation takes: two operators at least,
// and not more operands than it holds. Nothing is evaluated.
bool Takes(const ExprNode* node);

// Evaluates a tree Takes accepted into result, with the values, invalid
// elements and errors the operators give one at a time; the value returned
// is what the root's handler returns.
double Evaluate(CExpression* formula, ExprNode* node, ExprResult* result);

}  // namespace operator_tree
