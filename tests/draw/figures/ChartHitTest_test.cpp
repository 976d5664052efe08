/*
 * Asks the chart drawer which bar or line element lies under a point, with arrays of positions and
 * values and no painting. Engine builds a plot of 200 by 100 pixels on which a value v stands at y
 * = 100 - v, so the hit points can be worked out by hand. Flag 0x4000 reports a hit without
 * storing it; without the flag a hit changes m_nSelectedLine, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/figures/StdChartDrawer.h"

namespace {

// Plot {0, 0, 200, 100}; values 0..100 give levels equal to the value.
std::unique_ptr<CStdChartDrawer> Engine()
{
    auto e = std::make_unique<CStdChartDrawer>(nullptr);
    e->SetStyle(0);
    e->SetAxisStrips(0, 0, 0, 0);
    RECT r{0, 0, 200, 100};
    e->SetRect(&r);
    e->SetValueScale(0, 100, -1.0, -1.0, -1, -1, -1);
    return e;
}

KLineRecord Bar(int open, int close)
{
    KLineRecord b{};
    b.m_nDate = 20240102;
    b.m_nOpen = open;
    b.m_nClose = close;
    b.m_nHigh = std::max(open, close) + 5;
    b.m_nLow = std::min(open, close) - 5;
    return b;
}

TEST(ChartHitTest, BarsAreHitInsideTheirBodies)
{
    auto e = Engine();
    const std::vector<KLineRecord> bars{Bar(20, 40), Bar(60, 50), Bar(60, 50), Bar(30, 70)};
    // Bars 1 and 2 are equal and 0.4 pixels apart, so a point on both tells which one wins: the
    // lower index. Their bodies run from 50 to 60, which is y 40 to 50.
    const std::vector<float> xs{20, 60, 60.4f, 140};
    struct {
        POINT pt;
        int bar;
    } cases[] = {{{20, 70}, 0}, {{60, 45}, 1}, {{140, 50}, 3}, {{20, 20}, -1}, {{100, 50}, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(e->HitTestBars(0x4000, c.pt, xs.data(), 4, bars.data(), 0, 4, 6, 0), c.bar)
            << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(e->m_nSelectedLine, -1) << "0x4000 reports without selecting";
    EXPECT_EQ(e->HitTestBars(0, POINT{140, 50}, xs.data(), 4, bars.data(), 0, 4, 6, 0), 3);
    // The stored number is 241, not the index 3 that the call returned.
    EXPECT_EQ(e->m_nSelectedLine, 241);
    EXPECT_EQ(e->HitTestBars(0, POINT{140, 50}, xs.data(), 4, bars.data(), 4, 4, 6, 0), -1) << "empty range";
}

TEST(ChartHitTest, LinesAreHitAlongTheirSegmentsAndSticks)
{
    auto e = Engine();
    // A rising line: 10, 30, 50 at x 20, 60, 100 (y 90, 70, 50).
    std::vector<CalcValue> values{CalcValue(10.0), CalcValue(30.0), CalcValue(50.0), CalcValue(2147483647.0),
                                  CalcValue(90.0)};
    // Element 3, at x 140, holds 2147483647, which stands for no value and breaks the line there.
    // Halfway between the first two elements, at x 40, the line has the value 20 and so y 80.
    const std::vector<float> xs{20, 60, 100, 140, 180};
    struct {
        uint32_t style;
        POINT pt;
        int index;
    } cases[] = {
        {0, {40, 80}, 1},        // on the first segment, reported at its end
        {0, {80, 60}, 2},
        {0, {40, 60}, -1},       // off the line
        {0, {160, 30}, -1},      // no segment across the gap
        {LINE_STICK, {60, 85}, 1},   // the stick from 30 down to 0
        {LINE_STICK, {40, 80}, -1},  // sticks are not joined
        {LINE_NOTDRAW, {40, 80}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e->HitTestLine(0x4000, c.style, c.pt, xs.data(), 5, values.data(), 0, 5, nullptr, 6, 2), c.index)
            << "style " << c.style << " at " << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(e->HitTestLine(0, 0, POINT{80, 60}, xs.data(), 5, values.data(), 0, 5, nullptr, 6, 2), 2);
    EXPECT_EQ(e->m_nSelectedLine, 2) << "a hit selects the line";
}

}  // namespace
