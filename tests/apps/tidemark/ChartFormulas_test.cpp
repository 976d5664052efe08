// The day chart's indicators are the formulas of the technical-indicator
// file the program loads at start: each figure's title names its formula
// with its parameters and each line by its name with its value; the same
// bars with MACD's parameters changed in that file draw other MACD lines
// under a title with the new parameters, while the bars and the time axis
// stay as they were; a MACD whose text a user rewrote to sticks and
// texts draws those; a constant line's title shows its value, not the value
// divided by the price unit.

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
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

// The MACD figure at the bottom of the day chart, its title row, and the
// time axis under it.
const QRect kMacd(80, 760, 900, 150);
const QRect kMacdTitle(60, 744, 400, 18);
const QRect kTimeAxis(60, 922, 990, 14);

// The title rows of the main chart (under the page's frame), the volume and
// the MACD figure.
const QRect kMainTitleRow(0, 101, 700, 16);
const QRect kVolumeTitleRow(0, 609, 700, 20);
const QRect kMacdTitleRow(0, 736, 700, 20);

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

// Gives MACD another text in the root's indicator file.
bool SetMacdSource(const std::string& root, const char* source)
{
    const CString path = CString(root.c_str()) + "/Setting/技术指标.exp";
    std::optional<std::vector<FormulaPackageRecord>> records = formula_package::ReadFile(path, false);
    if (!records)
        return false;
    bool changed = false;
    for (FormulaPackageRecord& record : *records)
        if (CExpression* formula = record.entry ? record.entry->GetFormula() : nullptr; formula && formula->GetName() == "MACD") {
            formula->SetSource(source);
            changed = true;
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
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    const std::optional<QImage> standard = DayChartOn(root.str(), "formulas-standard-macd.png");
    ASSERT_TRUE(standard) << "no day chart of 600000";
    // Each title: the formula's name and parameters, then its lines.
    const std::string mainTitle = FigureTitleText(*standard, kMainTitleRow);
    EXPECT_EQ(mainTitle.rfind("KLINE(5,10,20,60)MA5:", 0), 0u) << mainTitle;
    EXPECT_NE(mainTitle.find("MA60:"), std::string::npos) << mainTitle;
    const std::string volumeTitle = FigureTitleText(*standard, kVolumeTitleRow);
    EXPECT_EQ(volumeTitle.rfind("VOL(5,10)VOLUME:", 0), 0u) << volumeTitle;
    const std::string macdTitle = FigureTitleText(*standard, kMacdTitleRow);
    EXPECT_EQ(macdTitle.rfind("MACD(12,26,9)DIF:", 0), 0u) << macdTitle;
    EXPECT_NE(macdTitle.find("DEA:"), std::string::npos) << macdTitle;
    EXPECT_NE(macdTitle.find("MACD:"), std::string::npos) << macdTitle;

    ASSERT_TRUE(SetMacdParameters(root.str(), 3, 8)) << "the root's indicator file holds no MACD";
    const std::optional<QImage> changed = DayChartOn(root.str(), "formulas-changed-macd.png");
    ASSERT_TRUE(changed) << "no day chart after the change";
    EXPECT_EQ(Differing(*standard, *changed, kTimeAxis), 0) << "the same bars are shown";
    EXPECT_GT(Differing(*standard, *changed, kMacd), 500) << "MACD(3,8,9) draws other lines than MACD(12,26,9)";
    const std::string changedTitle = FigureTitleText(*changed, kMacdTitleRow);
    EXPECT_EQ(changedTitle.rfind("MACD(3,8,9)DIF:", 0), 0u) << changedTitle;
}

TEST_F(ChartFormulasTest, SticksAndTextsOfARewrittenMacdAreDrawn)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    // Filled magenta sticks from 0 to 1 on every bar, and a cyan "X" at 0.5.
    ASSERT_TRUE(SetMacdSource(root.str(), "A:0;B:1;STICKLINE(CLOSE>0,0,1,8,0),COLORMAGENTA;"
                                          "DRAWTEXT(CLOSE>0,0.5,'X',0),COLORCYAN;"));
    const std::optional<QImage> chart = DayChartOn(root.str(), "formulas-sticks-texts.png");
    ASSERT_TRUE(chart) << "no day chart of 600000";
    const int sticks = CountIn(*chart, kMacd, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 160 && qBlue(c) > 200; });
    auto isText = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 160 && qBlue(c) > 160; };
    // Drawn as lines they were a zigzag and a flat line across the chart.
    int textColumns = 0;
    for (int x = kMacd.left(); x <= kMacd.right(); ++x)
        textColumns += CountIn(*chart, QRect(x, kMacd.top(), 1, kMacd.height()), isText) > 0;
    EXPECT_GT(sticks, 20000) << "the sticks fill the sub-chart";
    EXPECT_GT(CountIn(*chart, kMacd, isText), 100) << "the texts stand over them";
    EXPECT_LT(textColumns, kMacd.width() / 2) << "one text per bar, not a line";
}

TEST_F(ChartFormulasTest, AMacdThatDoesNotCompileIsReportedAndNotDrawnAsTheStandardOne)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    const std::optional<QImage> standard = DayChartOn(root.str(), "formulas-macd-before-break.png");
    ASSERT_TRUE(standard) << "no day chart of 600000";
    ASSERT_TRUE(SetMacdSource(root.str(), "DIF:EMA(CLOSE,12)-EMA(CLOSE,;"));
    const std::optional<QImage> broken = DayChartOn(root.str(), "formulas-macd-broken.png");
    ASSERT_TRUE(broken) << "no day chart with the broken MACD";

    const std::string log = ReadFile(root.str() + "/Setting/runlog.dat");
    EXPECT_NE(log.find("指标公式 MACD 编译出错"), std::string::npos) << "the run log names the formula:\n" << log;
    EXPECT_NE(log.find("右边错误"), std::string::npos) << "and its error:\n" << log;
    // Its sub-chart loses the standard lines (a few title pixels may stay).
    const auto isLine = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) > 300; };
    EXPECT_GT(CountIn(*standard, kMacd, isLine), 1000) << "the standard MACD lines were drawn";
    EXPECT_LT(CountIn(*broken, kMacd, isLine), CountIn(*standard, kMacd, isLine) / 4)
        << "a broken MACD draws no lines";
}

TEST_F(ChartFormulasTest, AConstantLinesTitleShowsItsValue)
{
    // "B:0" and "B:1" write the same title when the value is divided by the
    // price unit (both read 0.00); shown as they are they differ.
    std::vector<QImage> charts;
    for (const char* source : {"B:0;", "B:1;"}) {
        testing_support::TempDir root;
        ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
        ASSERT_TRUE(SetMacdSource(root.str(), source));
        const std::string picture = std::string("formulas-constant-") + (source[2] == '0' ? "zero" : "one") + ".png";
        const std::optional<QImage> chart = DayChartOn(root.str(), picture.c_str());
        ASSERT_TRUE(chart) << "no day chart with MACD as " << source;
        charts.push_back(*chart);
    }
    EXPECT_GT(Differing(charts[0], charts[1], kMacdTitle), 10) << "the titles read the same value";
}

}  // namespace
