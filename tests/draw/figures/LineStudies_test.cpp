/*
 * Checks the line geometry on bare points first, then whole studies on a figure of 300 bars. The
 * geometry tests cover hit distance, clipping and crossings with numbers that can be worked out by
 * hand. The figure tests place studies by bar and value, then draw, scroll, press keys, click and
 * save, and look at the anchors, segments and handles that result. Studies belong to the figure
 * once added, and the tests reach them through plain pointers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/TechKLine.h"
#include "platform/base/PathMap.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;

TEST(LineEquationTest, SegmentsHoldPointsLessThanThreePixelsOff)
{
    LineSegment s;
    // The equation and the end points are set separately, and the hit test needs both: one gives
    // the distance, the other the range.
    s.line = LineEquation(POINT{0, 50}, POINT{100, 50});
    s.x1 = 0;
    s.y1 = 50;
    s.x2 = 100;
    s.y2 = 50;
    // Two pixels off is a hit and exactly three is not, so the limit itself is excluded.
    EXPECT_TRUE(s.Contains(POINT{40, 52}));
    EXPECT_FALSE(s.Contains(POINT{40, 53}));
    LineSegment diagonal;
    diagonal.line = LineEquation(POINT{0, 0}, POINT{100, 100});
    diagonal.x2 = 100;
    diagonal.y2 = 100;
    // The point (60, 61) is only about 0.71 pixels from the diagonal, measured at right angles.
    EXPECT_TRUE(diagonal.Contains(POINT{60, 61}));
    EXPECT_FALSE(diagonal.Contains(POINT{140, 140})) << "on the line but beyond both ranges";
}

TEST(LineEquationTest, ClippingAndCrossings)
{
    const RECT r{0, 0, 100, 100};
    POINT a{}, b{};
    // The two points give a direction, not ends: (10, 20) and (20, 30) make y = x + 10, which
    // leaves the square at (0, 10) and (90, 100). The others are a horizontal line that misses, a
    // vertical one without a slope, and y = 50 - x, which cuts a corner. The order of the two
    // results is checked as well.
    const struct {
        POINT p, q;
        int count;
        POINT first, second;
    } cases[] = {
        {{10, 20}, {20, 30}, 2, {0, 10}, {90, 100}},
        {{10, 150}, {20, 150}, 0, {}, {}},
        {{50, 10}, {50, 20}, 2, {50, 0}, {50, 100}},
        {{0, 50}, {10, 40}, 2, {0, 50}, {50, 0}},
    };
    for (const auto& c : cases) {
        const LineEquation line(c.p, c.q);
        ASSERT_EQ(line.ClipToRect(r, &a, &b), c.count) << c.p.x << "," << c.p.y;
        if (c.count == 2) {
            EXPECT_EQ(a.x, c.first.x);
            EXPECT_EQ(a.y, c.first.y);
            EXPECT_EQ(b.x, c.second.x);
            EXPECT_EQ(b.y, c.second.y);
        }
    }
    POINT cross{};
    // y = x and y = 10 - x meet where 2x = 10, at (5, 5).
    ASSERT_TRUE(LineEquation(POINT{0, 0}, POINT{10, 10}).Intersect(LineEquation(POINT{0, 10}, POINT{10, 0}), &cross));
    EXPECT_EQ(cross.x, 5);
    EXPECT_EQ(cross.y, 5);
    // Both lines have slope 1 and lie 5 apart, so there is no crossing to report.
    EXPECT_FALSE(LineEquation(POINT{0, 0}, POINT{10, 10}).Intersect(LineEquation(POINT{0, 5}, POINT{10, 15}), &cross));
}

// A K-line figure of 300 bars with the library's studies as its factory.
class LineStudyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        SetLineStudyFactory(CreateBuiltinLineStudy);
        figure.SetBars(bars.data(), 300);
    }
    // The factory outlives the fixture object, so it is cleared for whatever test runs next.
    void TearDown() override { SetLineStudyFactory(nullptr); }
    POINT At(int bar, double value) const
    {
        POINT p{};
        figure.DataToPixel(&p, bar, value);
        return p;
    }
    // The rectangle holds the two anchors as given, without sorting its sides. The pointer is read
    // before the move and stays usable while the figure keeps the study.
    CLineToolBase* Make(UINT command, POINT a, POINT b)
    {
        const RECT r{a.x, a.y, b.x, b.y};
        std::unique_ptr<CLineStudy> study = figure.CreateLineStudy(command, &r);
        auto* tool = static_cast<CLineToolBase*>(study.get());
        figure.AddLineStudy(std::move(study));
        return tool;
    }
    // Has to come before the figure, whose initialiser takes its address.
    RECT rect{0, 0, 800, 400};
    CDrawTechKLine figure{&rect, "K", 4};
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(300);
};

TEST_F(LineStudyTest, TrendLineStaysOnItsBarsAndPricesWhenTheChartScrolls)
{
    const int first = figure.FirstBar();
    const double lo = figure.m_valueMin.value, hi = figure.m_valueMax.value;
    // A quarter and three quarters of the range put the middle of the line at half the range, on
    // bar first + 35.
    const double v1 = lo + (hi - lo) * 0.25, v2 = lo + (hi - lo) * 0.75;
    CLineToolBase* line = Make(30294, At(first + 10, v1), At(first + 60, v2));
    // Exact comparison of doubles is meant here: a pixel taken from a whole bar must turn back
    // into that whole bar.
    EXPECT_EQ(line->Anchors().bar1, first + 10.0);
    EXPECT_EQ(line->Anchors().bar2, first + 60.0);

    tt::ScratchDC scratch(800, 400, GetPublicData()->ColorOf(4));
    figure.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("trend_line.png"));
    tt::PixelGrid px = scratch.Pixels();
    const POINT mid = At(first + 35, (v1 + v2) / 2);
    bool red = false;
    // Seven rows are searched, since rounding may put the line a little above or below the
    // computed point.
    for (int dy = -3; dy <= 3; ++dy)
        red = red || px.at(mid.x, mid.y + dy) == RGB(255, 0, 0);
    EXPECT_TRUE(red) << "the line passes half way between its anchors";
    // The hit test answers -1 for the body and the handle's number for a handle, here 2 even
    // though the point is two pixels off both ways.
    EXPECT_EQ(line->HitTestHandle(mid.x, At(first + 35, (v1 + v2) / 2).y), -1) << "the body";
    const POINT end = At(first + 60, v2);
    EXPECT_EQ(line->HitTestHandle(end.x + 2, end.y - 2), 2) << "the second handle";

    // Ten bars on, the line moves left with its bars.
    figure.CalcIndicators(first - 10);
    // Pixels from before the call no longer fit the bar, so they are computed again. The variable
    // first keeps its old value and still names the same bar.
    const POINT moved = At(first + 10, v1);
    EXPECT_EQ(line->AnchorPixels().left, moved.x);
}

TEST_F(LineStudyTest, StraightLineReachesThePlotBorderAndAStudyOutsideIsNotDrawn)
{
    const int first = figure.FirstBar();
    const double lo = figure.m_valueMin.value, hi = figure.m_valueMax.value;
    CLineToolBase* straight = Make(30295, At(first + 40, lo + (hi - lo) / 2), At(first + 80, lo + (hi - lo) / 2));
    RECT plot{};
    figure.GetEngine()->GetPlotRect(&plot);
    const LineSegment s = straight->GetSegment(1);
    ASSERT_FALSE(s.IsEmpty());
    // The anchors are 40 bars apart inside the plot, yet the segment runs from border to border.
    // min and max are used because the direction of the segment is not part of the check.
    EXPECT_EQ(std::min(s.x1, s.x2), plot.left);
    EXPECT_EQ(std::max(s.x1, s.x2), plot.right);

    // Both ends above the plot, neither open: no segment, no hit.
    CLineToolBase* above = Make(30294, POINT{plot.left + 10, plot.top - 40}, POINT{plot.right - 10, plot.top - 30});
    // Drawing comes first so that the segment is read in the state a draw leaves behind.
    above->Draw(nullptr, nullptr);
    EXPECT_TRUE(above->GetSegment(1).IsEmpty());
}

TEST_F(LineStudyTest, ArrowKeysAndTheirStep)
{
    const int first = figure.FirstBar();
    CLineToolBase* line = Make(30294, At(first + 10, figure.m_valueMin.value + 100), At(first + 60, figure.m_valueMax.value - 100));
    // Pixels and anchors are copied before any key is pressed, as the keys change the study in
    // place.
    const RECT before = line->AnchorPixels();
    const StudyAnchors anchors = line->Anchors();
    ASSERT_TRUE(line->OnEditKey(VK_LEFT, true));
    EXPECT_EQ(line->Anchors().bar1, anchors.bar1) << "Ctrl moves only the second anchor";
    EXPECT_LT(line->Anchors().bar2, anchors.bar2);
    RECT r{};
    line->GetRect(&r);
    // One press moves the end by the starting step of 4 pixels.
    EXPECT_EQ(r.right, before.right - 4);
    // Going from 4 to 30 takes 26 presses even at one pixel each, so 40 run into the limit. The
    // second loop does the same down to 4.
    for (int k = 0; k < 40; ++k)
        line->OnEditKey(VK_ADD, false);
    EXPECT_EQ(line->KeyStep(), 30);
    for (int k = 0; k < 40; ++k)
        line->OnEditKey(VK_SUBTRACT, false);
    EXPECT_EQ(line->KeyStep(), 4);
    EXPECT_FALSE(line->OnEditKey('Q', false));
}

TEST_F(LineStudyTest, APressWithAKindPickedCreatesItAndTheDragPlacesItsSecondEnd)
{
    const int first = figure.FirstBar();
    const POINT press = At(first + 20, figure.m_valueMin.value + 200);
    const POINT release = At(first + 70, figure.m_valueMax.value - 200);
    // Works both ways: it carries the picked kind in and the started action out.
    UINT state = 30294;
    // -32000 is the answer when the press is taken by a study; a press on empty plot gives a bar
    // number instead, as seen further down.
    EXPECT_EQ(figure.HitTestStudies(press.x, press.y, TRUE, FALSE, &state, nullptr), -32000);
    EXPECT_EQ(state, 0x76670000u) << "stretching the new study";
    ASSERT_EQ(figure.LineStudies().size(), 1u);
    auto* line = static_cast<CLineToolBase*>(figure.SelectedStudy());
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->Name().GetString(), "线段");
    // Asserted, because the next call passes this handle on to the drag.
    ASSERT_EQ(figure.SelectedHandle(), 2);
    // The view drags the selected handle to where the button goes up.
    line->MoveHandleTo(figure.SelectedHandle(), release.x, release.y, nullptr);
    EXPECT_EQ(line->Anchors().bar1, first + 20.0);
    EXPECT_EQ(line->Anchors().bar2, first + 70.0);

    // Later presses: on the line it is selected again, elsewhere nothing is.
    state = 0;
    // Bar 45 is half way between bars 20 and 70, so the mean of the two values lies on the line.
    const POINT onLine = At(first + 45, (line->Anchors().value1 + line->Anchors().value2) / 2);
    // Clearing the selection first proves that the press itself selects the line again.
    figure.SelectLineStudy(nullptr);
    EXPECT_EQ(figure.HitTestStudies(onLine.x, onLine.y, TRUE, FALSE, &state, nullptr), -32000);
    EXPECT_EQ(figure.SelectedStudy(), line);
    const POINT empty = At(first + 45, figure.m_valueMax.value - 50);
    // The result counts bars from one, hence the extra 1 after the index first + 45.
    EXPECT_EQ(figure.HitTestStudies(empty.x, empty.y, TRUE, FALSE, &state, nullptr), first + 45 + 1);
    EXPECT_EQ(figure.SelectedStudy(), nullptr);

    UINT text = 30308;
    figure.HitTestStudies(press.x, press.y, TRUE, FALSE, &text, nullptr);
    EXPECT_EQ(figure.SelectedHandle(), 5) << "box-shaped kinds drag their corner";
}

TEST_F(LineStudyTest, TrendLineRecordIsTheCommonPartAndRoundTrips)
{
    const int first = figure.FirstBar();
    CLineToolBase* line = Make(30294, At(first + 10, figure.m_valueMin.value + 100), At(first + 60, figure.m_valueMax.value - 100));
    line->SetStudyText("线段");
    testing_support::TempDir dir;
    const CString path = (dir.str() + "t.dawline").c_str();
    ASSERT_TRUE(SerializeObjectFile(&figure, path, FALSE));
    // 20 + 4 + 153 = 177 bytes for a single trend line.
    EXPECT_EQ(std::filesystem::file_size(ToNativePath(path.GetString())), 20u + 4 + 153);

    RECT other{0, 0, 800, 400};
    CDrawTechKLine loaded(&other, "K", 4);
    // The second figure gets the same bars but no studies, so whatever it holds afterwards came
    // from the file.
    loaded.SetBars(bars.data(), 300);
    ASSERT_TRUE(SerializeObjectFile(&loaded, path, TRUE));
    ASSERT_EQ(loaded.LineStudies().size(), 1u);
    const auto& back = static_cast<const CLineToolBase&>(*loaded.LineStudies()[0]);
    EXPECT_EQ(back.m_nCommand, 30294u);
    // Bars and values are compared without tolerance, so the file has to keep these doubles at
    // full precision.
    EXPECT_EQ(back.Anchors().bar1, line->Anchors().bar1);
    EXPECT_EQ(back.Anchors().value2, line->Anchors().value2);
    EXPECT_STREQ(back.Name().GetString(), "线段");
    EXPECT_EQ(back.PenColor(), line->PenColor());
}

}  // namespace
