// The evaluator: CExpression::Evaluate dispatches on the node type through a
// table of 256 handlers; a type without a handler is a name. A value is a
// scalar or kSeriesMarker, which says the series is in the result record.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/OperatorTree.h"
#include "formula/engine/PeriodReference.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"

namespace {

using OperatorHandler = double (*)(ExprNode* node, ExprResult* result, CExpression* formula, double& left,
                                   double& right, ExprResult& leftRecord, ExprResult& rightRecord);

// Nested evaluations per thread, at most: trees are bounded by the parser,
// this only guards against a chain of references the parser cannot see.
constexpr int kMaxEvaluationDepth = 2000;
// Counts the Evaluate calls now open on this thread, whichever formula they belong to, so a
// formula that refers to another formula shares one limit with it. DepthScope is what raises and
// lowers it.
thread_local int t_evaluationDepth = 0;

// A missing record counts as reporting: a caller that passes none still gets its errors recorded,
// while a record without kResultReport keeps them quiet.
bool Reporting(const ExprResult* result)
{
    return !result || result->TestFlags(kResultReport);
}

// The report test sits here so that handlers can post without checking first. Posting does not end
// the evaluation; each handler still chooses the value it returns.
void PostError(const ExprResult* result, int code, const CString& message = CString())
{
    if (Reporting(result))
        AddCompileError(code, -1, -1, message);
}

// ---- two-operand operators ----

// Moves an operand's own array of count elements into the result, so that
// the operation writes its elements in place instead of into a new array.
// A borrowed array (a bar field, a line) is never taken.
bool TakeOperandSeries(ExprResult* result, ExprResult& operand, int32_t count)
{
    // The length must match exactly, because the array becomes the whole result. With operands of
    // 100 and 80 elements the count is 100, so the 80-element array is refused even when it is
    // owned.
    if (!operand.series || operand.TestFlags(kResultBorrowed) || operand.count != count || count <= 0)
        return false;
    // The result drops whatever it held before it takes the new array, and loses the borrowed mark
    // because it now owns what it points to. Clearing the operand afterwards leaves the array with
    // one owner.
    result->FreeSeries();
    result->flags &= ~kResultBorrowed;
    result->series = operand.series;
    result->count = count;
    operand.series = nullptr;
    operand.count = 0;
    return true;
}

// Element i of a result written in place: the value, and no attachment.
inline void Store(CalcValue& element, double value)
{
    if (element.extra)
        element.Release();
    element.value = value;
}

// Shared body of the two-operand operators. Two scalars go to scalarRule, which may post an error.
// As soon as one side is a series, elementRule runs per element and validity is handled here, so
// an element rule need not test for the invalid mark.
template <class ScalarRule, class ElementRule>
double BinaryFrame(ExprNode* node, ExprResult* result, CExpression* formula, double& left, double& right,
                   ExprResult& leftRecord, ExprResult& rightRecord, ScalarRule scalarRule, ElementRule elementRule)
{
    // Operators over operators: one pass, no array per operator.
    if (result && operator_tree::Takes(node))
        return operator_tree::Evaluate(formula, node, result);
    // Both sides are evaluated before any rule is applied, the left one first. There is no short
    // cut for the logical operators: the right side of an AND is calculated even when the left
    // side is 0.
    left = formula->Evaluate(node->left, &leftRecord);
    right = formula->Evaluate(node->right, &rightRecord);
    if (!leftRecord.series && !rightRecord.series)
        return scalarRule(left, right, result);
    // This test comes after the scalar case on purpose: without a record two scalars can still be
    // combined, but a series has nowhere to go.
    if (!result)
        return kInvalidValue;
    // The result is as long as the longer series. A series of 100 with one of 80 gives 100
    // elements, of which the last 20 end up invalid; a scalar side does not count towards the
    // length.
    const int32_t count = std::max(leftRecord.series ? leftRecord.count : 0, rightRecord.series ? rightRecord.count : 0);
    // Taking an operand's array moves it, not its elements: read the operands
    // from where they are now.
    const CalcValue* a = leftRecord.series;
    const CalcValue* b = rightRecord.series;
    // The lengths are saved before an array can be taken, since TakeOperandSeries sets the
    // operand's count to 0 and the loops below would then run over nothing.
    const int32_t aCount = leftRecord.count;
    const int32_t bCount = rightRecord.count;
    // Operands are read before their element is written, so an operand's
    // own array can take the results; otherwise an array sized to write.
    // Every element is written below, the invalid ones too, so neither
    // needs a fill of its own first.
    const bool leftInPlace = TakeOperandSeries(result, leftRecord, count);
    // The order of the alternatives matters: at most one operand gives up its array, the left one
    // by preference, and a new array is sized only when neither could be used.
    const bool sized = leftInPlace || TakeOperandSeries(result, rightRecord, count) || result->SetSizeToWrite(count);
    CalcValue* out = result->series;
    if (!sized || !out)
        return kInvalidValue;
    // Attachments the elements held are noted as the loops go and given
    // back after them, so that the loops store plain values without a call
    // in their way and read each element once.
    uintptr_t attached = 0;
    int32_t written = result->count;
    // With in-place results, out is the same array as a or b. Each loop therefore loads its
    // operand values for element i before it writes element i, and no element looks at a
    // neighbour.
    if (a && b) {
        // Series of unequal length meet only where both have elements.
        const int32_t n = std::min({aCount, bCount, result->count});
        for (int32_t i = 0; i < n; ++i) {
            const double x = a[i].value;
            const double y = b[i].value;
            const double v = elementRule(x, y);
            // Or-ing the pointers gives a value other than 0 as soon as one element had an
            // attachment, so one test after the loop decides whether the release pass is needed.
            attached |= reinterpret_cast<uintptr_t>(out[i].extra);
            // The single & evaluates both tests without a branch. The rule has already run on
            // invalid operands as well; its value is simply discarded here in favour of the
            // invalid mark.
            out[i].value = ((x != kInvalidValue) & (y != kInvalidValue)) ? v : kInvalidValue;
        }
        // The part that only the longer series covers. In the 100 and 80 case this writes elements
        // 80 to 99, which may still hold the operand's own values when its array was taken.
        for (int32_t i = n; i < result->count; ++i) {
            attached |= reinterpret_cast<uintptr_t>(out[i].extra);
            out[i].value = kInvalidValue;
        }
    } else if (a) {
        // The scalar takes part as it is, even when it is the invalid value.
        const int32_t n = std::min(aCount, result->count);
        // The invalid mark is a large number here, not a special case. For an element of 10 and an
        // invalid scalar on the right, HandleLess stores 1, whereas two scalars with one of them
        // invalid give 0.
        const double y = right;
        for (int32_t i = 0; i < n; ++i) {
            const double x = a[i].value;
            const double v = elementRule(x, y);
            attached |= reinterpret_cast<uintptr_t>(out[i].extra);
            out[i].value = x != kInvalidValue ? v : kInvalidValue;
        }
        written = n;
    } else {
        const int32_t n = std::min(bCount, result->count);
        const double x = left;
        for (int32_t i = 0; i < n; ++i) {
            const double y = b[i].value;
            const double v = elementRule(x, y);
            attached |= reinterpret_cast<uintptr_t>(out[i].extra);
            out[i].value = y != kInvalidValue ? v : kInvalidValue;
        }
        written = n;
    }
    // Only elements the loops looked at are covered by the collected bits, so this pass stops at
    // written; the elements after that are handed over separately below.
    if (attached != 0)
        ReleaseAttachments(out, written);
    ReleaseAttachments(out + written, result->count - written);
    return kSeriesMarker;
}

// Validity is an exact comparison with the mark, so it works only while the mark is passed along
// unchanged. Arithmetic done on the mark would give a number that counts as valid.
bool EitherInvalid(double a, double b) { return a == kInvalidValue || b == kInvalidValue; }

// Scalar rule of the arithmetic operators: one invalid operand makes the answer invalid, and op is
// not called at all.
template <class Op>
double Arithmetic(double a, double b, Op op)
{
    return EitherInvalid(a, b) ? kInvalidValue : op(a, b);
}

// Scalar rule of the relations and logical operators: an invalid operand makes the answer 0, not
// invalid. This differs from a series, where BinaryFrame keeps an element invalid if its series
// operand is invalid there.
template <class Cmp>
double Comparison(double a, double b, Cmp cmp)
{
    return EitherInvalid(a, b) ? 0.0 : (cmp(a, b) ? 1.0 : 0.0);
}

// Builds one handler with the signature of the table from two expressions. The scalar one sees a,
// b and the record r; the element one sees only a and b. A comma inside either must stay within
// parentheses, or the preprocessor splits the argument. Neither lambda captures anything.
#define TM_BINARY_HANDLER(name, scalarExpr, elementExpr)                                                        \
    double name(ExprNode* node, ExprResult* result, CExpression* formula, double& left, double& right,          \
                ExprResult& leftRecord, ExprResult& rightRecord)                                                \
    {                                                                                                           \
        return BinaryFrame(                                                                                     \
            node, result, formula, left, right, leftRecord, rightRecord,                                        \
            [](double a, double b, ExprResult* r) -> double {                                                   \
                (void)r;                                                                                        \
                return scalarExpr;                                                                              \
            },                                                                                                  \
            [](double a, double b) -> double { return elementExpr; });                                          \
    }

// Relations and logical operators yield 1 or 0, and any number other than 0 counts as true, so 3
// AND -2 gives 1. Equality compares doubles exactly, with no tolerance.
TM_BINARY_HANDLER(HandleAdd, Arithmetic(a, b, [](double x, double y) { return x + y; }), a + b)
TM_BINARY_HANDLER(HandleSub, Arithmetic(a, b, [](double x, double y) { return x - y; }), a - b)
TM_BINARY_HANDLER(HandleMul, Arithmetic(a, b, [](double x, double y) { return x * y; }), a * b)
TM_BINARY_HANDLER(HandlePower, Arithmetic(a, b, [](double x, double y) { return std::pow(x, y); }), std::pow(a, b))
TM_BINARY_HANDLER(HandleLess, Comparison(a, b, [](double x, double y) { return x < y; }), a < b ? 1.0 : 0.0)
TM_BINARY_HANDLER(HandleGreater, Comparison(a, b, [](double x, double y) { return x > y; }), a > b ? 1.0 : 0.0)
TM_BINARY_HANDLER(HandleEqual, Comparison(a, b, [](double x, double y) { return x == y; }), a == b ? 1.0 : 0.0)
TM_BINARY_HANDLER(HandleGreaterEqual, Comparison(a, b, [](double x, double y) { return x >= y; }), a >= b ? 1.0 : 0.0)
TM_BINARY_HANDLER(HandleLessEqual, Comparison(a, b, [](double x, double y) { return x <= y; }), a <= b ? 1.0 : 0.0)
TM_BINARY_HANDLER(HandleNotEqual, Comparison(a, b, [](double x, double y) { return x != y; }), a != b ? 1.0 : 0.0)
TM_BINARY_HANDLER(HandleOr, Comparison(a, b, [](double x, double y) { return x != 0.0 || y != 0.0; }),
                  (a != 0.0 || b != 0.0) ? 1.0 : 0.0)
TM_BINARY_HANDLER(HandleAnd, Comparison(a, b, [](double x, double y) { return x != 0.0 && y != 0.0; }),
                  (a != 0.0 && b != 0.0) ? 1.0 : 0.0)

#undef TM_BINARY_HANDLER

double HandleDiv(ExprNode* node, ExprResult* result, CExpression* formula, double& left, double& right,
                 ExprResult& leftRecord, ExprResult& rightRecord)
{
    // Written out instead of using the macro because its scalar rule needs several statements and
    // reports through the record.
    return BinaryFrame(
        node, result, formula, left, right, leftRecord, rightRecord,
        [](double a, double b, ExprResult* r) -> double {
            if (EitherInvalid(a, b))
                return kInvalidValue;
            // The divisor is tested before dividing, so no infinity enters the results: 6 / 3
            // gives 2, while 6 / 0 posts the error and gives the invalid mark.
            if (b == 0.0) {
                PostError(r, kErrDivideByZero);
                return kInvalidValue;
            }
            return a / b;
        },
        // In a series a zero divisor leaves the element invalid, silently.
        [](double a, double b) -> double { return b == 0.0 ? kInvalidValue : a / b; });
}

// ---- one-operand operators ----

template <class ScalarRule, class ElementRule>
double UnaryFrame(ExprNode* operand, ExprResult* result, CExpression* formula, double& value, ExprResult& record,
                  ScalarRule scalarRule, ElementRule elementRule)
{
    // The operand is a parameter of its own, not read from a node, because HandleNot passes the
    // right child and the other callers pass the left one.
    value = formula->Evaluate(operand, &record);
    if (!record.series)
        return scalarRule(value, result);
    if (!result)
        return kInvalidValue;
    const int32_t count = record.count;
    const CalcValue* in = record.series;  // where it stays if the result takes it
    // In place, or into an array sized to write: every element is written.
    const bool sized = TakeOperandSeries(result, record, count) || result->SetSizeToWrite(count);
    CalcValue* out = result->series;
    if (!sized || !out)
        return kInvalidValue;
    const int32_t n = std::min(count, result->count);
    // x is read before Store writes, since in and out are the same array when the operand's array
    // was taken. Store also drops an attachment left on the element, so the result carries plain
    // values only.
    for (int32_t i = 0; i < n; ++i) {
        const double x = in[i].value;
        Store(out[i], x != kInvalidValue ? elementRule(x) : kInvalidValue);
    }
    return kSeriesMarker;
}

// Both expressions are evaluated only for a valid x; the invalid mark passes through untouched.
// They are given separately because an operator may accept other arguments in a series than as a
// scalar.
#define TM_UNARY_HANDLER(name, scalarExpr, elementExpr)                                                          \
    double name(ExprNode* node, ExprResult* result, CExpression* formula, double& left, double& right,          \
                ExprResult& leftRecord, ExprResult& rightRecord)                                                \
    {                                                                                                           \
        return UnaryFrame(                                                                                      \
            node->left, result, formula, left, leftRecord,                                                      \
            [](double x, ExprResult* r) -> double {                                                             \
                (void)r;                                                                                        \
                return x == kInvalidValue ? kInvalidValue : (scalarExpr);                                       \
            },                                                                                                  \
            [](double x) -> double { return elementExpr; });                                                    \
    }

// HandleTg and HandleAtg match HandleTan and HandleAtan for scalars, but in a series they keep
// only elements above 0: an element of -1 becomes invalid there, while HandleTan gives tan(-1).
TM_UNARY_HANDLER(HandleAbs, std::fabs(x), std::fabs(x))
TM_UNARY_HANDLER(HandleSin, std::sin(x), std::sin(x))
TM_UNARY_HANDLER(HandleCos, std::cos(x), std::cos(x))
TM_UNARY_HANDLER(HandleExp, std::exp(x), std::exp(x))
TM_UNARY_HANDLER(HandleTg, std::tan(x), x > 0.0 ? std::tan(x) : kInvalidValue)
TM_UNARY_HANDLER(HandleTan, std::tan(x), std::tan(x))
TM_UNARY_HANDLER(HandleCtg, 1.0 / std::tan(x), 1.0 / std::tan(x))
TM_UNARY_HANDLER(HandleAsin, std::asin(x), std::asin(x))
TM_UNARY_HANDLER(HandleAcos, std::acos(x), std::acos(x))
TM_UNARY_HANDLER(HandleAtg, std::atan(x), x > 0.0 ? std::atan(x) : kInvalidValue)
TM_UNARY_HANDLER(HandleAtan, std::atan(x), std::atan(x))

#undef TM_UNARY_HANDLER

double HandleNot(ExprNode* node, ExprResult* result, CExpression* formula, double& left, double&,
                 ExprResult& leftRecord, ExprResult&)
{
    // The parser puts the operand of the prefix "!" in the right child.
    return UnaryFrame(
        node->right, result, formula, left, leftRecord,
        [](double x, ExprResult*) -> double { return x == kInvalidValue ? 0.0 : (x == 0.0 ? 1.0 : 0.0); },
        [](double x) -> double { return x == 0.0 ? 1.0 : 0.0; });
}

// Accepts 0, unlike HandleLogx. A negative scalar posts the same error code the logarithm uses; a
// negative element in a series becomes invalid without a message, so 4, -1, 9 gives 2, invalid, 3.
double HandleSqrt(ExprNode* node, ExprResult* result, CExpression* formula, double& left, double&,
                  ExprResult& leftRecord, ExprResult&)
{
    return UnaryFrame(
        node->left, result, formula, left, leftRecord,
        [](double x, ExprResult* r) -> double {
            if (x == kInvalidValue)
                return kInvalidValue;
            if (x < 0.0) {
                PostError(r, kErrLogArgument);
                return kInvalidValue;
            }
            return std::sqrt(x);
        },
        [](double x) -> double { return x >= 0.0 ? std::sqrt(x) : kInvalidValue; });
}

// Natural logarithm. 0 is refused together with the negative numbers, with an error for a scalar
// and an invalid element in a series; 1 gives 0.
double HandleLogx(ExprNode* node, ExprResult* result, CExpression* formula, double& left, double&,
                  ExprResult& leftRecord, ExprResult&)
{
    return UnaryFrame(
        node->left, result, formula, left, leftRecord,
        [](double x, ExprResult* r) -> double {
            if (x == kInvalidValue)
                return kInvalidValue;
            if (x <= 0.0) {
                PostError(r, kErrLogArgument);
                return kInvalidValue;
            }
            return std::log(x);
        },
        [](double x) -> double { return x > 0.0 ? std::log(x) : kInvalidValue; });
}

// ---- literals and statements ----

double HandleNumber(ExprNode* node, ExprResult*, CExpression*, double&, double&, ExprResult&, ExprResult&)
{
    return node->number;
}

// The statements below the node are not visited from here. The lines they define are calculated
// one by one through their symbols, so the 0 is only a neutral value.
double HandleStatements(ExprNode*, ExprResult*, CExpression*, double&, double&, ExprResult&, ExprResult&)
{
    return 0.0;
}

// Returns 0 instead of the invalid mark, so an operator around it goes on with a valid operand;
// the posted error is the only sign of the failure.
double HandleBadRelation(ExprNode*, ExprResult* result, CExpression*, double&, double&, ExprResult&, ExprResult&)
{
    PostError(result, kErrBadOperator);
    return 0.0;
}

// Registers a name in the formula and calculates nothing. It returns the invalid mark on success
// and on failure alike, so a caller learns of a failure from the posted error, not from the value.
double HandleDefinition(ExprNode* node, ExprResult* result, CExpression* formula, double&, double&, ExprResult&,
                        ExprResult&)
{
    if (!(node->flags & kNodeDefineNow))
        return kInvalidValue;
    const CString* written = node->left ? node->left->GetText() : nullptr;
    if (!written || written->IsEmpty())
        return kInvalidValue;
    // The same folded, upper-case form is used for the lookup and for storing, so two spellings
    // that differ only in case collide as one name.
    CString name = FoldFullWidthName(*written);
    name.MakeUpper();
    int16_t kind = kResolveNone;
    // Any name Resolve can find is refused, not just an earlier line of this formula. The kind is
    // filled in because the call needs it, but does not matter here.
    if (formula->Resolve(name, kind, -1)) {
        PostError(result, kErrNameExists, name);
        return kInvalidValue;
    }
    // The new symbol gets its own copy of the right-hand tree, independent of the tree being
    // walked. NodePtr holds the copy until release() passes it to the sub-expression.
    NodePtr copy(CopyTree(node->right));
    if (!copy) {
        PostError(result, kErrCopyFailed);
        return kInvalidValue;
    }
    auto expression = std::make_unique<CExpression>();
    expression->BindSubExpression(formula, copy.release());
    auto value = std::make_unique<CExpValue>();
    // Both definition node types come through this handler; this flag is what sets an output line
    // apart from a variable that only other lines use.
    if (node->type == kNodeDefineLine)
        value->SetFlags(kValueOutputLine);
    value->SetData(expression.release());
    formula->AddVariable(name, value.release());
    return kInvalidValue;
}

// Attaches the attributes written after a line (colours, styles) to the line
// defined last. Runs while the formula compiles, when it has local symbols.
void AttachAttributes(ExprNode* node, ExprResult* result, CExpression* formula)
{
    CSymbolMap* locals = formula->GetLocals();
    CValue* last = locals->GetLastInOrder();
    auto* line = CExpValue::FromValue(last);
    if (!line || !line->GetFormula())
        return;
    ExprNode* start = nullptr;
    // An unnamed line keeps the attributes in its own tree, so the walk starts at its root. A
    // named line must be found in the tree at hand; if its name is not there, start stays null and
    // nothing is attached.
    if (line->TestFlags(kValueUnnamedLine)) {
        start = line->GetFormula()->GetRoot();
    } else {
        const CString key = locals->FindKeyOf(last);
        for (ExprNode* n = node; n; n = n->left) {
            if (const CString* text = n->GetText(); text && FoldFullWidthName(*text).CompareNoCase(key) == 0) {
                // Starts at the top node, not at n: the match only proves that this comma chain
                // belongs to the line, and the attributes hang on the nodes above the name.
                start = node;
                break;
            }
        }
    }
    // Follows the left children and copies each right child. For a chain ((X, c1), c2) it attaches
    // c2 first, then c1, and stops at X, so attributes are added from the last written to the
    // first.
    for (ExprNode* current = start; current && current->type == kNodeComma; current = current->left) {
        NodePtr copy(CopyTree(current->right));
        if (!copy) {
            PostError(result, kErrCopyFailed);
            return;
        }
        auto expression = std::make_unique<CExpression>();
        expression->BindSubExpression(line->GetFormula(), copy.release());
        auto attribute = std::make_unique<CExpValue>();
        attribute->SetData(expression.release());
        line->AddAttribute(attribute.release());
    }
}

double HandleComma(ExprNode* node, ExprResult* result, CExpression* formula, double& left, double& right,
                   ExprResult& leftRecord, ExprResult& rightRecord)
{
    // The comma has two roles. Once the formula has local symbols it attaches attributes to the
    // last line and has no value; otherwise it picks a value from its two sides.
    if (formula->GetLocals() && formula->GetLocals()->GetCount() > 0) {
        AttachAttributes(node, result, formula);
        return kInvalidValue;
    }
    left = formula->Evaluate(node->left, &leftRecord);
    right = formula->Evaluate(node->right, &rightRecord);
    // The left scalar wins unless it is invalid: (5, 3) gives 5, and an invalid left side gives 3.
    if (!leftRecord.series && !rightRecord.series)
        return left != kInvalidValue ? left : right;
    if (!result)
        return kInvalidValue;
    const int32_t count = std::max(leftRecord.series ? leftRecord.count : 0, rightRecord.series ? rightRecord.count : 0);
    result->SetSize(count, CalcValue(kInvalidValue));
    if (!result->series)
        return kInvalidValue;
    // A series is preferred to a scalar and the left series to the right one, but the length is
    // that of the longer. With 80 elements on the left and 100 on the right, the first 80 come
    // from the left and the last 20 stay invalid.
    const ExprResult& source = leftRecord.series ? leftRecord : rightRecord;
    // Only the drawing mark is carried over. Elements are copied with their attachments, which is
    // why the comma is not listed among the plain series operators.
    result->SetFlags(source.flags & kResultDrawing);
    const int32_t n = std::min(source.count, result->count);
    for (int32_t i = 0; i < n; ++i)
        result->series[i].CopyWithExtra(&source.series[i]);
    return kSeriesMarker;
}

// ---- calls and references ----

double CallBuiltin(BuiltinCallRecord* record, ExprResult* result, CExpression* formula)
{
    if (!record || !record->function) {
        PostError(result, kErrNoFunction);
        return kInvalidValue;
    }
    // A routine always gets a record to leave a series in.
    ExprResult scratch(0u);
    ExprResult* target = result ? result : &scratch;
    double value = kInvalidValue;
    // A negative status means the routine delivered a value; 0 or more means it did not, and
    // whatever it left in value is ignored.
    const int status = record->function->Call(formula, &record->args, target, &value);
    if (status >= 0)
        return kInvalidValue;
    // The series would be in scratch, which ends with this call, so the marker must not reach a
    // caller that passed no record.
    if (!result && value == kSeriesMarker)
        return kInvalidValue;
    return value;
}

double HandleCall(ExprNode* node, ExprResult* result, CExpression* formula, double&, double&, ExprResult&,
                  ExprResult&)
{
    return CallBuiltin(node->GetCall(), result, formula);
}

CQKDataSource* SourceInForce(ExprResult* result, CExpression* formula);

double HandleSwitch(ExprNode* node, ExprResult* result, CExpression* formula, double&, double&, ExprResult&,
                    ExprResult&)
{
    DataSourceHolder* holder = node->GetSourceHolder();
    // The base source is attached before the bars are loaded, because the load lines up the other
    // stock's dates with that base.
    if (holder && holder->source) {
        // The other stock's bars line up with the bars the formula runs on,
        // which its caller may have given it rather than made the default.
        holder->source->AttachIndexSource(SourceInForce(result, formula));
        holder->source->LoadReferenceBars(CString());
    }
    BuiltinCallRecord* record = node->right ? node->right->GetCall() : nullptr;
    if (!record || !record->function) {
        PostError(result, kErrNoFunction);
        return kInvalidValue;
    }
    // The routines take the other stock's source through the formula; the
    // source in force before is restored afterwards.
    CQKDataSource** saved = formula->GetSourceSlot();
    // The formula holds the address of a source pointer, not the source itself, so the holder must
    // stay alive during the call. The returns above come before this change and so need no
    // restoring.
    formula->SetSourceSlot(holder ? &holder->source : nullptr);
    const double value = CallBuiltin(record, result, formula);
    formula->SetSourceSlot(saved);
    return value;
}

// Every symbol up to the target is calculated in definition order, so the
// target finds the series of the names it uses; the target goes into copyTo.
void CalculateUpTo(CSymbolMap* locals, CValue* target, ExprResult* copyTo)
{
    std::vector<std::unique_ptr<IndicatorLine>> lines;
    std::vector<CExpValue*> calculated;
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        CValue* symbol = locals->GetOrderAt(i);
        if (!symbol)
            continue;
        // Each symbol gets a line of its own that lives until the function ends, since later
        // symbols read the series of earlier ones through their ranges. Holding pointers keeps the
        // lines in place while the vector grows.
        lines.push_back(std::make_unique<IndicatorLine>());
        if (auto* value = CExpValue::FromValue(symbol))
            calculated.push_back(value);
        if (symbol == target) {
            // For symbols A, B, C and target B, A and B are calculated and C is not. The two zeros
            // ask for a first, full calculation; only the target's result leaves this function,
            // through copyTo.
            symbol->CalculateLine(lines.back().get(), 0, 0, copyTo, nullptr);
            break;
        }
        symbol->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
    }
    // The temporary lines go; no range may keep pointing into them.
    for (CExpValue* value : calculated)
        value->GetRange() = LineRange{};
}

// The source the calling formula's routines would read.
CQKDataSource* SourceInForce(ExprResult* result, CExpression* formula)
{
    // The record's source comes first, then the formula's, then the default. CalculateOnPeriod
    // relies on this order: setting the source in its record is enough to redirect nested
    // references.
    if (result && result->source)
        return result->source;
    if (CQKDataSource* held = formula ? formula->GetDataSource() : nullptr)
        return held;
    return GetDefaultDataSource();
}

// Points the referenced formula and each of its lines at a source for as
// long as it lives, then puts the slots back.
class SourceSlotsScope {
public:
    SourceSlotsScope(CExpression* referenced, CSymbolMap* locals, CQKDataSource** slot)
    {
        // Each line has an expression with a slot of its own, so pointing only the outer formula
        // would leave the lines reading their former source. The variable behind slot must outlive
        // this object.
        Point(referenced, slot);
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
            if (auto* value = CExpValue::FromValue(locals->GetOrderAt(i)))
                Point(value->GetFormula(), slot);
        }
    }
    ~SourceSlotsScope()
    {
        // Restoring backwards matters if a formula was pointed twice: its second entry holds the
        // temporary slot and its first the original one, so the original is put back last.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->first->SetSourceSlot(it->second);
    }
    SourceSlotsScope(const SourceSlotsScope&) = delete;
    SourceSlotsScope& operator=(const SourceSlotsScope&) = delete;

private:
    void Point(CExpression* formula, CQKDataSource** slot)
    {
        if (!formula)
            return;
        m_saved.emplace_back(formula, formula->GetSourceSlot());
        formula->SetSourceSlot(slot);
    }
    std::vector<std::pair<CExpression*, CQKDataSource**>> m_saved;
};

// The target line calculated on the bars of another period, each current
// bar taking the value of the period bar that holds it. Without bars that
// merge into the period every bar is invalid.
double CalculateOnPeriod(CExpression* referenced, CSymbolMap* locals, CValue* target, const CString& keyword,
                         ExprResult* result, CExpression* formula)
{
    CQKDataSource* base = SourceInForce(result, formula);
    if (!base || !result)
        return kInvalidValue;
    PeriodBars period;
    // When the bars already have the wanted period, merging and mapping back are skipped and the
    // line is calculated directly into the caller's record.
    if (MergeIntoPeriod(*base, keyword, period) && period.samePeriod) {
        CalculateUpTo(locals, target, result);
        return result->series ? kSeriesMarker : 0.0;
    }
    const int32_t count = base->GetBarCount();
    if (count <= 0)
        return kInvalidValue;
    // The full length is filled with the invalid mark first. That is already the answer when no
    // period bars exist, and it covers every bar that finds no owner below.
    result->SetSize(count, CalcValue(kInvalidValue));
    if (period.bars.empty() || !result->series)
        return kSeriesMarker;

    // A temporary source for the same stock. It does not own its bars, so period must outlive it,
    // which the order of the declarations ensures. The divisors and decimals come from the base,
    // so values are scaled alike.
    CQKDataSource periodSource(base->GetRequest(), period.periodFlags);
    periodSource.SetStock(base->GetRequest(), period.periodCode);
    periodSource.LoadBars(period.bars.data(), static_cast<int32_t>(period.bars.size()),
                          static_cast<int32_t>(base->GetVolumeDivisor()), static_cast<int32_t>(base->GetAmountDivisor()),
                          base->GetOptionWord(), static_cast<int32_t>(base->GetPriceDivisor()), base->GetDecimals(),
                          kFieldAll, 0);
    ExprResult periodResult(0u);
    periodResult.source = &periodSource;
    // The block ends the scope before this function returns, so no formula is left with a slot
    // that points at this local variable.
    CQKDataSource* slot = &periodSource;
    {
        SourceSlotsScope scope(referenced, locals, &slot);
        CalculateUpTo(locals, target, &periodResult);
    }
    // Gives for each current bar the index of its period bar. If days 0 to 4 fall in week 0 and
    // days 5 to 9 in week 1, day 7 takes element 1 of the weekly series. Attachments are not
    // carried over.
    const std::vector<int32_t> owner = PeriodBarOfEachBar(*base, period.bars);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t p = owner[static_cast<size_t>(i)];
        if (p >= 0 && p < periodResult.count && periodResult.series)
            result->series[i].value = periodResult.series[p].value;
    }
    return kSeriesMarker;
}

double HandleReference(ExprNode* node, ExprResult* result, CExpression* formula, double&, double&, ExprResult&,
                       ExprResult&)
{
    FormulaReferenceRecord* record = node->GetReference();
    CExpression* copy = record && record->value ? record->value->GetCompiledFormula() : nullptr;
    CSymbolMap* locals = copy ? copy->GetLocals() : nullptr;
    int16_t outputs = 0;
    if (locals)
        locals->CountOutputs(outputs);
    CValue* target = nullptr;
    // Without a line name the reference means the line defined last. A name that Lookup does not
    // find leaves target null, which ends in the same error as a formula without outputs.
    if (locals && outputs > 0) {
        if (record->lineName.IsEmpty())
            target = locals->GetLastInOrder();
        else
            locals->Lookup(record->lineName, target);
    }
    if (!target) {
        PostError(result, kErrReference);
        return kInvalidValue;
    }
    // A period written with the reference: the line is calculated on that
    // period's bars, not on the current ones.
    const ExprNode* suffix = node->right;
    // Only a switch node whose text is a period keyword changes the bars; with any other suffix
    // the line is calculated on the current ones.
    const CString* keyword = suffix && suffix->type == kNodeSwitch ? suffix->GetText() : nullptr;
    if (keyword && IsPeriodKeyword(*keyword))
        return CalculateOnPeriod(copy, locals, target, *keyword, result, formula);
    CalculateUpTo(locals, target, result);
    return result && result->series ? kSeriesMarker : 0.0;
}

struct OperatorTable {
    // Indexed by node type. An entry left null makes Evaluate treat the node as a name, so a new
    // operator without an entry here would end up as a name lookup.
    OperatorHandler handlers[256] = {};
    // Lets CalculateLine skip its search for attachments on invalid elements. Set it only for
    // operators whose results hold no attachments; calls and commas stay false because theirs may.
    bool plainSeries[256] = {};

    OperatorTable()
    {
        handlers[kNodeNot] = HandleNot;
        handlers[kNodeMul] = HandleMul;
        handlers[kNodeAdd] = HandleAdd;
        handlers[kNodeSub] = HandleSub;
        handlers[kNodeDiv] = HandleDiv;
        handlers[kNodeLess] = HandleLess;
        handlers[kNodeEqual] = HandleEqual;
        handlers[kNodeGreater] = HandleGreater;
        handlers[kNodeNumber] = HandleNumber;
        handlers[kNodePower] = HandlePower;
        handlers[kNodeAbs] = HandleAbs;
        handlers[kNodeSin] = HandleSin;
        handlers[kNodeCos] = HandleCos;
        handlers[kNodeExp] = HandleExp;
        handlers[kNodeSqrt] = HandleSqrt;
        handlers[kNodeLogx] = HandleLogx;
        handlers[kNodeTg] = HandleTg;
        handlers[kNodeCtg] = HandleCtg;
        handlers[kNodeAsin] = HandleAsin;
        handlers[kNodeAcos] = HandleAcos;
        handlers[kNodeAtg] = HandleAtg;
        handlers[kNodeGreaterEqual] = HandleGreaterEqual;
        handlers[kNodeLessEqual] = HandleLessEqual;
        handlers[kNodeNotEqual] = HandleNotEqual;
        handlers[kNodeOr] = HandleOr;
        handlers[kNodeAnd] = HandleAnd;
        handlers[kNodeStatements] = HandleStatements;
        handlers[kNodeComma] = HandleComma;
        handlers[kNodeDefineVar] = HandleDefinition;
        handlers[kNodeDefineLine] = HandleDefinition;
        handlers[kNodeCall] = HandleCall;
        handlers[kNodeReference] = HandleReference;
        handlers[kNodeSwitch] = HandleSwitch;
        handlers[kNodeTan] = HandleTan;
        handlers[kNodeAtan] = HandleAtan;
        handlers[kNodeBadRelation] = HandleBadRelation;
        // The operators write every element of the series they make, and
        // leave none with an attachment.
        for (const uint8_t type : {kNodeNot, kNodeMul, kNodeAdd, kNodeSub, kNodeDiv, kNodeLess, kNodeEqual,
                                   kNodeGreater, kNodePower, kNodeAbs, kNodeSin, kNodeCos, kNodeExp, kNodeSqrt,
                                   kNodeLogx, kNodeTg, kNodeCtg, kNodeAsin, kNodeAcos, kNodeAtg, kNodeGreaterEqual,
                                   kNodeLessEqual, kNodeNotEqual, kNodeOr, kNodeAnd, kNodeTan, kNodeAtan})
            plainSeries[type] = true;
    }
};

// Filled once, on first use (thread-safe static initialisation).
const OperatorTable& GetOperatorTable()
{
    static const OperatorTable table;
    return table;
}

// Copies every valid element with its attachment; elements without one on
// either side are plain value copies.
void CopyValidElements(const CalcValue* from, CalcValue* to, int32_t count)
{
    if (!from || !to)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const double v = from[i].value;
        // An invalid element is skipped, not copied, so the target keeps what it had there. A
        // target for a first calculation must therefore be filled beforehand.
        if (v == kInvalidValue)
            continue;
        if (!from[i].extra && !to[i].extra)
            to[i].value = v;
        else
            to[i].CopyWithExtra(&from[i]);
    }
}

// Ties the count to a block, so that each way out of Evaluate lowers it again.
class DepthScope {
public:
    DepthScope() { ++t_evaluationDepth; }
    ~DepthScope() { --t_evaluationDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

}  // namespace

// Builds the table ahead of the first evaluation; further calls find it already built and do
// nothing.
void InitOperatorTable()
{
    GetOperatorTable();
}

double CExpression::Evaluate(ExprNode* node, ExprResult* result)
{
    if (!node || node->type == kNodeNone) {
        if (result && !result->TestFlags(kResultReport))
            return kInvalidValue;
        AddCompileError(kErrUnknownNode, -1, -1);
        return kInvalidValue;
    }
    // Tested before the count is raised, so at most 2000 calls are open at once. Going deeper
    // gives the invalid mark without posting an error.
    if (t_evaluationDepth >= kMaxEvaluationDepth)
        return kInvalidValue;
    DepthScope depth;
    double left = kInvalidValue;
    double right = kInvalidValue;
    // One record for each operand, alive until the handler returns. Handlers can point into these
    // series while they work, but must move or copy what the result is to keep.
    ExprResult leftRecord(result);
    ExprResult rightRecord(result);
    if (OperatorHandler handler = GetOperatorTable().handlers[node->type])
        return handler(node, result, this, left, right, leftRecord, rightRecord);
    return EvaluateIdentifier(node, result);
}

double CExpression::EvaluateIdentifier(ExprNode* node, ExprResult* result)
{
    const CString* name = node ? node->GetText() : nullptr;
    if (!name) {
        PostError(result, kErrNoName);
        return kInvalidValue;
    }
    int16_t kind = kResolveNone;
    CValue* symbol = Resolve(*name, kind, -1);
    if (!symbol || kind == kResolveNone) {
        PostError(result, kErrUndefinedVariable);
        return kInvalidValue;
    }
    // A line of this formula is not calculated again here: its range must already hold the series.
    // That is why symbols are calculated in definition order, and a line read too early gives the
    // invalid mark without an error.
    if (kind == kResolveLocal) {
        auto* line = CExpValue::FromValue(symbol);
        if (!line || !line->HasRangeSeries())
            return kInvalidValue;
        const LineRange& range = line->GetRange();
        // A caller that wants a single bar gets that element as a scalar. An index outside the
        // range falls through to the whole series.
        if (result && result->TestFlags(kResultSingleBar) && result->barIndex >= 0 && result->barIndex < range.count)
            return range.series[result->barIndex].value;
        if (!result)
            return kInvalidValue;
        // Nothing is copied: the result points at the line's own elements. The borrowed mark keeps
        // TakeOperandSeries from writing an operator's results over the line.
        result->Borrow(range.series, range.count);
        return kSeriesMarker;
    }
    return symbol->GetValue(result);
}

// Calculates the root into a line. An empty line with begin and end both 0 means a first
// calculation; otherwise only bars from begin up to, but not including, end are refreshed. It
// returns 0 for a missing line, a negative begin or an empty formula, and 1 otherwise, even if no
// element changed.
int CExpression::CalculateLine(IndicatorLine* line, int32_t begin, int32_t end, ExprResult* copyTo, LineRange* range)
{
    if (!line || begin < 0)
        return 0;
    ExprResult local(0u);
    if (!m_root)
        return 0;
    const double value = Evaluate(m_root, &local);
    const bool plain = GetOperatorTable().plainSeries[m_root->type];
    line->flags |= local.flags & (kResultDrawing | kResultVertLine);

    if (!local.series) {
        // Truncated to an integer, the invalid mark is 2147483647.
        if (value >= 2147483647.0 && value < 2147483648.0)
            return 1;
        if (!line->series && begin == 0 && end == 0) {
            // A first calculation of a scalar line: the value holds at every
            // bar of the data source, so the names after it can use it.
            CQKDataSource* source = GetDataSource();
            if (!source)
                source = GetDefaultDataSource();
            const int32_t bars = source ? source->GetBarCount() : 0;
            if (bars <= 0)
                return 1;
            // The scalar is spread over all bars: a formula of 5 on 250 bars makes a line of 250
            // fives, and copyTo gets the same length and value.
            line->ResizeSeries(bars, line->count);
            for (int32_t i = 0; line->series && i < line->count; ++i)
                line->series[i].value = value;
            if (copyTo) {
                copyTo->SetSize(bars, CalcValue(value));
            }
            if (range) {
                range->begin = 0;
                range->count = line->count;
            }
            return 1;
        }
        // The end is cut to the line's length, so with 100 elements an end of 120 stops after
        // element 99. Old attachments are released because a scalar brings none.
        const int32_t last = std::min(end, line->count);
        for (int32_t i = begin; line->series && i < last; ++i) {
            line->series[i].Release();
            line->series[i].value = value;
        }
        return 1;
    }

    if (!line->series && begin == 0 && end == 0) {
        if (copyTo)
            copyTo->SetSize(local.count, CalcValue(kInvalidValue));
        if (range) {
            range->begin = 0;
            range->count = local.count;
        }
        // The array can be moved only if nobody else needs it: with copyTo two copies are wanted,
        // and a borrowed array belongs to another line or source.
        if (!copyTo && !local.TestFlags(kResultBorrowed) && local.count > 0) {
            // The evaluation's own array becomes the line's: the same
            // elements a copy of its valid ones into a fresh array would
            // give, once invalid ones drop their attachments (an operator's
            // have none). The attachment is looked at first: nearly always
            // none, so the loop seldom compares a value.
            for (int32_t i = 0; !plain && i < local.count; ++i) {
                if (local.series[i].extra && local.series[i].value == kInvalidValue)
                    local.series[i].Release();
            }
            // After the hand-over local must forget the array, or the line would share it with a
            // record that ends with this call.
            line->series = local.series;
            line->count = local.count;
            local.series = nullptr;
            local.count = 0;
            return 1;
        }
        line->ResizeSeries(local.count, line->count);
        CopyValidElements(local.series, line->series, std::min(local.count, line->count));
        if (copyTo && copyTo->series)
            CopyValidElements(local.series, copyTo->series, std::min(local.count, copyTo->count));
        return 1;
    }
    // Bounded by the request and by both arrays: begin 98, end 101 and two arrays of 100 refresh
    // elements 98 and 99. Where the new value is invalid, the line keeps its earlier one.
    const int32_t last = std::min({end, local.count, line->count});
    if (line->series && begin < last)
        CopyValidElements(local.series + begin, line->series + begin, last - begin);
    return 1;
}

// Searches the tree with a list of its own instead of recursion, so a deep tree uses no call
// stack. An empty tree or a null type list gives 0.
int CExpression::ContainsNodeType(const ExprNode* node, const uint8_t* types, int count)
{
    std::vector<const ExprNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        const ExprNode* n = pending.back();
        pending.pop_back();
        for (int i = 0; types && i < count; ++i) {
            if (n->type == types[i])
                return 1;
        }
        // The right child is put down first so that the left one is taken up first. The order
        // affects only how soon a match is found, not the answer.
        if (n->right)
            pending.push_back(n->right);
        if (n->left)
            pending.push_back(n->left);
    }
    return 0;
}
