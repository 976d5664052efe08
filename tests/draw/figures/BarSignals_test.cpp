/*
 * Paints one bar together with the formulas that may recolour or label it, and checks the pixels.
 * Formula() makes a formula object that signals on bar 5 alone, and Paint() runs
 * DrawBarWithSignals on a fresh bitmap through the figure's engine. The member list decides the
 * result: the price alone gives the normal bar, a colour K-line replaces its colours, and a
 * trading formula adds text. Each picture is also saved as a PNG for viewing.
 */
#include <gtest/gtest.h>

#include <utility>

#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/BarSignals.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/TechAnalysisObj.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"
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
    // Ten bars of 0 with a 1 at index 5: painting bar 5 meets the signal, painting bar 4 does not.
    line->series.assign(10, CalcValue(0.0));
    line->series[5] = CalcValue(1.0);
    obj->m_lines.push_back(std::move(line));
    return obj;
}

class BarSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
    tt::PixelGrid Paint(const std::vector<const CTechAnalysisObj*>& members, int barIndex, const char* picture,
                        uint16_t barFlags = 0, uint32_t settingsFlags = 0)
    {
        tt::ScratchDC scratch(100, 120, RGB(0, 0, 0));
        CStdChartDrawer& e = *figure.GetEngine();
        e.BeginDraw(CDC::FromHandle(scratch.dc()));
        KLineRecord bar{};
        bar.m_nOpen = 100;
        bar.m_nClose = 110;
        bar.m_wFlags = barFlags;
        // The up brush has the background's black, so a rising body shows only its outline in the
        // pen colour. The signal colour differs from both pens, which lets the tests count it
        // separately.
        CPen upPen(PS_SOLID, 1, kRise), downPen(PS_SOLID, 1, kFall);
        CBrush upBrush(RGB(0, 0, 0)), downBrush(kFall);
        BarPaintSettings settings;
        settings.flags = settingsFlags;
        const RECT body{45, 50, 55, 70};
        // The wick runs at x 50 from y 40 to 80 and the body covers 45 to 55 by 50 to 70, so (50,
        // 45) is wick alone.
        DrawBarWithSignals(e, settings, bar, members, TRUE, barIndex, 50, 40, 80, body, &upPen, &upBrush, &downPen,
                           &downBrush);
        e.EndDraw();
        tt::SavePng(scratch.dc(), testing_support::PicturePath(picture));
        return scratch.Pixels();
    }
    // Must stay above figure: members are initialised in declaration order, and figure's
    // initialiser takes this address.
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
    // The same rising bar, one index before the signal: the fall pen comes from the missing match
    // and not from the bar's direction.
    const tt::PixelGrid unmatched = Paint({price.get(), colour.get()}, 4, "bar_colour_unmatched.png");
    EXPECT_EQ(unmatched.at(50, 45), kFall) << "an unmatched bar in the fall pen";
}

TEST_F(BarSignalsTest, TradingSystemWritesSellAboveAndBuyBelow)
{
    auto sell = Formula(TECH_TRADING, "exitlong");
    const tt::PixelGrid above = Paint({price.get(), sell.get()}, 5, "bar_sell.png");
    // The bar's high is at y 40, so signal pixels with a smaller y count as above the bar and the
    // others as on or below it.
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
    // Starts one row past the bar's low at y 80, so only text under the bar is counted.
    for (int y = 81; y < 120; ++y)
        for (int x = 30; x < 70; ++x)
            under += below.at(x, y) == kSignal;
    EXPECT_GT(under, 5) << "买 under the bar";
}

}  // namespace

namespace {

// The memo icon (42) of the chart image list, painted as a 4 x 4 square of a
// colour of its own, stands 33 pixels above the plot's bottom unless the
// settings turn the marks off.
TEST_F(BarSignalsTest, BarMarksFollowTheBarUnlessTurnedOff)
{
    constexpr COLORREF kMemo = RGB(42, 7, 9);
    tt::ScratchDC strip(4 * 50, 4, RGB(0, 0, 0));
    // Each cell's red value is its own index, so the painted colour tells which icon was taken:
    // red 42 means icon 42.
    for (int k = 0; k < 50; ++k) {
        RECT cell{4 * k, 0, 4 * k + 4, 4};
        CDC::FromHandle(strip.dc())->FillSolidRect(&cell, RGB(k, 7, 9));
    }
    CImageList list;
    list.Create(4, 4, ILC_COLOR24, 50, 0);
    list.Add(CBitmap::FromHandle(strip.bitmap()), static_cast<CBitmap*>(nullptr));
    // The icons are looked up in the shared public data, so the test's list is put there for the
    // two paintings.
    CImageList* saved = std::exchange(GetPublicData()->m_pImageList, &list);

    // The plot over the whole rectangle, so its bottom is inside the picture.
    figure.GetEngine()->SetAxisStrips(0, 0, 0, 0);
    figure.GetEngine()->SetRect(&rect);
    const int bottom = figure.GetEngine()->PlotBottom();
    ASSERT_GT(bottom, 40);
    // Both calls set the same bar flag 0x400; only the settings differ, so kNoBarMarks alone
    // accounts for the missing icon.
    const tt::PixelGrid marked = Paint({price.get()}, 5, "bar_memo_mark.png", 0x400);
    const tt::PixelGrid plain = Paint({price.get()}, 5, "bar_no_marks.png", 0x400, kNoBarMarks);
    GetPublicData()->m_pImageList = saved;
    // One row below the icon's top edge. The x of 43 is left of the body, which starts at 45, so
    // the bar itself cannot colour this pixel.
    EXPECT_EQ(marked.at(43, bottom - 32), kMemo);
    EXPECT_NE(plain.at(43, bottom - 32), kMemo);
}

}  // namespace
