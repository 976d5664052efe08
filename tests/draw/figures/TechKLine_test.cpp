#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/KLineRecord.h"
#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// A random walk of daily bars around 10.00 (prices in thousandths), the same
// on every run.
std::vector<KLineRecord> MakeBars(int count)
{
    std::vector<KLineRecord> bars(static_cast<size_t>(count));
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    int close = 10000;
    for (int i = 0; i < count; ++i) {
        KLineRecord& b = bars[static_cast<size_t>(i)];
        b = KLineRecord{};
        b.m_nDate = 20240101 + i;
        b.m_nOpen = close + next(201) - 100;
        b.m_nClose = b.m_nOpen + next(601) - 300;
        b.m_nHigh = std::max(b.m_nOpen, b.m_nClose) + next(150);
        b.m_nLow = std::min(b.m_nOpen, b.m_nClose) - next(150);
        b.m_nVolume = 1000 + next(5000);
        close = b.m_nClose;
    }
    return bars;
}

class TechKLineTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
};

TEST_F(TechKLineTest, FitAllLevelSpreadsTheBarsOverThePlot)
{
    // 1002-pixel plot after the 66-pixel value strip.
    RECT r{0, 0, 1068, 300};
    CDrawTechKLine figure(&r, "K", 0);
    std::vector<KLineRecord> bars = MakeBars(500);
    figure.SetBars(bars.data(), 500);
    ASSERT_EQ(figure.GetEngine()->PlotWidth(), 1002);
    EXPECT_DOUBLE_EQ(figure.LayoutPitch(), 2.004);
    EXPECT_NEAR(figure.Body(), 1.004, 1e-12);
    EXPECT_NEAR(figure.GetBarX(1) - figure.GetBarX(0), 2.004, 1e-4);
}

TEST_F(TechKLineTest, CandlesAndAverageLinesOnScreen)
{
    CPublicData* data = GetPublicData();
    const COLORREF background = data->ColorOf(4);
    const COLORREF upLine = data->ColorOf(41);
    const COLORREF upFill = data->ColorOf(43);
    const COLORREF downFill = data->ColorOf(44);
    CColorItem ma5 = *data->GetIndicatorLineColor(0);
    CColorItem ma10 = *data->GetIndicatorLineColor(1);
    ma5.m_nPenWidth = 1;
    ma10.m_nPenWidth = 1;

    RECT r{0, 0, 1300, 500};
    CDrawTechKLine figure(&r, "MA", 4);
    std::vector<KLineRecord> bars = MakeBars(300);
    figure.AddAverageLine(5, ma5);
    figure.AddAverageLine(10, ma10);
    figure.SetBars(bars.data(), 300);
    ASSERT_EQ(figure.VisibleBars(), 308);
    ASSERT_EQ(figure.FirstBar(), 0);
    ASSERT_DOUBLE_EQ(figure.Body(), 3.0);

    tt::ScratchDC scratch(1300, 500, background);
    figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("kline_ma.png"));
    const tt::PixelGrid px = scratch.Pixels();

    // Candle bodies: a falling bar is filled at its x, a rising one is
    // hollow inside a red outline. Pick tall bodies so that the MA lines do
    // not cross the probe.
    int checkedUp = 0, checkedDown = 0;
    for (int i = 10; i < 300 && (checkedUp < 3 || checkedDown < 3); ++i) {
        const KLineRecord& b = bars[static_cast<size_t>(i)];
        if (std::abs(b.m_nClose - b.m_nOpen) < 250)
            continue;
        const int x = static_cast<int>(figure.GetBarX(i));
        const int yOpen = figure.ValueToY(b.m_nOpen);
        const int yClose = figure.ValueToY(b.m_nClose);
        const int y = (yOpen + yClose) / 2;
        bool lineNear = false;
        for (int k = 0; k < 2; ++k) {
            const CalcValue& v = figure.AverageSeries(k)[static_cast<size_t>(i)];
            if (v.IsValid() && std::abs(figure.ValueToY(v.value) - y) < 6)
                lineNear = true;
        }
        if (lineNear)
            continue;
        if (b.m_nClose > b.m_nOpen) {
            EXPECT_EQ(px.at(x, y), upFill) << "rising bar " << i << " is hollow at its x";
            EXPECT_EQ(px.at(x - 1, y), upLine) << "rising bar " << i << " has a red outline";
            ++checkedUp;
        } else {
            EXPECT_EQ(px.at(x, y), downFill) << "falling bar " << i << " is filled at its x";
            ++checkedDown;
        }
    }
    EXPECT_GE(checkedUp, 3);
    EXPECT_GE(checkedDown, 3);

    // The 5-bar average passes through its own value at a bar's x.
    const int bar = 150;
    const CalcValue& v = figure.AverageSeries(0)[bar];
    ASSERT_TRUE(v.IsValid());
    const int x = static_cast<int>(figure.GetBarX(bar));
    const int y = figure.ValueToY(v.value);
    EXPECT_EQ(px.at(x, y), ma5.m_crColor) << "MA5 at bar " << bar;
    EXPECT_FALSE(figure.AverageSeries(0)[3].IsValid()) << "no average before five bars";
}

TEST_F(TechKLineTest, NothingIsDrawnWithoutAName)
{
    RECT r{0, 0, 300, 200};
    CDrawTechKLine figure(&r, "", 4);
    std::vector<KLineRecord> bars = MakeBars(20);
    figure.SetBars(bars.data(), 20);
    tt::ScratchDC scratch(300, 200, RGB(0, 0, 0));
    figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    EXPECT_EQ(scratch.Pixels().Count(RGB(0, 0, 0)), 300 * 200);
}

}  // namespace
