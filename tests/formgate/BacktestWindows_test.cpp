// The back-test's own windows over an engine: the result window's tabs and
// layout, the report's texts, the close page's values.

#include <gtest/gtest.h>

#include "formgate/tools/backtest/DlgSingleExchCalcResult.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "tests/formgate/FormgateTestHost.h"

namespace {

TEST(BacktestWindows, TheResultWindowOpensOnAnEngineWithoutRuns)
{
    formgate_test::EnsureGui();
    CExchCalcMain engine;
    CDlgSingleExchCalcResult window(nullptr);
    EXPECT_EQ(window.Bind(&engine, 0), 0);
    window.ShowItem(0);
    EXPECT_EQ(window.TabText(), "摘要");
    window.DestroyWindow();
}

}  // namespace
