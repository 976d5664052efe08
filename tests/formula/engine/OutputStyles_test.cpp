// The style list the charts take from the attributes written after a line:
// named colours by their kind, plain numbers by their place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/engine/OutputStyles.h"
#include "tests/formula/engine/EngineTestSupport.h"

using namespace engine_test;

namespace {

class OutputStylesTest : public EngineTest {};

TEST_F(OutputStylesTest, PlainNumbersCountByTheirPlace)
{
    const struct {
        const char* text;
        std::vector<double> styles;
    } cases[] = {
        // The arbitrage page's mark: kept out of the range and not drawn.
        {"A:C,1073807360;", {1073807360, -1, -1, -1, -1}},
        {"A:C,65536,255,2,3,1;", {65536, 255, 2, 3, 1}},
        {"A:C,COLORRED;", {-1, 255, -1, -1, -1}},
        {"A:C;", {}},
    };
    for (const auto& c : cases) {
        auto formula = Compile(c.text);
        ASSERT_TRUE(ErrorCodes().empty()) << c.text;
        CValue* line = nullptr;
        ASSERT_TRUE(formula->GetLocals()->Lookup("A", line)) << c.text;
        EXPECT_EQ(OutputStyles(line, false), c.styles) << c.text;
    }
}

}  // namespace
