/*
 * Checks indicator objects and the price chart object: creation by name, line styles, value
 * ranges, the MIKE levels, export and painting. An object owns its output lines and reaches the
 * figure through m_pOwner. Values are put in place first, then CalcValueRange works out the range,
 * and that range has to be set on the figure before Paint, because the figure turns values into
 * pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"
#include "platform/window/Clipboard.h"
#include "tests/draw/figures/BarFixtures.h"

namespace {

namespace tt = tidemark::testing;

class TechAnalysisObjTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
};

TEST_F(TechAnalysisObjTest, FactoryMakesThePriceChartByNameInAnyCase)
{
    for (const char* name : {"kline", "Kline", "KLINE"}) {
        auto obj = CreateTechAnalysisObj(name, TRUE);
        ASSERT_TRUE(obj) << name;
        EXPECT_TRUE(obj->IsMainChart());
        EXPECT_EQ(obj->GetChartType(), CHART_KLINE);
    }
    // The second argument asks for a main chart. MACD exists only as an indicator, so asking for
    // it as a main chart gives null, while a null name with TRUE still gives an object.
    EXPECT_EQ(CreateTechAnalysisObj("xo", FALSE)->GetChartType(), CHART_XO);
    auto macd = CreateTechAnalysisObj("MACD", FALSE);
    ASSERT_TRUE(macd);
    EXPECT_FALSE(macd->IsMainChart());
    EXPECT_EQ(CreateTechAnalysisObj("MACD", TRUE), nullptr);
    EXPECT_TRUE(CreateTechAnalysisObj(nullptr, TRUE));
}

TEST_F(TechAnalysisObjTest, ParameterText)
{
    // Numbers lose their trailing zeros, and the comma stands only between them.
    EXPECT_STREQ(CTechAnalysisObj::GetParamText({12, 26, 9}).GetString(), "12,26,9");
    EXPECT_STREQ(CTechAnalysisObj::GetParamText({0.5, 10}).GetString(), "0.5,10");
    EXPECT_STREQ(CTechAnalysisObj::GetParamText({}).GetString(), "");
}

TEST_F(TechAnalysisObjTest, OutputStylesOfTheLines)
{
    CTechAnalysisObj obj;
    int colour = 0;
    std::vector<double> levels;
    // The style list holds line flags, colour, pen and width, with -1 for no colour. In the first
    // case the line turns hidden and its pen 7 and width 11 are dropped, though its colour is
    // kept. The third case has no styles, and the extra flag 0x400000 does not reach the line.
    const struct {
        FormulaOutput output;
        uint32_t flags;
        int pen, width;
    } cases[] = {
        {{"DIF", TECH_LINE_DRAWN, 0, {0x300000, 255, 7, 11}}, TECH_LINE_HIDDEN, 0, 0},
        {{"DEA", TECH_LINE_DRAWN, 0, {1, -1, 2, 3}}, TECH_LINE_DRAWN | 1, 2, 3},
        {{"", TECH_LINE_DRAWN | 0x400000, 0, {}}, TECH_LINE_DRAWN, 0, 0},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        obj.ApplyOutput(k, cases[k].output, colour, &levels);
        const TechOutputLine& line = *obj.GetLine(static_cast<int>(k));
        EXPECT_EQ(line.flags, cases[k].flags) << k;
        EXPECT_EQ(line.penStyle, cases[k].pen) << k;
        EXPECT_EQ(line.width, cases[k].width) << k;
    }
    EXPECT_EQ(obj.GetLine(0)->color, 255u) << "a colour of its own";
    EXPECT_EQ(obj.GetLine(1)->colorId, GetPublicData()->GetIndicatorLineColor(0)->m_nId) << "the first default colour";
    EXPECT_TRUE(obj.GetLine(2)->name.IsEmpty());
    EXPECT_EQ(colour, 2);

    // A reference line adds its own value first and then its list to the levels: 20, then 50 and
    // 80. It still fills slot 3, so line indexes keep matching output indexes.
    obj.ApplyOutput(3, FormulaOutput{"refline", TECH_LINE_DRAWN, 20, {50, 80}}, colour, &levels);
    EXPECT_FALSE(obj.GetLine(3)->IsDrawn());
    EXPECT_EQ(levels, (std::vector<double>{20, 50, 80}));
}

TEST_F(TechAnalysisObjTest, LinesPastTheDefaultColoursGetColoursOfTheirOwn)
{
    CTechAnalysisObj obj;
    // A first binding leaves dashed lines; the second binding's outputs
    // without styles take the default colours, then random solid ones.
    int first = 0;
    for (size_t k = 0; k < 25; ++k)
        obj.ApplyOutput(k, FormulaOutput{"L", TECH_LINE_DRAWN, 0, {0, 0xFF, 3}}, first, nullptr);
    int colour = 0;
    for (size_t k = 0; k < 25; ++k)
        obj.ApplyOutput(k, FormulaOutput{"L", TECH_LINE_DRAWN, 0, {}}, colour, nullptr);
    EXPECT_EQ(obj.GetLine(22)->colorId, GetPublicData()->GetIndicatorLineColor(22)->m_nId);
    EXPECT_EQ(obj.GetLine(22)->penStyle, 3);
    for (int k : {23, 24}) {
        EXPECT_EQ(obj.GetLine(k)->colorId, -1) << k;
        EXPECT_EQ(obj.GetLine(k)->penStyle, 0) << "solid: " << k;
    }
}

TEST_F(TechAnalysisObjTest, PriceChartRangeHasMarginsOnBothEnds)
{
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(10);
    // The bars are made alike so that the two changed below are the only possible extremes.
    for (KLineRecord& b : bars) {
        b.m_nHigh = 105;
        b.m_nLow = 102;
        b.m_nOpen = b.m_nClose = 103;
    }
    bars[3].m_nHigh = 110;
    bars[7].m_nLow = 100;
    RECT r{0, 0, 600, 300};
    CDrawTechKLine figure(&r, "K", 10);
    figure.SetBars(bars.data(), 10);
    CTechAnalysisKLine price;
    // The price object is not given the bars itself; it can reach them only through the figure
    // that owns it.
    price.m_pOwner = &figure;
    price.SetDataCount(10);
    price.CalcValueRange(0, 10, TRUE);
    double lo = 0, hi = 0;
    price.GetValueRange(&lo, &hi);
    // The margins are applied one after the other. The top is 110 + 5 % of 10 = 110.5, and the
    // bottom takes 5 % of the widened range: 100 - 0.05 x 10.5 = 99.475.
    EXPECT_DOUBLE_EQ(hi, 110.5);
    EXPECT_DOUBLE_EQ(lo, 99.475);
    EXPECT_EQ(price.HighExtreme().bar, 3);
    EXPECT_EQ(price.LowExtreme().bar, 7);
}

TEST_F(TechAnalysisObjTest, MikeLevels)
{
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(40);
    for (KLineRecord& b : bars) {
        b.m_nHigh = 110;
        b.m_nLow = 100;
        b.m_nClose = 105;
    }
    CTechAnalysisMIKE mike;
    mike.SetDataCount(40);
    EXPECT_EQ(mike.Calculate(bars.data(), 0, 40, nullptr), 0);
    // Bars 0 to 24 keep zero in each array, since the levels need a run of earlier bars. Bar 30,
    // tested next, lies past that stretch.
    for (int k = 0; k < 25; ++k)
        for (const auto& array : mike.m_arrays)
            ASSERT_EQ(array[static_cast<size_t>(k)], 0) << "bar " << k;
    // The mean of 110, 100 and 105 is 105, the last array. The upper levels are 2 x 105 - 100 =
    // 110, 105 + 10 = 115 and 2 x 110 - 100 = 120; the lower ones are 2 x 105 - 110 = 100, 105 -
    // 10 = 95 and 2 x 100 - 110 = 90.
    const int expected[] = {110, 115, 120, 100, 95, 90, 105};
    for (size_t a = 0; a < 7; ++a)
        EXPECT_EQ(mike.m_arrays[a][30], expected[a]) << "array " << a;
    mike.m_params[0] = 0;
    EXPECT_EQ(mike.Calculate(bars.data(), 0, 40, nullptr), 1) << "a parameter below 1 stops it";
}

// An object with three lines over four bars: 1, 2, 3 and the extremes.
class ExportTest : public TechAnalysisObjTest {
protected:
    void SetUp() override
    {
        // This override hides the one in the base fixture, so the defaults would not be set
        // without the call.
        TechAnalysisObjTest::SetUp();
        bars = bar_fixtures::MakeBars(4);
        figure.SetBars(bars.data(), 4);
        obj.m_title.m_strName = "T";
        obj.m_pOwner = &figure;
        const char* names[] = {"A", "B", ""};
        // Bar 1 holds both extremes, 5 and -4, and bar 3 has no value in the first line.
        const double values[3][4] = {{1, 5, 0, kInvalidValue}, {2, 2, 2, 2}, {3, -4, 3, 3}};
        for (size_t k = 0; k < 3; ++k) {
            auto line = std::make_unique<TechOutputLine>();
            line->name = names[k];
            line->flags = TECH_LINE_DRAWN;
            for (double v : values[k])
                line->series.emplace_back(v);
            obj.m_lines.push_back(std::move(line));
        }
        obj.SetDataCount(4);
        // Comes after the loop, because the range is read from the lines added there.
        obj.CalcValueRange(0, 4, TRUE);
    }
    RECT r{0, 0, 600, 300};
    CDrawTechKLine figure{&r, "K", 10};
    std::vector<KLineRecord> bars;
    // Declared after figure and therefore destroyed before it, so m_pOwner stays valid for the
    // object's whole life.
    CTechAnalysisObj obj;
};

TEST_F(ExportTest, RowsKeepEveryValueTheExtremesIncluded)
{
    double lo = 0, hi = 0;
    obj.GetValueRange(&lo, &hi);
    ASSERT_EQ(hi, 5.0);
    ASSERT_EQ(lo, -4.0);
    // A line without a name is headed by the title alone. The separator also follows the last
    // column, in the header and in the rows.
    EXPECT_STREQ(obj.GetExportHeader(",").GetString(), "T.A,T.B,T,");
    EXPECT_STREQ(obj.GetExportRow(0, "\t").GetString(), "1.000\t2.000\t3.000\t");
    EXPECT_STREQ(obj.GetExportRow(1, "\t").GetString(), "5.000\t2.000\t-4.000\t") << "the highest and lowest stay";
    EXPECT_STREQ(obj.GetExportRow(3, "\t").GetString(), "\t2.000\t3.000\t") << "a missing value is left empty";
    // Row 4 is one past the four bars and gives an empty text.
    EXPECT_STREQ(obj.GetExportRow(4, "\t").GetString(), "");
}

TEST_F(TechAnalysisObjTest, LinesPaintThroughTheFiguresEngine)
{
    // A MACD object over 300 bars: its histogram as colour sticks and DIF as a line.
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(300);
    const bar_fixtures::Macd macd = bar_fixtures::MakeMacd(bars);
    RECT r{0, 0, 800, 240};
    CDrawTechKLine figure(&r, "MACD", 4);
    figure.SetShowBars(false);
    figure.SetBars(bars.data(), 300);
    CTechAnalysisObj obj;
    obj.m_title.m_strName = "MACD";
    obj.m_pOwner = &figure;
    auto add = [&](const char* name, const std::vector<CalcValue>& values, uint32_t flags, COLORREF colour) {
        auto line = std::make_unique<TechOutputLine>();
        line->name = name;
        line->flags = TECH_LINE_DRAWN | flags;
        line->color = colour;
        line->series = values;
        obj.m_lines.push_back(std::move(line));
    };
    // The white given here is not what the sticks show: they are painted in the rise or fall
    // colour, items 41 and 42.
    add("MACD", macd.macd, LINE_COLORSTICK, RGB(255, 255, 255));
    add("DIF", macd.dif, 0, RGB(255, 255, 0));
    obj.SetDataCount(300);
    const int first = figure.FirstBar();
    const int count = figure.GetEndIndex() - first;
    // Only the visible bars count, so a high value scrolled out of view doesn't flatten the
    // picture.
    obj.CalcValueRange(first, first + count, TRUE);
    double lo = 0, hi = 0;
    obj.GetValueRange(&lo, &hi);
    // The object is painted directly and not by its figure, so the test sets the axis itself. The
    // engine and the figure's two limits get the same range, to keep ValueToY in step with the
    // painted lines.
    figure.GetEngine()->SetValueScale(lo, hi, -1.0, -1.0, 1, 0, -1);
    figure.m_valueMin = CalcValue(lo);
    figure.m_valueMax = CalcValue(hi);

    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(800, 240, data->ColorOf(4));
    obj.Paint(CDC::FromHandle(scratch.dc()), first, count);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("indicator_object.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // A tall histogram stick at its bar's x, above zero in the rise colour.
    int checked = 0;
    for (int i = first; i < first + count && checked < 3; ++i) {
        const double v = macd.macd[static_cast<size_t>(i)].value;
        // A stick shorter than an eighth of the range is skipped, since the pixel probed halfway
        // between its value and zero could miss it.
        if (std::fabs(v) < (hi - lo) / 8)
            continue;
        const int x = static_cast<int>(figure.GetBarCentreX(i));
        const int y = (figure.ValueToY(v) + figure.ValueToY(0)) / 2;
        EXPECT_EQ(px.at(x, y), data->ColorOf(v > 0 ? 41 : 42)) << "bar " << i;
        ++checked;
    }
    // Without this the test would pass even if the loop had found no stick tall enough to probe.
    EXPECT_EQ(checked, 3);
    EXPECT_GT(px.Count(RGB(255, 255, 0)), count / 2) << "the DIF line";
}

TEST_F(ExportTest, CopyReportsAClipboardItCannotHave)
{
    // The first promise tells that the other thread has the clipboard open; the second keeps it
    // open until the copy has been tried.
    std::promise<void> opened, release;
    std::thread holder([&] {
        OpenClipboard(nullptr);
        opened.set_value();
        release.get_future().wait();
        CloseClipboard();
    });
    opened.get_future().wait();
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that has not been
    // joined, which ends the program.
    EXPECT_FALSE(obj.CopyAllData(nullptr)) << "held by another thread: not copied, and said so";
    release.set_value();
    holder.join();
    EXPECT_TRUE(tt::TakeShownMessageBoxes().empty()) << "no success message for a failed copy";
}

TEST_F(ExportTest, CopyPutsEveryValueOnTheClipboard)
{
    // The answer is queued beforehand because a successful copy shows a message box before it
    // returns.
    tt::AnswerNextMessageBox(IDOK);
    ASSERT_TRUE(obj.CopyAllData(nullptr));
    const std::vector<tt::MessageBoxSeen> shown = tt::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    const std::string text = tidemark::window::GetClipboardText();
    CString expected;
    // Clipboard rows start with the bar's date and carry six decimals, unlike the three of
    // GetExportRow.
    expected.Format("%d\t5.000000\t2.000000\t-4.000000\t\r\n", static_cast<int>(bars[1].m_nDate));
    EXPECT_NE(text.find(expected.GetString()), std::string::npos) << text;
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // the header.
    EXPECT_EQ(text.rfind(" 时  间  \tA\tB\tT\t\r\n", 0), 0u) << text;
}

}  // namespace
