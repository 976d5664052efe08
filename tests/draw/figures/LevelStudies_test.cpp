/*
 * Exercises the studies that carry levels, boxes, parallels and arcs against a figure of 300 bars.
 * A test names its anchors as bar and value, the fixture turns them into pixels through the
 * figure's own mapping, and the new study is handed to the figure while the test keeps a plain
 * pointer to it. Expected positions go through the same mapping, so they follow the layout instead
 * of fixed numbers. Segments, handles and anchors are then compared, partly after a drag, a draw
 * or a round trip through a file or profile.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/LevelLineTools.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/TechKLine.h"
#include "platform/base/PathMap.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;

// GoogleTest builds a new fixture object for each test, so studies added in one test are gone in
// the next. The study factory is set outside that object and has to be reset by hand.
class LevelStudyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        SetLineStudyFactory(CreateBuiltinLineStudy);
        // The bars go in before the range and first bar are read. lo, hi and first are copies, so
        // a test that changed the bars or scrolled would have to read them again.
        figure.SetBars(bars.data(), 300);
        lo = figure.m_valueMin.value;
        hi = figure.m_valueMax.value;
        first = figure.FirstBar();
    }
    void TearDown() override { SetLineStudyFactory(nullptr); }
    POINT At(double bar, double value) const
    {
        POINT p{};
        figure.DataToPixel(&p, bar, value);
        return p;
    }
    // T must be the class the factory builds for the command, because static_cast checks nothing
    // at run time. The RECT is just two anchors in order, so top may be larger than bottom. The
    // pointer is taken before the move, which leaves the unique_ptr empty.
    template <class T>
    T* Make(UINT command, POINT a, POINT b)
    {
        const RECT r{a.x, a.y, b.x, b.y};
        std::unique_ptr<CLineStudy> study = figure.CreateLineStudy(command, &r);
        T* tool = static_cast<T*>(study.get());
        figure.AddLineStudy(std::move(study));
        return tool;
    }
    // Declared before the figure, which takes its address: members are initialised in the order of
    // declaration.
    RECT rect{0, 0, 800, 400};
    CDrawTechKLine figure{&rect, "K", 4};
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(300);
    double lo = 0, hi = 0;
    int first = 0;
};

TEST_F(LevelStudyTest, GoldenSectionLinesAndTheirHandles)
{
    // With lo 0 and hi 100 the anchors stand at 20 and 60, so the half-way level is at 40 and the
    // 1.618 level at 84.72, beyond the second anchor.
    const double v1 = lo + (hi - lo) * 0.2, v2 = lo + (hi - lo) * 0.6;
    auto* golden = Make<CGoldenLineTool>(30297, At(first + 20, v1), At(first + 60, v2));
    tt::ScratchDC scratch(800, 400, GetPublicData()->ColorOf(4));
    figure.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("golden_section.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The 0.5 line across the plot, beyond both anchors (open ends).
    const int y = At(first, v1 + (v2 - v1) * 0.5).y;
    // Columns 100 to 740 in steps of 40 give 17 samples. A column counts once, on the expected row
    // or the one above it, and three may miss.
    int red = 0;
    for (int x = 100; x < 780; x += 40)
        red += px.at(x, y) == RGB(255, 0, 0) || px.at(x, y - 1) == RGB(255, 0, 0);
    EXPECT_GE(red, 14) << "the half-way level spans the plot";
    // An x of -1 marks a handle that does not exist. Level handles follow the first three, so
    // handle 7 belongs to level index 4.
    EXPECT_NE(golden->GetHandle(5).x, -1) << "the 0.5 level has a handle on the diagonal";
    EXPECT_EQ(golden->GetHandle(7).x, -1) << "1.618 lies beyond the diagonal";
    EXPECT_STREQ(golden->LevelLabel(4).GetString(), "1.618");
}

TEST_F(LevelStudyTest, GoldenSectionOnOneBarWidensToTwo)
{
    auto* golden = Make<CGoldenLineTool>(30297, At(first + 20, lo + 100), At(first + 20, hi - 100));
    ASSERT_EQ(golden->Anchors().bar1, golden->Anchors().bar2);
    // Called for its effect on the anchors; the segment itself is dropped. The assertion before it
    // makes sure that both points really fell on one bar.
    golden->GetSegment(1);
    EXPECT_EQ(golden->Anchors().bar2, golden->Anchors().bar1 + 1);
}

TEST_F(LevelStudyTest, BandLevelDraggedBetweenTheAnchors)
{
    const POINT a = At(first + 20, lo + (hi - lo) * 0.1), b = At(first + 60, lo + (hi - lo) * 0.7);
    auto* band = Make<CGoldenLineTool>(30298, a, b);
    RECT r{};
    band->GetRect(&r);
    EXPECT_FALSE(band->MoveHandleTo(4, r.left, r.top + 5, nullptr)) << "above anchor 1: nothing";
    EXPECT_DOUBLE_EQ(band->Levels()[0], 0.25);
    // The difference keeps its sign, so the point lies a third of the way from r.top to r.bottom
    // whichever is higher. With top 300 and bottom 120 it is 240, and the level becomes about
    // 0.33. Whole pixels explain the tolerance and why only the start of the label is compared.
    const int third = r.top + (r.bottom - r.top) / 3;
    ASSERT_TRUE(band->MoveHandleTo(4, r.left, third, nullptr));
    EXPECT_NEAR(band->Levels()[0], 1.0 / 3, 0.01);
    const CString label = band->LevelLabel(0);
    EXPECT_EQ(label.Left(3), "33.") << label.GetString();
}

TEST_F(LevelStudyTest, FibonacciLinesStandAtFibonacciBars)
{
    auto* fib = Make<CCycleLineTool>(30304, At(first + 10, lo + 100), At(first + 35, hi - 100));
    // The anchors are 25 bars apart until this call, which needs no DC to bring them to one bar.
    fib->Draw(nullptr, nullptr);
    EXPECT_EQ(fib->Anchors().bar2, fib->Anchors().bar1 + 1) << "the unit is one bar";
    // Offsets from the anchor at bar 10 are 0, 1, 2, 3, 5, 8 and 13, so segment 7 stands at bar
    // 23.
    const struct {
        int segment;
        int bar;
    } cases[] = {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 15}, {6, 18}, {7, 23}};
    for (const auto& c : cases) {
        const LineSegment s = fib->GetSegment(c.segment);
        ASSERT_FALSE(s.IsEmpty()) << c.segment;
        EXPECT_EQ(s.x1, At(first + c.bar, lo).x) << "segment " << c.segment;
        EXPECT_NE(s.y1, s.y2) << "vertical over the plot";
    }
}

TEST_F(LevelStudyTest, RectangleHandlesMoveTheirEdges)
{
    auto* box = Make<CRectTool>(30305, At(first + 10, hi - 100), At(first + 30, lo + 100));
    RECT before{};
    box->GetRect(&before);
    // The y passed in is the current top, so only the x differs and the right edge alone may move.
    box->MoveHandleTo(4, before.right + 40, before.top, nullptr);
    RECT after{};
    box->GetRect(&after);
    EXPECT_EQ(after.right, before.right + 40);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_FALSE(box->GetSegment(3).IsEmpty());
    EXPECT_TRUE(box->GetSegment(2).IsEmpty());
}

TEST_F(LevelStudyTest, LevelStudiesKeepTheirLevelsInTheFile)
{
    auto* band = Make<CGoldenLineTool>(30298, At(first + 20, lo + 100), At(first + 60, hi - 100));
    band->SetLevels({0.2, 0.4});
    testing_support::TempDir dir;
    const CString path = (dir.str() + "levels.dawline").c_str();
    ASSERT_TRUE(SerializeObjectFile(&figure, path, FALSE));
    // One study gives 20 + 4 + 249 = 273 bytes. The fixed size catches a changed record layout
    // even when saving and loading still agree with each other.
    EXPECT_EQ(std::filesystem::file_size(ToNativePath(path.GetString())), 20u + 4 + 249);
    RECT r2{0, 0, 800, 400};
    CDrawTechKLine loaded(&r2, "K", 4);
    ASSERT_TRUE(SerializeObjectFile(&loaded, path, TRUE));
    // dynamic_cast gives null for another class, so this also proves that the loader rebuilt the
    // right kind.
    const auto* back = dynamic_cast<const CGoldenLineTool*>(loaded.LineStudies().at(0).get());
    ASSERT_NE(back, nullptr);
    // Compared exactly: a level stored as a float would come back as about 0.400000006.
    EXPECT_EQ(back->Levels()[1], 0.4);
    EXPECT_EQ(back->LevelCount(), 2);
}

TEST_F(LevelStudyTest, GannBoxParallelsAndArcs)
{
    const double mid = (lo + hi) / 2;
    auto* box = Make<CSplineTool>(30293, At(first + 20, lo + 100), At(first + 60, hi - 100));
    EXPECT_EQ(box->GetHandleCount(), 21) << "four levels: 21 segments";
    int drawn = 0;
    // Segment numbers start at 1, so the loop includes the count itself.
    for (int k = 1; k <= box->GetHandleCount(); ++k)
        drawn += !box->GetSegment(k).IsEmpty();
    EXPECT_EQ(drawn, 21);
    EXPECT_FALSE(box->MoveHandleTo(2, -50, 20, nullptr)) << "off the figure: nothing";

    auto* parallel = Make<CParallelLineTool>(30296, At(first + 70, mid), At(first + 95, mid + 200));
    ASSERT_EQ(parallel->GetHandleCount(), 3);
    RECT r{};
    parallel->GetRect(&r);
    const POINT h3 = parallel->GetHandle(3);
    const double d = std::hypot(h3.x - r.left, h3.y - r.top);
    // Dropping the fractions of x and y can shift the handle by up to 1.41 pixels, which the
    // tolerance covers.
    EXPECT_NEAR(d, 20.0, 1.5) << "20 pixels from anchor 1 along the perpendicular";
    RECT plot{};
    figure.GetEngine()->GetPlotRect(&plot);
    const LineSegment third = parallel->GetSegment(3);
    ASSERT_FALSE(third.IsEmpty());
    EXPECT_TRUE(third.x1 == plot.left || third.x2 == plot.left || third.y1 == plot.top || third.y1 == plot.bottom)
        << "parallels span the plot";

    auto* arc = Make<CArcTool>(30306, At(first + 100, mid), At(first + 140, mid + 300));
    arc->GetRect(&r);
    // The apex is anchor 2; the chord runs from anchor 1 to its mirror.
    EXPECT_EQ(arc->HitTestHandle(r.right, r.bottom + 1), 2);
    // These are the half axes of an ellipse centred at (r.right, r.top). With left 100, top 300,
    // right 200 and bottom 100 they are 100 and 200, and the angle 0.5 gives the point (287, 205),
    // on the side across from anchor 1.
    const int a = (r.right - r.left), b = (r.top - r.bottom);
    const POINT onCurve{r.right + static_cast<int>(a * std::cos(0.5)), r.top - static_cast<int>(b * std::sin(0.5))};
    EXPECT_EQ(arc->HitTestHandle(onCurve.x, onCurve.y), -1) << "near the curve";
    EXPECT_EQ(arc->HitTestHandle(r.right, r.top), 0) << "the chord's middle";

    auto* half = Make<CHalfArcTool>(30307, At(first + 150, mid), At(first + 165, mid + 150));
    EXPECT_EQ(half->LevelCount(), 5);

    tt::ScratchDC scratch(800, 400, GetPublicData()->ColorOf(4));
    figure.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("geometric_studies.png"));

    testing_support::TempDir dir;
    const CString path = (dir.str() + "kinds.dawline").c_str();
    ASSERT_TRUE(SerializeObjectFile(&figure, path, FALSE));
    // The 20 bytes occur once and the 4 once for each study: 20 + 16 + 912 = 948.
    EXPECT_EQ(std::filesystem::file_size(ToNativePath(path.GetString())), 20u + 4 * 4 + 249 + 253 + 153 + 257);
    RECT r2{0, 0, 800, 400};
    CDrawTechKLine loaded(&r2, "K", 4);
    ASSERT_TRUE(SerializeObjectFile(&loaded, path, TRUE));
    ASSERT_EQ(loaded.LineStudies().size(), 4u);
    // The cast relies on the file keeping the order in which the studies were added; the parallel
    // was second.
    EXPECT_EQ(static_cast<const CParallelLineTool&>(*loaded.LineStudies()[1]).Distance(), 20);
}

TEST_F(LevelStudyTest, KindDefaultsFromTheProfile)
{
    testing_support::TempDir dir;
    // 65280 is 0x00FF00, and green is the middle byte of a COLORREF. RightOpen is left out on
    // purpose of the check below that this end stays closed.
    const std::string file = dir.write("profile.ini", "[trendline]\nLeftOpen=1\nPenColor=65280\nPenWidth=2\n"
                                                      "[GoldenLine]\nPercent=0.5;0.25;\n");
    auto* line = Make<CTrendLineTool>(30294, At(first + 40, lo + 200), At(first + 80, hi - 200));
    line->LoadStyle("trendline", file.c_str());
    EXPECT_EQ(line->Style() & STUDY_LEFT_OPEN, STUDY_LEFT_OPEN);
    EXPECT_EQ(line->Style() & STUDY_RIGHT_OPEN, 0u);
    EXPECT_EQ(line->PenColor(), RGB(0, 255, 0));
    RECT plot{};
    figure.GetEngine()->GetPlotRect(&plot);
    const LineSegment s = line->GetSegment(1);
    ASSERT_FALSE(s.IsEmpty());
    EXPECT_TRUE(s.x1 == plot.left || s.y1 == plot.bottom || s.y1 == plot.top) << "the open end reaches the border";

    auto* golden = Make<CGoldenLineTool>(30297, At(first + 20, lo + 100), At(first + 60, hi - 100));
    golden->LoadLevels("GoldenLine", file.c_str());
    EXPECT_EQ(golden->LevelCount(), 2);
    EXPECT_EQ(golden->Levels()[0], 0.5);
    // The zero in the middle must not reach the profile: the saved list holds just 0.3 and 0.6,
    // written with six decimals.
    golden->SetLevels({0.3, 0.0, 0.6});
    golden->SaveLevels("GoldenLine", file.c_str());
    line->SaveStyle("trendline", file.c_str());
    const std::string saved = dir.read("profile.ini");
    EXPECT_NE(saved.find("Percent=0.300000;0.600000;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("RightOpen=0"), std::string::npos) << saved;
}

}  // namespace
