// The XOR rubber band: shown in the inverse of the background over the
// chart, erased by drawing it again, the chart under it left as it was.

#include <gtest/gtest.h>

#include "draw/base/PublicData.h"
#include "draw/figures/XorBand.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

TEST(XorBandTest, MovingTheBandLeavesOnlyTheLastOutlineAndClearingRestoresTheChart)
{
    GetPublicData()->InitDefaults();
    const COLORREF background = GetPublicData()->ColorOf(4);
    tt::ScratchDC scratch(200, 120, background);
    CDC* dc = CDC::FromHandle(scratch.dc());
    // Some chart under the band: a red bar crossed by the band's edges.
    RECT bar{40, 10, 60, 110};
    dc->FillSolidRect(&bar, RGB(255, 0, 0));
    const tt::PixelGrid before = scratch.Pixels();
    const COLORREF outline = RGB(GetRValue(background) ^ (255 - GetRValue(background)),
                                 GetGValue(background) ^ (255 - GetGValue(background)),
                                 GetBValue(background) ^ (255 - GetBValue(background)));
    {
        CXorBand band(dc);
        band.MoveTo(POINT{150, 90}, POINT{20, 20});  // dragged up and left
        EXPECT_EQ(band.Band().left, 20);
        EXPECT_EQ(band.Band().bottom, 90);
        band.MoveTo(POINT{150, 90}, POINT{30, 30});
        tt::SavePng(scratch.dc(), testing_support::PicturePath("xor_band.png"));
        const tt::PixelGrid shown = scratch.Pixels();
        EXPECT_EQ(shown.at(100, 30), outline) << "the last band's top edge";
        EXPECT_EQ(shown.at(30, 70), outline) << "its left edge";
        EXPECT_EQ(shown.at(100, 20), background) << "the first band is gone";
        EXPECT_EQ(shown.at(20, 70), background);
        EXPECT_EQ(shown.at(100, 60), background) << "inside stays the chart";
        EXPECT_EQ(shown.at(50, 60), RGB(255, 0, 0));
        EXPECT_NE(shown.at(50, 30), RGB(255, 0, 0)) << "the edge shows over the bar too";
        band.Clear();
        band.MoveTo(POINT{70, 70}, POINT{70, 100});  // no width: nothing drawn
    }
    const tt::PixelGrid after = scratch.Pixels();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
}

}  // namespace
