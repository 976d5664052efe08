/*
 * Checks the arithmetic that turns a zoom level, a plot width or a directly set pitch into the
 * spacing of bars and the width of their bodies.
 */
#include <gtest/gtest.h>

#include "draw/figures/ZoomTables.h"

namespace {

TEST(ZoomTablesTest, PitchAndBodyOfEachTable)
{
    // Levels outside the table take its nearest end: 20 gives the 80 and 60 of level 16, and -3
    // gives the 0.01 of level 0.
    struct {
        int level;
        bool wide;
        double pitch;
        double body;
    } cases[] = {
        {0, false, 0.01, 0.01}, {1, false, 1, 0},   {3, false, 3, 2},    {4, false, 4, 3},
        {11, false, 20, 15},    {16, false, 80, 60}, {20, false, 80, 60}, {-3, false, 0.01, 0.01},
        {0, true, 20, 15},      {11, true, 123, 92.25}, {16, true, 180, 135},
    };
    for (const auto& c : cases) {
        const double pitch = zoom::PitchAt(c.level, c.wide);
        EXPECT_DOUBLE_EQ(pitch, c.pitch) << "level " << c.level << " wide " << c.wide;
        EXPECT_DOUBLE_EQ(zoom::BodyForLevel(pitch, c.wide), c.body) << "level " << c.level << " wide " << c.wide;
    }
    EXPECT_EQ(zoom::ClampLevel(20), 16) << "level 20 acts as 16";
}

TEST(ZoomTablesTest, FitAllSpreadsEveryBarOverThePlot)
{
    // The pitch is 1002 / 500 = 2.004, and the body is one less.
    const zoom::FitResult fit = zoom::FitAll(1002, 500);
    EXPECT_DOUBLE_EQ(fit.pitch, 2.004);
    EXPECT_NEAR(fit.body, 1.004, 1e-12);
    EXPECT_EQ(fit.visibleBars, 499);
    EXPECT_DOUBLE_EQ(zoom::FitAll(100, 0).pitch, 50.0) << "without bars the plot counts two";
}

TEST(ZoomTablesTest, BodiesCentreOnAPixel)
{
    // An even width has no middle pixel, so 6 drops to 5.
    EXPECT_DOUBLE_EQ(zoom::CentredBody(6.0), 5.0);
    EXPECT_DOUBLE_EQ(zoom::CentredBody(7.5), 7.5);
    EXPECT_DOUBLE_EQ(zoom::CentredBody(1.0), 1.0);
    // A pitch set directly.
    EXPECT_DOUBLE_EQ(zoom::BodyForPitch(3), 2);
    EXPECT_DOUBLE_EQ(zoom::BodyForPitch(9), 6);
    EXPECT_DOUBLE_EQ(zoom::BodyForPitch(0.5), -0.5);
}

}  // namespace
