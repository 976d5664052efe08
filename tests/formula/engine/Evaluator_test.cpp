// Scalar and series rules of the evaluator, the invalid value, run-time
// errors, formula references and the calculation of one output line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "formula/engine/ExpValue.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SharedRecords.h"
#include "tests/formula/engine/EngineTestSupport.h"

using namespace engine_test;

namespace {

// Checks what evaluation returns and which errors it posts, by two routes. EvaluateText compiles a
// text, clears the error queue and evaluates the root with chosen flags, so run-time codes can be
// read afterwards; LastLine calculates whole lines over the bars and compares them element by
// element. The bars close at 10 to 14 unless a test loads its own, and X stands for an invalid
// value. Later tests call Evaluate on hand-built nodes, drive CalculateLine directly, and resolve
// quoted references against formulas that ReferenceTest puts into the shared table first.
class EvaluatorTest : public EngineTest {
protected:
    // Compiles a one-statement text and evaluates its root with the flags.
    double EvaluateText(const std::string& text, uint32_t flags, ExprResult* out = nullptr)
    {
        m_formula = Compile(text);
        EXPECT_EQ(GetCompileErrorCount(), 0) << text;
        // Compiling and evaluating share one queue. Emptying it here means that a later
        // ErrorCodes() shows only what the evaluation posted.
        ClearCompileErrors();
        ExprResult local(flags);
        ExprResult* result = out ? out : &local;
        // Applied to a caller's result too, so whatever flags it came with give way to the
        // argument.
        result->SetFlags(flags);
        return m_formula->Evaluate(m_formula->GetRoot(), result);
    }

    // Owns the tree that was evaluated last. The next EvaluateText replaces it, so a node pointer
    // must not be kept across two calls.
    std::unique_ptr<CExpression> m_formula;
};

// Only a division at the root posts -1001. As an operand it just hands the invalid value upwards,
// so 1+5/0 is invalid with an empty queue.
TEST_F(EvaluatorTest, DivisionByZero)
{
    EXPECT_EQ(EvaluateText("5/0", kResultReport), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1001});
    EXPECT_EQ(EvaluateText("1+5/0", kResultReport), X);
    EXPECT_TRUE(ErrorCodes().empty()) << "an error inside an operand is not posted";

    LoadCloses({0, 2, 4, 0, 5});
    EXPECT_EQ(LastLine("C/0"), std::vector<double>(5, X)) << "a zero scalar divisor leaves every element invalid";
    // Series division is decided per element: closes 0 and 0 give X, while 10/2, 10/4 and 10/5
    // give 5, 2.5 and 2. In the next check 0/0 is X as well, not NaN.
    EXPECT_EQ(LastLine("10/C"), (std::vector<double>{X, 5, 2.5, X, 2}));
    EXPECT_EQ(LastLine("C/C"), (std::vector<double>{X, 1, 1, X, 1}));
    EXPECT_TRUE(ErrorCodes().empty());
}

// The literal 2147483647 is the invalid value itself. Comparisons and logic turn it into 0,
// arithmetic passes it on. Even its negation is 0, so for an invalid scalar both a condition and
// its opposite are false.
TEST_F(EvaluatorTest, InvalidScalarsInComparisonsAndLogic)
{
    EXPECT_EQ(EvaluateText("1<2147483647", kResultReport), 0.0);
    EXPECT_EQ(EvaluateText("!2147483647", kResultReport), 0.0);
    EXPECT_EQ(EvaluateText("2147483647 AND 1", kResultReport), 0.0);
    EXPECT_EQ(EvaluateText("2147483647 OR 1", kResultReport), 0.0);
    EXPECT_EQ(EvaluateText("2147483647+1", kResultReport), X);
    EXPECT_EQ(EvaluateText("-2147483647", kResultReport), X) << "unary minus of invalid";
    EXPECT_EQ(EvaluateText("|2147483647|", kResultReport), X);
}

// Unlike invalid scalars, invalid elements survive comparisons and logic: C<11 over 10, invalid,
// 12, invalid, 0 gives 1, X, 0, X, 1. A real 0 still counts as a number.
TEST_F(EvaluatorTest, InvalidElementsStayInvalid)
{
    LoadCloses({10, kInvalidInt, 12, kInvalidInt, 0});
    EXPECT_EQ(LastLine("C<11"), (std::vector<double>{1, X, 0, X, 1}));
    EXPECT_EQ(LastLine("C AND 1"), (std::vector<double>{1, X, 1, X, 0}));
    EXPECT_EQ(LastLine("!C"), (std::vector<double>{0, X, 0, X, 1}));
    EXPECT_EQ(LastLine("C+C"), (std::vector<double>{20, X, 24, X, 0}));
}

// Next to a series the scalar operand is not tested for validity, so the first bar becomes 10 +
// 2147483647 and not X.
TEST_F(EvaluatorTest, AnInvalidScalarTakesPartInASeriesAsANumber)
{
    const auto values = LastLine("C+2147483647");
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], 10.0 + 2147483647.0);
}

// Evaluate returns a marker number when its result is a series. A scalar that happens to have that
// value must not be mistaken for one, on either side of the operator.
TEST_F(EvaluatorTest, AScalarEqualToTheSeriesMarkerIsStillAScalar)
{
    const auto values = LastLine("C+1610612735");
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], 10.0 + 1610612735.0);
    // Index 4 is the last bar, whose close is 14.
    EXPECT_EQ(LastLine("1610612735-C")[4], 1610612735.0 - 14.0);
}

// SHORT3 has only the elements 1, 2, 3, so bars four and five find no partner and become X, while
// the result keeps the length of the bars. Both operand orders are tried, with the longer series
// on the left and on the right.
TEST_F(EvaluatorTest, SeriesOfUnequalLengthMeetOnlyWhereBothHaveElements)
{
    EXPECT_EQ(LastLine("C+SHORT3"), (std::vector<double>{11, 13, 15, X, X}));
    EXPECT_EQ(LastLine("SHORT3*C"), (std::vector<double>{10, 22, 36, X, X}));
}

// A scalar outside the domain of SQRT or LOGX gives X and posts -1004. A series gives X for the
// element concerned and posts nothing.
TEST_F(EvaluatorTest, DomainsOfTheIntrinsics)
{
    EXPECT_EQ(EvaluateText("SQRT(0-4)", kResultReport), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1004});
    EXPECT_EQ(EvaluateText("LOGX(0)", kResultReport), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1004});

    LoadCloses({-4, 0, 4, 9, 16});
    EXPECT_EQ(LastLine("SQRT(C)"), (std::vector<double>{X, 0, 2, 3, 4}));
    EXPECT_EQ(LastLine("LOGX(C)")[1], X);
    EXPECT_TRUE(ErrorCodes().empty()) << "series domains fail silently";

    // TG follows different rules for scalars and series: the scalar -1 is calculated, but the
    // series elements -4 and 0 become X. TAN calculates the same -4, so the two names are not
    // interchangeable; ATG and ATAN differ likewise.
    EXPECT_DOUBLE_EQ(EvaluateText("TG(0-1)", kResultReport), std::tan(-1.0));
    const auto tg = LastLine("TG(C)");
    EXPECT_EQ(tg[0], X);
    EXPECT_EQ(tg[1], X);
    EXPECT_DOUBLE_EQ(tg[2], std::tan(4.0));
    const auto tan = LastLine("TAN(C)");
    EXPECT_DOUBLE_EQ(tan[0], std::tan(-4.0));
    EXPECT_EQ(LastLine("ATG(C)")[0], X);
    EXPECT_DOUBLE_EQ(LastLine("ATAN(C)")[0], std::atan(-4.0));
    // The NaN of ASIN(2) and the infinity of CTG(0) come through as they are instead of becoming
    // X. NaN equals nothing, itself included, hence isnan and not a comparison.
    EXPECT_TRUE(std::isnan(EvaluateText("ASIN(2)", kResultReport)));
    EXPECT_TRUE(std::isinf(EvaluateText("CTG(0)", kResultReport)));
}

// FIRST takes one argument, so the comma inside its brackets acts as an operator. An invalid
// 2147483647 is passed over for 5, a valid 3 wins over 5, and a series counts as valid.
TEST_F(EvaluatorTest, CommaYieldsItsFirstValidOperand)
{
    EXPECT_EQ(LastLine("FIRST(2147483647,5)"), std::vector<double>(5, 5.0));
    EXPECT_EQ(LastLine("FIRST(3,5)"), std::vector<double>(5, 3.0));
    EXPECT_EQ(LastLine("FIRST(C,5)"), (std::vector<double>{10, 11, 12, 13, 14}));
}

// A built-in that returns status 0 and one without a routine both yield X and leave the queue
// empty, even though reporting is on.
TEST_F(EvaluatorTest, CallsThatRefuseGiveInvalid)
{
    EXPECT_EQ(EvaluateText("REFUSE", kResultReport), X);
    EXPECT_EQ(EvaluateText("NOROUTINE", kResultReport), X);
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_EQ(EvaluateText("ARGCOUNT(1,2,3)", kResultReport), 3.0);
}

// Builds broken nodes by hand and evaluates them in a formula that was never compiled. The queue
// is emptied between cases because ErrorCodes() is compared as a whole.
TEST_F(EvaluatorTest, RunTimeErrorsOfBadNodes)
{
    CExpression formula;
    ExprResult report(kResultReport);
    ExprResult quiet(0u);

    // The returned value is the same with and without kResultReport; the flag only decides whether
    // -1000 is posted.
    EXPECT_EQ(formula.Evaluate(nullptr, &quiet), X);
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_EQ(formula.Evaluate(nullptr, &report), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1000});
    ClearCompileErrors();

    ExprNode unknown;
    unknown.type = kNodeName;
    unknown.SetText("NOPE");
    EXPECT_EQ(formula.Evaluate(&unknown, &report), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1003});
    // The node lives on the stack and was given text through SetText, so it is released by hand;
    // the nodes below carry none.
    unknown.Release();
    ClearCompileErrors();

    ExprNode nameless;
    nameless.type = kNodeName;
    // A name node without text has its own code, -1032, distinct from the -1003 of a name that is
    // not found.
    EXPECT_EQ(formula.Evaluate(&nameless, &report), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1032});
    ClearCompileErrors();

    ExprNode call;
    call.type = kNodeCall;
    EXPECT_EQ(formula.Evaluate(&call, &report), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1009});
    ClearCompileErrors();

    ExprNode reference;
    reference.type = kNodeReference;
    EXPECT_EQ(formula.Evaluate(&reference, &report), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1037});
}

TEST_F(EvaluatorTest, AVariableAnswersASingleBarRequest)
{
    auto formula = Compile("A:C*2;B:A;");
    ASSERT_EQ(GetCompileErrorCount(), 0);
    CValue* a = nullptr;
    ASSERT_TRUE(formula->GetLocals()->Lookup("A", a));
    IndicatorLine line;
    // A name is answered from its calculated line, so A has to be calculated before the node below
    // is evaluated.
    a->CalculateLine(&line, 0, 0, nullptr, nullptr);

    ExprNode name;
    name.type = kNodeName;
    name.SetText("A");
    ExprResult one(kResultSingleBar);
    one.barIndex = 3;
    // Bar 3 closes at 13, and 13*2 is 26. The answer is a plain number, with no series attached.
    EXPECT_EQ(formula->Evaluate(&name, &one), 26.0);
    EXPECT_EQ(one.series, nullptr);

    ExprResult whole(0u);
    EXPECT_EQ(formula->Evaluate(&name, &whole), kSeriesMarker);
    // The borrowed flag marks a series that belongs to the output line. That line must outlive
    // each use of the result.
    EXPECT_TRUE(whole.TestFlags(kResultBorrowed));
    EXPECT_EQ(whole.series, line.series) << "a variable's series is borrowed, not copied";
    name.Release();
}

TEST_F(EvaluatorTest, CalculateLineFirstCalculationAndUpdates)
{
    auto formula = Compile("A:C+1;");
    ASSERT_EQ(GetCompileErrorCount(), 0);
    CValue* a = formula->GetLocals()->GetOrderAt(0);
    auto* line = DYNAMIC_DOWNCAST(CExpValue, a);

    IndicatorLine out;
    ExprResult copy(0u);
    // An empty line with the range 0, 0 is a first calculation: the line is sized to the five bars
    // and the optional result receives the values too.
    EXPECT_EQ(a->CalculateLine(&out, 0, 0, &copy, nullptr), 1);
    EXPECT_EQ(Values(out.series, out.count), (std::vector<double>{11, 12, 13, 14, 15}));
    EXPECT_EQ(Values(copy.series, copy.count), (std::vector<double>{11, 12, 13, 14, 15}));
    EXPECT_EQ(line->GetRange().series, out.series);
    EXPECT_EQ(line->GetRange().count, 5);

    // An update writes only [begin, end), and never past the result.
    for (int32_t i = 0; i < out.count; ++i)
        out.series[i].value = -1;
    // The -1 written above shows which elements were touched. Only indices 1 and 2 are
    // recalculated, since the end is exclusive.
    EXPECT_EQ(a->CalculateLine(&out, 1, 3, nullptr, nullptr), 1);
    EXPECT_EQ(Values(out.series, out.count), (std::vector<double>{-1, 12, 13, -1, -1}));
    // The end 99 is cut back to the line's five elements, so indices 3 and 4 are written.
    EXPECT_EQ(a->CalculateLine(&out, 3, 99, nullptr, nullptr), 1);
    EXPECT_EQ(Values(out.series, out.count), (std::vector<double>{-1, 12, 13, 14, 15}));
    EXPECT_EQ(line->GetRange().count, 5) << "an update past the line must not widen what later names borrow";
    // A negative begin or a missing output line is refused with status 0.
    EXPECT_EQ(a->CalculateLine(&out, -1, 2, nullptr, nullptr), 0);
    EXPECT_EQ(a->CalculateLine(nullptr, 0, 0, nullptr, nullptr), 0);
}

TEST_F(EvaluatorTest, CalculateLineWithScalars)
{
    auto invalid = Compile("A:2147483647;");
    IndicatorLine out;
    // Three elements are fewer than the bars, so the checks show that an update follows the length
    // of the line and not that of the data source.
    out.ResizeSeries(3, 0);
    for (int32_t i = 0; i < 3; ++i)
        out.series[i].value = 7;
    invalid->GetLocals()->GetOrderAt(0)->CalculateLine(&out, 0, 3, nullptr, nullptr);
    EXPECT_EQ(Values(out.series, out.count), (std::vector<double>{7, 7, 7})) << "an invalid scalar stores nothing";

    auto five = Compile("A:5;");
    // Of the range 1 to 9 only indices 1 and 2 exist in this line; index 0 keeps its 7.
    five->GetLocals()->GetOrderAt(0)->CalculateLine(&out, 1, 9, nullptr, nullptr);
    EXPECT_EQ(Values(out.series, out.count), (std::vector<double>{7, 5, 5}));

    IndicatorLine fresh;
    five->GetLocals()->GetOrderAt(0)->CalculateLine(&fresh, 0, 0, nullptr, nullptr);
    EXPECT_EQ(Values(fresh.series, fresh.count), std::vector<double>(5, 5.0))
        << "a first calculation of a scalar fills the bars of the data source";
}

// The search goes down the whole tree: the definition lies below the statements root and the
// addition below the definition. One match from the list is enough, and a null tree gives 0.
TEST_F(EvaluatorTest, ContainsNodeType)
{
    const uint8_t types[] = {kNodeDefineVar, kNodeDefineLine};
    EXPECT_EQ(CExpression::ContainsNodeType(nullptr, types, 2), 0);
    auto formula = Compile("A:=1+2;");
    EXPECT_EQ(CExpression::ContainsNodeType(formula->GetRoot(), types, 2), 1);
    const uint8_t add[] = {kNodeAdd};
    EXPECT_EQ(CExpression::ContainsNodeType(formula->GetRoot(), add, 1), 1);
    const uint8_t mul[] = {kNodeMul};
    EXPECT_EQ(CExpression::ContainsNodeType(formula->GetRoot(), mul, 1), 0);
}

class ReferenceTest : public EngineTest {
protected:
    void SetUp() override
    {
        // Must come first: it sets up the fresh tables that the formulas below are added to.
        EngineTest::SetUp();
        CExpression* kdj = AddFormula("KDJ", 1, "K:C;D:K+1;");
        kdj->SetDescription("随机指标");
        CExpression* scaled = AddFormula("SCALED", 1, "R:C*N+M;");
        auto n = std::make_unique<CNumericValue>();
        n->SetValue(2);
        // release() hands the parameter over to the formula, which owns it from here on.
        scaled->AddParameter("N", n.release());
        auto m = std::make_unique<CNumericValue>();
        m->SetValue(100);
        scaled->AddParameter("M", m.release());
        AddFormula("CONSTANT", 1, "A:5;");
        // Refers to itself. Adding it raises no error, because a formula in the table is compiled
        // only when something asks for it.
        AddFormula("SELF", 1, "\"SELF\"+1");
    }
};

// D is K+1 and K is the close, so D reads 11 to 15 and K 10 to 14. The TECH prefix leads to the
// same line.
TEST_F(ReferenceTest, ALineOfAnotherFormula)
{
    EXPECT_EQ(LastLine("X:\"KDJ.D\";"), (std::vector<double>{11, 12, 13, 14, 15}));
    EXPECT_EQ(LastLine("X:\"KDJ.K\";"), (std::vector<double>{10, 11, 12, 13, 14}));
    EXPECT_EQ(LastLine("X:\"KDJ\";"), (std::vector<double>{11, 12, 13, 14, 15})) << "the last line without a name";
    EXPECT_EQ(LastLine("X:\"TECH.KDJ.D\";"), (std::vector<double>{11, 12, 13, 14, 15}));
    EXPECT_EQ(LastLine("X:\"KDJ.K#WEEK\";"), std::vector<double>(5, X))
        << "bars of no known period make no weeks: invalid, never the current period's values";
    EXPECT_EQ(LastLine("X:\"CONSTANT\";"), std::vector<double>(5, 5.0)) << "a scalar line of another formula";
}

// SCALED is C*N+M with N=2 and M=100, so the first bar gives 10*2+100=120. With N=3 it is 130, and
// with Q=10 and 0 it is 100.
TEST_F(ReferenceTest, ArgumentsBindToParameters)
{
    EXPECT_EQ(LastLine("X:\"SCALED\";"), (std::vector<double>{120, 122, 124, 126, 128}));
    EXPECT_EQ(LastLine("X:\"SCALED\"(3);"), (std::vector<double>{130, 133, 136, 139, 142}))
        << "a missing argument falls back to the parameter's value";
    EXPECT_EQ(LastLine("Q:=10;X:\"SCALED\"(Q,0);"), (std::vector<double>{100, 110, 120, 130, 140}))
        << "arguments are evaluated in the caller";
}

// The cycle is caught while compiling, not at evaluation. -1037 may stand anywhere in the queue,
// but -1034 has to be the last code.
TEST_F(ReferenceTest, AFormulaReachingItselfDoesNotCompile)
{
    Compile("X:\"SELF\";");
    const auto codes = ErrorCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), -1037), codes.end());
    EXPECT_EQ(codes.back(), -1034);
}

TEST_F(ReferenceTest, NoSuchLineNamesTheFormulaAndItsDescription)
{
    Compile("\"KDJ.J\"");
    ASSERT_FALSE(ErrorCodes().empty());
    EXPECT_EQ(GetCompileError(0)->code, -1037);
    // The message names the formula and the line that was sought, then appends the description
    // given in SetUp.
    EXPECT_STREQ(GetCompileError(0)->message, "公式\" KDJ \"里无\" J \"变量! 随机指标");
    EXPECT_EQ(GetCompileError(0)->start, 1);
    EXPECT_EQ(GetCompileError(0)->end, 7);
}

// Walks the tree from the statements node through left to the statement and through right to its
// expression, a kNodeSwitch around the call. The wrapper carries the data source for the other
// stock; each pointer is asserted before it is followed.
TEST_F(ReferenceTest, AStockPrefixWrapsABuiltinCall)
{
    auto formula = Compile("X:\"600000$CLOSE\";");
    ASSERT_EQ(GetCompileErrorCount(), 0);
    const ExprNode* statements = formula->GetRoot();
    ASSERT_NE(statements, nullptr);
    ASSERT_EQ(statements->type, kNodeStatements);
    const ExprNode* statement = statements->left;
    ASSERT_NE(statement, nullptr);
    const ExprNode* wrapper = statement->right;
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->type, kNodeSwitch);
    ASSERT_NE(wrapper->right, nullptr);
    EXPECT_EQ(wrapper->right->type, kNodeCall);
    auto* holder = wrapper->GetSourceHolder();
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->source, nullptr);
    EXPECT_EQ(holder->source->GetRequest()->type, 0x0412);
    // Compares exactly six characters, so the check does not depend on how the code field ends.
    EXPECT_EQ(std::string(holder->source->GetRequest()->stock.m_szCode, 6), "600000");
    // Masking requires each default option bit and leaves other flags free.
    EXPECT_EQ(holder->source->GetFlags() & kSourceDefaultOptions, kSourceDefaultOptions);
}

}  // namespace
