/*
 * Checks a right-hand pane that shows a title, an index table and a trend figure for one index,
 * and lets a double click give the table's room to the trend. BlockTable supplies the title and
 * the table through the registered creators, while the trend is the pane's own. One test follows
 * the rectangles through expanding and restoring, and the other feeds a day of minutes to the
 * trend and samples the painted result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutRIndexTrend.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// A table of the test: a coloured block that keeps the height it is given,
// except the title, which fits itself to one row.
class BlockTable : public CQKDrawObj {
public:
    BlockTable(COLORREF color, int fixedHeight) : m_color(color), m_fixedHeight(fixedHeight)
    {
        m_rect = RECT{0, 0, 100, fixedHeight};
    }
    BOOL SetRect(const RECT* rect, CQKView*) override
    {
        m_rect = *rect;
        // A positive fixed height overrides the bottom that the pane asked for, so the title given
        // any rectangle at top 0 ends at 20. A height of 0 accepts the rectangle as it is, which
        // lets the test read the pane's own arithmetic for the table.
        if (m_fixedHeight > 0)
            m_rect.bottom = m_rect.top + m_fixedHeight;
        return TRUE;
    }
    void Draw(CDC* dc, const RECT*) override { dc->FillSolidRect(&m_rect, m_color); }

private:
    COLORREF m_color;
    int m_fixedHeight;
};

constexpr COLORREF kTitleColor = RGB(200, 40, 40);
constexpr COLORREF kInfoColor = RGB(40, 40, 200);

class RightIndexTrendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        index.m_code.Set(0x1100, "000001");
        index.SetName("上证指数");
        index.m_nRefPrice = 3000;
        RegisterRightObjectCreator(RightObject::Title, [](CQKView*, const CStockInfo*) {
            return std::unique_ptr<CQKDrawObj>(std::make_unique<BlockTable>(kTitleColor, 20));
        });
        RegisterRightObjectCreator(RightObject::IndexQuote, [](CQKView*, const CStockInfo*) {
            return std::unique_ptr<CQKDrawObj>(std::make_unique<BlockTable>(kInfoColor, 0));
        });
    }
    void TearDown() override
    {
        RegisterRightObjectCreator(RightObject::Title, nullptr);
        RegisterRightObjectCreator(RightObject::IndexQuote, nullptr);
    }
    static RECT RectOf(CQKDrawObj* o)
    {
        RECT r{};
        o->GetRect(&r);
        return r;
    }
    CStockInfo index;
    RECT rect{0, 0, 300, 600};
};

TEST_F(RightIndexTrendTest, DoubleClickExpandsTheTrendAndBringsTheTableBack)
{
    CCutRIndexTrend pane(&rect, nullptr, &index);
    ASSERT_NE(pane.TitleTable(), nullptr);
    ASSERT_NE(pane.InfoTable(), nullptr);
    EXPECT_EQ(RectOf(pane.InfoTable()).top, 20);
    // Below the title 600 - 20 = 580 pixels are free. Half of them, 290, put the table at 20 to
    // 310, and the gap of ten starts the trend at 320.
    EXPECT_EQ(RectOf(pane.InfoTable()).bottom, 20 + 290) << "half the free height";
    EXPECT_EQ(RectOf(pane.Trend()).top, 320) << "ten pixels below the table";
    EXPECT_EQ(RectOf(pane.Trend()).bottom, 597);

    pane.OnLButtonDblClk(0, 10, 400, nullptr);
    EXPECT_TRUE(pane.IsTrendExpanded());
    EXPECT_FALSE(pane.InfoTable()->IsVisible());
    EXPECT_EQ(RectOf(pane.Trend()).top, 20);
    EXPECT_EQ(RectOf(pane.Trend()).bottom, 597);
    // The same point works for both clicks because row 400 lies inside the trend when it spans 320
    // to 597 and also when it spans 20 to 597.
    pane.OnLButtonDblClk(0, 10, 400, nullptr);
    EXPECT_FALSE(pane.IsTrendExpanded());
    EXPECT_TRUE(pane.InfoTable()->IsVisible());
    EXPECT_EQ(RectOf(pane.Trend()).top, 320);

    EXPECT_TRUE(pane.OnLButtonDown(0, 5, 10, nullptr)) << "a click on the title";
    EXPECT_FALSE(pane.OnLButtonDown(0, 5, 200, nullptr)) << "a click elsewhere is not taken";

    // Without an index there is no trend, and the pane must still take clicks and requests. The
    // length starts at 5 to show that the call resets it.
    CCutRIndexTrend none(&rect, nullptr, nullptr);
    EXPECT_EQ(none.Trend(), nullptr);
    EXPECT_FALSE(none.OnLButtonDblClk(0, 1, 1, nullptr));
    short length = 5;
    EXPECT_EQ(none.MakeRequest(nullptr, 1, &length, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(RightIndexTrendTest, PaintedWithTheIndexDay)
{
    CCutRIndexTrend pane(&rect, nullptr, &index);
    std::vector<minute_series::Item> items;
    uint32_t cumulative = 0;
    for (int i = 0; i < 100; ++i) {
        cumulative += 300;
        // Prices run from 2992 to 3016, on both sides of the reference 3000, and the second value
        // is a running total, not the volume of the minute.
        items.push_back({3000 + (i % 25) - 8, cumulative});
    }
    pane.Trend()->SetTradingDate(20240510);
    pane.Trend()->SetDay(20240510, items, 3000);
    // A background that no block uses makes the unpainted gap at rows 310 to 320 recognisable.
    tt::ScratchDC scratch(300, 600, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("right_index_trend.png"));
    const tt::PixelGrid px = scratch.Pixels();
    EXPECT_EQ(px.at(150, 10), kTitleColor);
    EXPECT_EQ(px.at(150, 150), kInfoColor);
    EXPECT_EQ(px.at(150, 315), RGB(1, 2, 3)) << "the gap between table and trend";
    EXPECT_EQ(px.at(150, 450), GetPublicData()->ColorOf(4)) << "the trend's own background";
}

}  // namespace
