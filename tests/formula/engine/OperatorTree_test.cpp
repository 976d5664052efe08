// Trees of operators evaluated in one pass must give what the operators give
// one at a time: each tree beside the same calculation split into lines of
// one operator each, over closes with invalid members and zero divisors;
// and where a scalar part meets a series, the values the rules give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/formula/engine/EngineTestSupport.h"

using namespace engine_test;

namespace {

class OperatorTreeTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // 300 bars: more than one block of the pass, with invalid members
        // and closes of 0 and 3 among them.
        std::vector<int32_t> closes;
        for (int i = 0; i < 300; ++i)
            closes.push_back(i % 7 == 3 ? kInvalidInt : (i * 13) % 11);
        LoadCloses(closes);
    }
};

TEST_F(OperatorTreeTest, TreesGiveWhatTheirOperatorsGiveOneAtATime)
{
    const struct {
        const char* tree;
        const char* split;  // one operator a line
    } cases[] = {
        {"(C*2+C)/(C-3)-C", "A:=C*2;B:=A+C;D:=C-3;E:=B/D;E-C"},
        {"C>5 AND C<9 OR C=0", "A:=C>5;B:=C<9;D:=A AND B;E:=C=0;D OR E"},
        {"C>=2 AND C<=8 AND C<>4", "A:=C>=2;B:=C<=8;D:=A AND B;E:=C<>4;D AND E"},
        {"(C+1)*(C+2)*(C+3)", "A:=C+1;B:=C+2;D:=A*B;E:=C+3;D*E"},
        {"C^2-C/0", "A:=C^2;B:=C/0;A-B"},
        {"10/C-C/2", "A:=10/C;B:=C/2;A-B"},
        {"C+SHORT3*2-1", "A:=SHORT3*2;B:=C+A;B-1"},
        {"SHORT3+SHORT3/C", "A:=SHORT3/C;SHORT3+A"},
        // A short series read in place as the right operand: invalid past its end.
        {"C*2+SHORT3-1", "A:=C*2;B:=A+SHORT3;B-1"},
        {"MA(C,3)+MA(C,3)*2-1", "A:=MA(C,3);B:=A*2;D:=A+B;D-1"},
        // Two operands' series read in place, the right one short, and
        // zero divisors between two series.
        {"(C-SHORT3)/(C+C)-1", "A:=C-SHORT3;B:=C+C;D:=A/B;D-1"},
        // Deeper than the pass holds: the inner trees are taken, the rest
        // goes operator by operator.
        {"C-(C-(C-(C-(C-(C-(C-(C-(C-(C-1)))))))))",
         "A:=C-1;B:=C-A;D:=C-B;E:=C-D;F:=C-E;G:=C-F;H:=C-G;I:=C-H;J:=C-I;C-J"},
        // More operands than it holds, likewise.
        {"C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+1",
         "A:=C+C+C+C+C+C+C+C;B:=C+C+C+C+C+C+C+C;D:=A+B;E:=D+C;E+1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastLine(c.tree), LastLine(c.split)) << c.tree;
}

TEST_F(OperatorTreeTest, ScalarPartsMeetTheSeriesByTheRules)
{
    LoadCloses({10, kInvalidInt, 0, 4});
    const double invalid = 2147483647.0;
    // An invalid scalar takes part as a number; a scalar comparison with an
    // invalid operand is 0.
    EXPECT_EQ(LastLine("(1/0)+C*2"), (std::vector<double>{invalid + 20, X, invalid, invalid + 8}));
    EXPECT_EQ(LastLine("(2147483647<1)+C*C"), (std::vector<double>{100, X, 0, 16}));
    EXPECT_EQ(LastLine("C*(3-1)+(2>1)"), (std::vector<double>{21, X, 1, 9}));
    EXPECT_EQ(LastLine("(C-C)/(C-C)+1"), (std::vector<double>{X, X, X, X}));
    EXPECT_TRUE(ErrorCodes().empty()) << "a zero divisor inside a tree is not an error";
}

TEST_F(OperatorTreeTest, AScalarTreeReportsOnlyItsOwnDivisionByZero)
{
    auto formula = Compile("4/(2-2)");
    ASSERT_EQ(GetCompileErrorCount(), 0);
    ExprResult result(kResultReport);
    EXPECT_EQ(formula->Evaluate(formula->GetRoot(), &result), X);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-1001});
    ClearCompileErrors();
    auto nested = Compile("1+4/(2-2)+1");
    ExprResult quiet(kResultReport);
    EXPECT_EQ(nested->Evaluate(nested->GetRoot(), &quiet), X);
    EXPECT_TRUE(ErrorCodes().empty());
}

}  // namespace
