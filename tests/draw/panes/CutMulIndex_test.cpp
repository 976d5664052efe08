/*
 * Checks a pane that shows six indices as small minute charts in a grid of three columns and two
 * rows. PickIndices turns the index list and a group number into the stocks to show, the pane
 * gives them a figure apiece, and an answer has to fit a figure by owner key and code. The
 * fixture's twelve stocks include an unnamed one and the code 2D01 so that skipping can be seen.
 * In the grid test, figure i shows list entry i + 6.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/StdChartDrawer.h"
#include "draw/panes/CutMulIndex.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr RECT kRect{0, 0, 900, 520};

// Packs prices into an answer with a 100-byte header and 8 bytes an item, the price in the first
// four. Opening and cumulative volumes stay 0, as these tests look at counts and colours.
std::vector<uint8_t> MinuteAnswer(uint32_t owner, const StockCode& code, const std::vector<int32_t>& prices)
{
    std::vector<uint8_t> a(100 + 8 * prices.size(), 0);
    const uint16_t type = 0x0703;
    const int16_t n = static_cast<int16_t>(prices.size());
    std::memcpy(a.data(), &type, 2);
    std::memcpy(a.data() + 4, &owner, 4);
    std::memcpy(a.data() + 8, &code, 8);
    std::memcpy(a.data() + 96, &n, 2);
    for (size_t i = 0; i < prices.size(); ++i)
        std::memcpy(a.data() + 100 + 8 * i, &prices[i], 4);
    return a;
}

// The list points into the stocks array, so both are members and live equally long. Reference
// prices climb by 100 from 2000, which gives entry 6 a close of 2600.
class MulIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        const char* codes[] = {"1A0001", "1A0002", "1A0003", "1B0001", "2D01", "1B0002",
                               "1B0004", "1B0005", "1B0006", "1B0007", "1B0008", "1B0009"};
        const char* names[] = {"上证指数", "A股指数", "B股指数", "工业指数", "深综", "",
                               "商业指数", "地产指数", "公用指数", "综合指数", "上证50", "基金指数"};
        for (size_t i = 0; i < std::size(stocks); ++i) {
            stocks[i].m_code.Set(0x1100, codes[i]);
            stocks[i].SetName(names[i]);
            stocks[i].m_nRefPrice = 2000 + static_cast<int32_t>(i) * 100;
            list.push_back(&stocks[i]);
        }
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    void TearDown() override { SetRequestPacketSender(nullptr); }
    CStockInfo stocks[12];
    std::vector<const CStockInfo*> list;
};

// The first three entries are passed over and the group number moves the start on by threes: group
// 0 starts at entry 3, group 1 at 3 + 3 = 6, and group 10 at 33, beyond the twelve entries, which
// gives an empty result.
TEST_F(MulIndexTest, PicksSixFromThreeAfterTheFirstSkippingUnnamedAnd2D01)
{
    const auto picked = CCutMulIndex::PickIndices(list, 1);
    ASSERT_EQ(picked.size(), 6u);
    const char* want[] = {"商业指数", "地产指数", "公用指数", "综合指数", "上证50", "基金指数"};
    for (size_t i = 0; i < picked.size(); ++i)
        EXPECT_EQ(picked[i]->GetName(), CString(want[i])) << i;
    const auto fromStart = CCutMulIndex::PickIndices(list, 0);
    EXPECT_EQ(fromStart.front()->GetName(), CString("工业指数"));
    EXPECT_EQ(fromStart[1]->GetName(), CString("商业指数")) << "2D01 and the unnamed entry are skipped";
    EXPECT_EQ(CCutMulIndex::PickIndices(list, 10).size(), 0u);
}

TEST_F(MulIndexTest, GridOfSixPainted)
{
    CCutMulIndex pane(&kRect, nullptr, CCutMulIndex::PickIndices(list, 1));
    ASSERT_EQ(pane.IndexCount(), 6);
    RECT right{}, lowerLeft{};
    pane.Figure(2).GetRect(&right);
    pane.Figure(3).GetRect(&lowerLeft);
    EXPECT_EQ(right.right, kRect.right - 2) << "the right column ends two pixels before the edge";
    // The lower row starts one pixel below the middle: 520 / 2 + 1.
    EXPECT_EQ(lowerLeft.top, 261);
    EXPECT_EQ(lowerLeft.bottom, kRect.bottom);

    for (int i = 0; i < 6; ++i) {
        const int32_t ref = pane.TitleText(i).IsEmpty() ? 0 : list[static_cast<size_t>(i + 6)]->m_nRefPrice;
        std::vector<int32_t> prices;
        // The last minute, k = 119, has 119 % 30 - 10 = 19, so even figures end 38 above their
        // close and odd ones 38 below. That gives the picture both rising and falling titles.
        for (int k = 0; k < 120; ++k)
            prices.push_back(ref + ((k % 30) - 10) * (i % 2 == 0 ? 2 : -2));
        const StockCode code = list[static_cast<size_t>(i + 6)]->m_code;
        const auto a = MinuteAnswer(pane.Figure(i).GetOwnerKey(), code, prices);
        pane.OnAnswer(a.data(), static_cast<int>(a.size()));
        EXPECT_EQ(pane.Count(i), 120) << i;
    }
    // An answer owned by another figure is not taken.
    const auto crossed = MinuteAnswer(pane.Figure(0).GetOwnerKey(), list[7]->m_code, {1, 2, 3});
    pane.OnAnswer(crossed.data(), static_cast<int>(crossed.size()));
    EXPECT_EQ(pane.Count(0), 120);

    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(900, 520, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("category_indices.png"));
    const tt::PixelGrid px = scratch.Pixels();
    EXPECT_EQ(px.Count(RGB(1, 2, 3)), 0);
    EXPECT_GT(px.Count(data->ColorOf(9)), 0) << "rising titles";
    EXPECT_GT(px.Count(data->ColorOf(10)), 0) << "falling titles";
    // Each chart keeps a title row of 30 pixels above its plot and the time
    // strip below it, so the title never runs into the top axis label.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        RECT figure{}, plot{};
        pane.Figure(i).GetRect(&figure);
        pane.Figure(i).GetEngine()->GetPlotRect(&plot);
        EXPECT_GE(plot.top, figure.top + 30);
        EXPECT_LE(plot.bottom, figure.bottom - 10);
        const COLORREF frame = data->ColorOf(21);
        // Looks at the top 20 of the 30 title rows, across the width of the plot. Frame ink there
        // would mean that the plot reaches into the title.
        int frameInTitleRow = 0;
        for (int y = figure.top; y < figure.top + 20; ++y)
            for (int x = plot.left; x < plot.right; ++x)
                frameInTitleRow += px.at(x, y) == frame ? 1 : 0;
        EXPECT_EQ(frameInTitleRow, 0) << "no plot frame inside the title row";
    }
}

}  // namespace
