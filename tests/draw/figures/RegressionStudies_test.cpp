/*
 * Fits regression lines and bands to bars whose closes lie on a straight line, so slope, distances
 * and end values are known beforehand. Tools are built from pixel rectangles, which the figure
 * turns into bar and value anchors; Recalculate or a handle drag then works out the lines from the
 * bars. The last test draws a band, stores it and loads it into a second figure. The bars must be
 * set before any tool is made, and the factory before studies are created or loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/RegressionLineTool.h"
#include "draw/figures/TechKLine.h"
#include "platform/base/PathMap.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;

// 60 bars whose closes rise by 1 from 100 (bar 10 closes at 110); highs 3
// above and lows 2 below the close, except bar 15 (high + 7) and bar 17
// (low - 5). A window of all 60 bars.
class RegressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        bars = bar_fixtures::MakeBars(60);
        for (int i = 0; i < 60; ++i) {
            KLineRecord& b = bars[static_cast<size_t>(i)];
            b.m_nClose = b.m_nOpen = 100 + i;
            b.m_nHigh = b.m_nClose + 3;
            b.m_nLow = b.m_nClose - 2;
        }
        bars[15].m_nHigh = bars[15].m_nClose + 7;
        bars[17].m_nLow = bars[17].m_nClose - 5;
        figure.SetBars(bars.data(), 60);
        SetLineStudyFactory(CreateBuiltinLineStudy);
    }
    void TearDown() override { SetLineStudyFactory(nullptr); }
    // Gives the pixel of a bar and value, so tests can state positions in chart terms and hand the
    // tools the pixels they expect.
    POINT At(int bar, double value) const
    {
        POINT p{};
        figure.DataToPixel(&p, bar, value);
        return p;
    }
    RECT Span(int from, int to) const
    {
        // The values 120 and 130 only give the corners some height. A fit replaces them, so the
        // tests that recalculate depend on the bars alone.
        const POINT a = At(from, 120), b = At(to, 130);
        return RECT{a.x, a.y, b.x, b.y};
    }
    RECT rect{0, 0, 800, 400};
    CDrawTechKLine figure{&rect, "K", 10};
    std::vector<KLineRecord> bars;
};

TEST_F(RegressionTest, TenRisingClosesFitASlopeOfOne)
{
    ASSERT_EQ(figure.FirstBar(), 0);
    const RECT span = Span(10, 19);
    CRegressionLineTool line(&span, &figure);
    // The fit covers whole bars, so the pixels must convert back to exactly bars 10 and 19 before
    // its result means anything.
    ASSERT_EQ(line.Anchors().bar1, 10.0);
    ASSERT_EQ(line.Anchors().bar2, 19.0);
    line.Recalculate();
    EXPECT_NEAR(line.Regression().value1, 110.0, 1e-9);
    // The end value is 110 + 10 * 1 = 120, not the last close of 119, because the slope is
    // multiplied by the number of bars and not by the nine steps between them.
    EXPECT_NEAR(line.Regression().value2, 120.0, 1e-9) << "a + n b with n the 10 bars";
    EXPECT_EQ(line.Regression().bar2, 19.0);
}

TEST_F(RegressionTest, SecondAnchorLeftOfTheFirstStopsOnIt)
{
    const RECT span = Span(10, 19);
    CRegressionLineTool line(&span, &figure);
    line.Recalculate();
    const POINT left = At(5, 130);
    // Bar 5 lies left of the first anchor on bar 10, so the second anchor is held at bar 10. The
    // value still follows the mouse, within half a unit for pixel rounding.
    line.MoveHandleTo(2, left.x, left.y, nullptr);
    EXPECT_EQ(line.Anchors().bar2, line.Anchors().bar1);
    // Not refitted: the values are the dragged corners' own.
    EXPECT_NEAR(line.Anchors().value2, 130.0, 0.5);
    EXPECT_EQ(line.Regression().value2, line.Anchors().value2);
}

TEST_F(RegressionTest, BandThroughTheLargestDistances)
{
    const RECT span = Span(10, 19);
    CRegressionBandTool band(&span, &figure);
    EXPECT_EQ(band.Upper().value1, 0.0) << "not dragged yet";
    band.Recalculate();
    // Bar 15 closes on the fit at 115 and its high is 122, 7 above. Bar 17 closes at 117 and its
    // low is 112, 5 below. The upper line thus starts at 110 + 7 and the lower one ends at 120 -
    // 5.
    EXPECT_NEAR(band.DistanceAbove(), 7.0, 1e-9);
    EXPECT_NEAR(band.DistanceBelow(), 5.0, 1e-9);
    EXPECT_NEAR(band.Upper().value1, 117.0, 1e-9);
    EXPECT_NEAR(band.Lower().value2, 115.0, 1e-9);
    EXPECT_NEAR(band.Anchors().value1, 117.0, 1e-9) << "anchor 1 on the upper line's start";
    EXPECT_NEAR(band.Anchors().value2, 115.0, 1e-9) << "anchor 2 on the lower line's end";
}

TEST_F(RegressionTest, BandIsStoredWithItsOwnRecordAndComesBack)
{
    const RECT span = Span(10, 19);
    std::unique_ptr<CLineStudy> made = figure.CreateLineStudy(30301, &span);
    ASSERT_TRUE(made);
    auto* band = static_cast<CRegressionBandTool*>(made.get());
    const POINT end = At(19, 125);
    // The drag of the end handle takes the place of an explicit Recalculate. The raw pointer stays
    // usable after the study is moved into the figure.
    band->MoveHandleTo(2, end.x, end.y, nullptr);
    figure.AddLineStudy(std::move(made));

    tt::ScratchDC scratch(800, 400, GetPublicData()->ColorOf(4));
    figure.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("regression_band.png"));
    // The expected height at bar 12 is two tenths of the way along the upper line: from 117 to 127
    // that is 119. The scan of two pixels up and down allows for rounding.
    const POINT upper = At(12, band->Upper().value1 + (band->Upper().value2 - band->Upper().value1) * 2 / 10);
    bool red = false;
    for (int dy = -2; dy <= 2; ++dy)
        red = red || scratch.Pixels().at(upper.x, upper.y + dy) == RGB(255, 0, 0);
    EXPECT_TRUE(red) << "the upper line over bar 12";

    testing_support::TempDir dir;
    const CString path = (dir.str() + "band.dawline").c_str();
    ASSERT_TRUE(SerializeObjectFile(&figure, path, FALSE));
    // One study follows the 20 bytes of header and count: 4 bytes of id and the band's own record
    // of 265 bytes.
    EXPECT_EQ(std::filesystem::file_size(ToNativePath(path.GetString())), 20u + 4 + 265);
    RECT r2{0, 0, 800, 400};
    CDrawTechKLine loaded(&r2, "K", 10);
    // The second figure gets the same bars before loading, so its band refers to the same data as
    // the first.
    loaded.SetBars(bars.data(), 60);
    ASSERT_TRUE(SerializeObjectFile(&loaded, path, TRUE));
    ASSERT_EQ(loaded.LineStudies().size(), 1u);
    const auto* back = dynamic_cast<const CRegressionBandTool*>(loaded.LineStudies()[0].get());
    ASSERT_NE(back, nullptr) << "loads back as a band";
    EXPECT_EQ(back->m_nCommand, 30301u);
    // Compared without a tolerance, so the round trip may not change the stored values at all.
    EXPECT_EQ(back->Upper().value1, band->Upper().value1);
    EXPECT_EQ(back->Lower().value2, band->Lower().value2);
    EXPECT_EQ(back->DistanceAbove(), band->DistanceAbove());
}

}  // namespace
