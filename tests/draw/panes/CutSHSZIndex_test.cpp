/*
 * Checks a pane that shows two indices at once, each with a price figure above a volume figure.
 * Requests go out as one packet per index, marked with the owner key of its price figure, and an
 * answer is matched by that key together with the stock code. MinuteAnswer builds such answers by
 * hand, so the tests can send good and mismatched ones and then read counts, prices, titles and
 * pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutSHSZIndex.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr RECT kRect{0, 0, 720, 600};

// The type stands at byte 0, the owner at 4, the code at 8 and the item count at 96. Items of 8
// bytes follow from 100, price first and then cumulative volume, so three items make 124 bytes.
std::vector<uint8_t> MinuteAnswer(uint32_t owner, const StockCode& code,
                                  const std::vector<std::pair<int32_t, uint32_t>>& items)
{
    std::vector<uint8_t> a(100 + 8 * items.size(), 0);
    const uint16_t type = 0x0703;
    // The count field is two bytes and signed, so an answer can describe at most 32767 items.
    const int16_t n = static_cast<int16_t>(items.size());
    std::memcpy(a.data(), &type, 2);
    std::memcpy(a.data() + 4, &owner, 4);
    std::memcpy(a.data() + 8, &code, 8);
    std::memcpy(a.data() + 96, &n, 2);
    for (size_t i = 0; i < items.size(); ++i) {
        std::memcpy(a.data() + 100 + 8 * i, &items[i].first, 4);
        std::memcpy(a.data() + 104 + 8 * i, &items[i].second, 4);
    }
    return a;
}

class SHSZIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        sh.m_code.Set(0x1100, "1A0001");
        sh.SetName("上证指数");
        sh.m_nRefPrice = 3000;
        sz.m_code.Set(0x1200, "2A01");
        sz.SetName("深证成指");
        sz.m_nRefPrice = 10000;
        // Swallows whatever the pane sends, since these tests build their answers themselves.
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    void TearDown() override { SetRequestPacketSender(nullptr); }
    CStockInfo sh;
    CStockInfo sz;
};

TEST_F(SHSZIndexTest, LayoutAndRequestsPerIndex)
{
    CCutSHSZIndex pane(&kRect, nullptr, &sh, &sz);
    // Each index gets 200 rows of price and 100 of volume out of the 600. Every figure after the
    // first starts one pixel below the bottom of the one above it.
    const int expected[][2] = {{0, 200}, {201, 300}, {301, 500}, {501, 600}};
    CQKDrawObj* order[] = {&pane.IndexFigure(0), &pane.VolumeFigure(0), &pane.IndexFigure(1), &pane.VolumeFigure(1)};
    for (size_t k = 0; k < 4; ++k) {
        RECT r{};
        order[k]->GetRect(&r);
        EXPECT_EQ(r.top, expected[k][0]) << k;
        EXPECT_EQ(r.bottom, expected[k][1]) << k;
    }
    CPtrArray stocks, packets;
    CWordArray lengths;
    short length = 0;
    // The packets come back through the arrays, so the direct return value is null even on
    // success.
    EXPECT_EQ(pane.MakeRequest(nullptr, 4, &length, 0, &stocks, &packets, &lengths), nullptr);
    ASSERT_EQ(packets.GetSize(), 2);
    EXPECT_EQ(stocks.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* p = static_cast<uint8_t*>(packets[i]);
        uint32_t owner = 0;
        std::memcpy(&owner, p + 4, 4);
        EXPECT_EQ(owner, pane.IndexFigure(i).GetOwnerKey()) << "owned by the index's figure";
        EXPECT_EQ(std::memcmp(p + 20, i == 0 ? &sh.m_code : &sz.m_code, 8), 0);
        // The caller owns the packets placed in the array and has to release each of them.
        FreeRequestPacket(p);
    }
    // With one of the two indices absent the pane counts as not loaded.
    CCutSHSZIndex empty(&kRect, nullptr, &sh, nullptr);
    EXPECT_FALSE(empty.IndicesLoaded());
    EXPECT_EQ(empty.MakeRequest(nullptr, 4, &length, 0, &stocks, &packets, &lengths), nullptr);
}

TEST_F(SHSZIndexTest, AnswersFindTheirIndexByOwner)
{
    CCutSHSZIndex pane(&kRect, nullptr, &sh, &sz);
    // The volumes are running totals 0, 500 and 300. The last step would be -200, which has to
    // come out as 0.
    const auto forSz = MinuteAnswer(pane.IndexFigure(1).GetOwnerKey(), sz.m_code, {{0, 0}, {10010, 500}, {10020, 300}});
    pane.OnAnswer(forSz.data(), static_cast<int>(forSz.size()));
    EXPECT_EQ(pane.Count(0), 0);
    ASSERT_EQ(pane.Count(1), 3);
    EXPECT_EQ(pane.Prices(1)[0], 10000) << "an empty first minute starts at the previous close";
    EXPECT_EQ(pane.Volumes(1)[2], 0) << "a fall gives no negative volume";
    // The Shanghai figure's key with the Shenzhen code is nobody's answer.
    const auto crossed = MinuteAnswer(pane.IndexFigure(0).GetOwnerKey(), sz.m_code, {{1, 1}});
    pane.OnAnswer(crossed.data(), static_cast<int>(crossed.size()));
    EXPECT_EQ(pane.Count(0), 0);
    // The last price 10020 is 20 above the close of 10000, and both are shown divided by 1000.
    EXPECT_EQ(pane.TitleText(1), CString("深证成指  10.02  0.02"));
}

TEST_F(SHSZIndexTest, ShanghaiAndShenzhenPainted)
{
    CCutSHSZIndex pane(&kRect, nullptr, &sh, &sz);
    for (int i = 0; i < 2; ++i) {
        const int32_t base = i == 0 ? 3000 : 10000;
        std::vector<std::pair<int32_t, uint32_t>> items;
        uint32_t cumulative = 0;
        for (int k = 0; k < 150; ++k) {
            cumulative += 500 + static_cast<uint32_t>(k % 9) * 100;
            // With k = 149 the remainder is 29, so Shanghai ends at 3000 + 29 + 5 = 3034, above
            // its close, and Shenzhen at 10000 - 87 = 9913, below its own.
            items.push_back({base + (k % 40) * (i == 0 ? 1 : -3) + (i == 0 ? 5 : 0), cumulative});
        }
        const auto a = MinuteAnswer(pane.IndexFigure(i).GetOwnerKey(), i == 0 ? sh.m_code : sz.m_code, items);
        pane.OnAnswer(a.data(), static_cast<int>(a.size()));
    }
    pane.OnKeyDown(VK_END, 0, 0);
    // The bars count from 0, so the last of 150 is 149.
    EXPECT_EQ(pane.GetCursorBar(), 149);
    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(720, 600, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("shsz_index.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // No pixel of the scratch background may survive, which proves that the pane covers its whole
    // rectangle.
    EXPECT_EQ(px.Count(RGB(1, 2, 3)), 0);
    // The titles: Shanghai above its close in the rise colour, Shenzhen below in the fall colour.
    RECT r0{}, r1{};
    pane.IndexFigure(0).GetRect(&r0);
    pane.IndexFigure(1).GetRect(&r1);
    const auto countIn = [&px](COLORREF c, RECT area) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += px.at(x, y) == c ? 1 : 0;
        return n;
    };
    // Looks only at the top 16 rows of the price figure, where the title is, so that a curve
    // further down in the same colour cannot satisfy the check.
    EXPECT_GT(countIn(data->ColorOf(9), RECT{r0.left + 60, r0.top, r0.left + 360, r0.top + 16}), 0);
    EXPECT_GT(countIn(data->ColorOf(10), RECT{r1.left + 60, r1.top, r1.left + 360, r1.top + 16}), 0);
}

}  // namespace
