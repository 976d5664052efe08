#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/BarSignals.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/TechAnalysisObj.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr COLORREF kRise = RGB(255, 0, 0);
constexpr COLORREF kFall = RGB(0, 255, 255);
constexpr COLORREF kSignal = RGB(255, 0, 255);

// A formula object of the type with one line that signals on bar 5.
std::unique_ptr<CTechAnalysisObj> Formula(uint32_t type, const char* lineName)
{
    auto obj = std::make_unique<CTechAnalysisObj>();
    obj->m_typeFlags = type;
    auto line = std::make_unique<TechOutputLine>();
    line->name = lineName;
    line->flags = TECH_LINE_DRAWN;
    line->color = kSignal;
    line->width = 1;
    line->series.assign(10, CalcValue(0.0));
    line->series[5] = CalcValue(1.0);
    obj->m_lines.push_back(std::move(line));
    return obj;
}

class BarSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
    tt::PixelGrid Paint(const std::vector<const CTechAnalysisObj*>& members, int barIndex, const char* picture)
    {
        tt::ScratchDC scratch(100, 120, RGB(0, 0, 0));
        CStdChartDrawer& e = *figure.GetEngine();
        e.BeginDraw(CDC::FromHandle(scratch.dc()));
        KLineRecord bar{};
        bar.m_nOpen = 100;
        bar.m_nClose = 110;
        CPen upPen(PS_SOLID, 1, kRise), downPen(PS_SOLID, 1, kFall);
        CBrush upBrush(RGB(0, 0, 0)), downBrush(kFall);
        BarPaintSettings settings;
        const RECT body{45, 50, 55, 70};
        DrawBarWithSignals(e, settings, bar, members, TRUE, barIndex, 50, 40, 80, body, &upPen, &upBrush, &downPen,
                           &downBrush);
        e.EndDraw();
        tt::SavePng(scratch.dc(), testing_support::PicturePath(picture));
        return scratch.Pixels();
    }
    RECT rect{0, 0, 100, 120};
    CQKMinuteFigure figure{&rect, 0, 0, 0, 0};
    std::unique_ptr<CTechAnalysisObj> price = std::make_unique<CTechAnalysisKLine>();
};

TEST_F(BarSignalsTest, OneMemberPaintsTheNormalBar)
{
    const tt::PixelGrid px = Paint({price.get()}, 5, "bar_normal.png");
    EXPECT_EQ(px.at(50, 45), kRise) << "the wick in the rise pen";
    EXPECT_EQ(px.at(45, 60), kRise) << "the body's outline";
}

TEST_F(BarSignalsTest, ColourKLinePaintsTheMatchedBarInItsLineColour)
{
    auto colour = Formula(TECH_COLOR_KLINE, "C");
    const tt::PixelGrid matched = Paint({price.get(), colour.get()}, 5, "bar_colour_kline.png");
    EXPECT_EQ(matched.at(50, 45), kSignal);
    EXPECT_EQ(matched.Count(kRise), 0) << "no normal painting with a colour K-line";
    const tt::PixelGrid unmatched = Paint({price.get(), colour.get()}, 4, "bar_colour_unmatched.png");
    EXPECT_EQ(unmatched.at(50, 45), kFall) << "an unmatched bar in the fall pen";
}

TEST_F(BarSignalsTest, TradingSystemWritesSellAboveAndBuyBelow)
{
    auto sell = Formula(TECH_TRADING, "exitlong");
    const tt::PixelGrid above = Paint({price.get(), sell.get()}, 5, "bar_sell.png");
    int top = 0, bottom = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 30; x < 70; ++x)
            if (above.at(x, y) == kSignal)
                (y < 40 ? top : bottom)++;
    EXPECT_GT(top, 5) << "卖 over the bar, the name compared without case";
    EXPECT_EQ(bottom, 0);
    auto buy = Formula(TECH_TRADING, "ENTERLONG");
    const tt::PixelGrid below = Paint({price.get(), buy.get()}, 5, "bar_buy.png");
    int under = 0;
    for (int y = 81; y < 120; ++y)
        for (int x = 30; x < 70; ++x)
            under += below.at(x, y) == kSignal;
    EXPECT_GT(under, 5) << "买 under the bar";
}

}  // namespace
