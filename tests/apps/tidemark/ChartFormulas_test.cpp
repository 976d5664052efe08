// The day chart's indicators are the formulas of the technical-indicator
// file the program loads at start: the same bars with MACD's parameters
// changed in that file draw other MACD lines, while the bars and the time
// axis stay as they were.

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

// The MACD figure at the bottom of the day chart, and the time axis under it.
const QRect kMacd(80, 760, 900, 150);
const QRect kTimeAxis(60, 922, 990, 14);

// Sets MACD's parameters in the indicator file of the root's settings folder.
bool SetMacdParameters(const std::string& root, double shortPeriod, double longPeriod)
{
    const CString path = CString(root.c_str()) + "/Setting/技术指标.exp";
    std::optional<std::vector<FormulaPackageRecord>> records = formula_package::ReadFile(path, false);
    if (!records)
        return false;
    bool changed = false;
    for (FormulaPackageRecord& record : *records) {
        CExpression* formula = record.entry ? record.entry->GetFormula() : nullptr;
        if (!formula || formula->GetName() != "MACD" || !formula->GetParams())
            continue;
        for (const auto& [name, value] : {std::pair{"SHORT", shortPeriod}, std::pair{"LONG", longPeriod}}) {
            CValue* param = nullptr;
            if (formula->GetParams()->Lookup(name, param))
                if (auto* numeric = dynamic_cast<CNumericValue*>(param)) {
                    numeric->SetValue(value);
                    changed = true;
                }
        }
    }
    return changed && formula_package::WriteFile(path, "技术指标", *records);
}

class ChartFormulasTest : public VirtualScreenTest {
protected:
    // The day chart of 600000 on the root, grabbed; the program ended after.
    std::optional<QImage> DayChartOn(const std::string& root, const char* picture)
    {
        std::optional<Process> program;
        program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root, "-nologo"},
                        m_xvfb->name());
        std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
        if (!window || !ShowsBoard(GrabUntil(*program, &ShowsBoard, 30s)))
            return std::nullopt;
        std::optional<QImage> chart = OpenDayChart(*program, *window, "600000");
        if (chart)
            Save(*chart, picture);
        program->Signal(SIGTERM);
        if (program->Wait(30s).value_or(-1) != 0 || !chart || !ShowsDayChart(*chart))
            return std::nullopt;
        return chart;
    }
};

TEST_F(ChartFormulasTest, MacdParametersChangedInTheIndicatorFileMoveTheMacdLines)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    const std::optional<QImage> standard = DayChartOn(root.str(), "formulas-standard-macd.png");
    ASSERT_TRUE(standard) << "no day chart of 600000";

    ASSERT_TRUE(SetMacdParameters(root.str(), 3, 8)) << "the root's indicator file holds no MACD";
    const std::optional<QImage> changed = DayChartOn(root.str(), "formulas-changed-macd.png");
    ASSERT_TRUE(changed) << "no day chart after the change";
    EXPECT_EQ(Differing(*standard, *changed, kTimeAxis), 0) << "the same bars are shown";
    EXPECT_GT(Differing(*standard, *changed, kMacd), 500) << "MACD(3,8,9) draws other lines than MACD(12,26,9)";
}

}  // namespace
