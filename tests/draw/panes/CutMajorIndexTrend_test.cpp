/*
 * Checks the index minute pane from the bytes it receives to the pixels it paints. Hand-built
 * answers and push records go into a CCutMajorIndexTrend, and the tests read back its price,
 * volume and leading series, its cursor and its zoom level. The series carries over from one
 * message to the next within a test, so the order of OnAnswer and OnPushRecord calls is part of
 * what is checked. The fixture loads the default public data, sets up an index with its previous
 * close and replaces the shared packet sender, which it takes out again afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/StdChartDrawer.h"
#include "draw/panes/CutMajorIndexTrend.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr RECT kRect{0, 0, 720, 450};

struct Item {
    int32_t price;
    uint32_t cumulative;
    int16_t leading = 0;
    int16_t term1 = 0;
    int16_t term2 = 0;
};

// Packs an answer in the byte layout the pane reads: type at 0, owner key at 4, code at 8, opening
// at 16, item count at 96 and the items from byte 100. An item takes 8 bytes, or 16 in a leading
// answer, where three 16-bit values follow at offsets 8, 10 and 12. Five plain items thus give 100
// + 5 * 8 = 140 bytes.
std::vector<uint8_t> MinuteAnswer(uint32_t owner, const StockCode& code, bool leading, int32_t opening,
                                  const std::vector<Item>& items)
{
    const int stride = leading ? 16 : 8;
    // Bytes not written below stay 0, among them the last two of a 16-byte leading item.
    std::vector<uint8_t> a(100 + stride * items.size(), 0);
    const uint16_t type = leading ? CCutMajorIndexTrend::kLeadingAnswer : CCutMajorIndexTrend::kMinuteAnswer;
    const int16_t n = static_cast<int16_t>(items.size());
    std::memcpy(a.data(), &type, 2);
    std::memcpy(a.data() + 4, &owner, 4);
    std::memcpy(a.data() + 8, &code, 8);
    std::memcpy(a.data() + 16, &opening, 4);
    std::memcpy(a.data() + 96, &n, 2);
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t* p = a.data() + 100 + stride * i;
        std::memcpy(p, &items[i].price, 4);
        std::memcpy(p + 4, &items[i].cumulative, 4);
        if (leading) {
            std::memcpy(p + 8, &items[i].leading, 2);
            std::memcpy(p + 10, &items[i].term1, 2);
            std::memcpy(p + 12, &items[i].term2, 2);
        }
    }
    return a;
}

// A pushed quote record of the index for a minute.
std::vector<uint8_t> PushRecord(const StockCode& code, uint16_t minute, int32_t price, uint32_t cumulative)
{
    // The record has the code at 0, the minute at 8, the price at 204 and the cumulative volume at
    // 208; the rest stays 0. Minutes count from 0, so a record for minute 5 makes a series of 6.
    std::vector<uint8_t> r(240, 0);
    std::memcpy(r.data(), &code, 8);
    std::memcpy(r.data() + 8, &minute, 2);
    std::memcpy(r.data() + 204, &price, 4);
    std::memcpy(r.data() + 208, &cumulative, 4);
    return r;
}

// Gives a test an index with a previous close of 3000000, the value the pane falls back on when an
// answer brings neither a first price nor an opening.
class IndexTrendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        index.m_code.Set(0x1100, "000001");
        index.SetName("上证指数");
        index.m_nRefPrice = 3000000;
        // The empty sender swallows whatever a pane sends, so the tests depend on the bytes they
        // feed in and not on a connection.
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    void TearDown() override { SetRequestPacketSender(nullptr); }
    CStockInfo index;
};

// The market takes part in the mapping as well as the code: 1A0001 is accepted under 0x1100 and
// 0x110E but refused under 0x1101. On a refusal the output still receives the input code, and the
// market is carried over in both outcomes.
TEST(IndexTrendCodes, LeadingIndexCodes)
{
    struct Case {
        uint16_t market;
        const char* code;
        const char* want;
        BOOL found;
    };
    const Case cases[] = {{0x1100, "1A0001", "000001", TRUE}, {0x1200, "2A01", "399001", TRUE},
                          {0x110E, "1A0001", "000001", TRUE}, {0x1101, "1A0001", "1A0001", FALSE},
                          {0x1100, "000300", "000300", FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        StockCode code{};
        code.Set(c.market, c.code);
        StockCode out{};
        EXPECT_EQ(CCutMajorIndexTrend::GetLeadingIndexCode(code, &out), c.found);
        EXPECT_STREQ(out.GetCode().GetString(), c.want);
        EXPECT_EQ(out.m_wMarket, c.market);
    }
}

// The mode given to the constructor decides the request type. The 28 bytes are 20 in front of the
// code and the 8 of the code itself. The packet belongs to the caller, who has to release it with
// FreeRequestPacket.
TEST_F(IndexTrendTest, RequestTypeFollowsTheLeadingMode)
{
    for (bool leading : {false, true}) {
        CCutMajorIndexTrend pane(&kRect, nullptr, &index, leading);
        short length = 0;
        auto* packet = static_cast<uint8_t*>(pane.MakeRequest(nullptr, 3, &length, 0, nullptr, nullptr, nullptr));
        ASSERT_NE(packet, nullptr);
        uint16_t type = 0;
        std::memcpy(&type, packet, 2);
        EXPECT_EQ(type, leading ? 0x0702 : 0x0703);
        EXPECT_EQ(length, 28);
        EXPECT_EQ(std::memcmp(packet + 20, &index.m_code, 8), 0);
        FreeRequestPacket(packet);
    }
}

TEST_F(IndexTrendTest, MinuteAnswerFillsEmptyMinutesAndNeverGoesNegative)
{
    CCutMajorIndexTrend pane(&kRect, nullptr, &index);
    // The opening 3001000 stands in for the missing first price, and the empty third minute
    // repeats 3002000. Volumes are differences of the cumulative values: the empty minute leaves
    // 500 as the base, 400 lies below it and gives 0 but becomes the new base, so the last minute
    // gets 900 - 400 = 500.
    const auto answer = MinuteAnswer(pane.GetOwnerKey(), index.m_code, false, 3001000,
                                     {{0, 0}, {3002000, 500}, {0, 0}, {3003000, 400}, {3004000, 900}});
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    ASSERT_EQ(pane.Count(), 5);
    const std::vector<int32_t> prices(pane.Prices().begin(), pane.Prices().begin() + 5);
    const std::vector<int32_t> volumes(pane.Volumes().begin(), pane.Volumes().begin() + 5);
    EXPECT_EQ(prices, (std::vector<int32_t>{3001000, 3002000, 3002000, 3003000, 3004000}));
    EXPECT_EQ(volumes, (std::vector<int32_t>{0, 500, 0, 0, 500})) << "a fall of the cumulative volume gives 0";

    // Without an opening reference the day starts at the previous close.
    const auto second = MinuteAnswer(pane.GetOwnerKey(), index.m_code, false, 0, {{0, 0}, {3005000, 10}});
    pane.OnAnswer(second.data(), static_cast<int>(second.size()));
    EXPECT_EQ(pane.Prices()[0], 3000000);
    // A cut answer is read as far as it goes; another owner's is not read.
    const auto cut = MinuteAnswer(pane.GetOwnerKey(), index.m_code, false, 0, {{3001000, 1}, {3002000, 2}});
    // Two items make 116 bytes; with 4 cut off, 112 remain, which hold the first item up to byte
    // 108 and half of the second. The count field still says 2, so the length has to limit the
    // reading too. A count of 1 also shows that an answer replaces the earlier series instead of
    // adding to it.
    pane.OnAnswer(cut.data(), static_cast<int>(cut.size()) - 4);
    EXPECT_EQ(pane.Count(), 1);
    // Three items under a foreign key: had they been read, the count would be 3.
    const auto other = MinuteAnswer(pane.GetOwnerKey() + 1, index.m_code, false, 0, {{1, 1}, {1, 1}, {1, 1}});
    pane.OnAnswer(other.data(), static_cast<int>(other.size()));
    EXPECT_EQ(pane.Count(), 1);
}

// A push brings a minute number and a cumulative volume, and the series must stay without holes.
// After three answered minutes, the push for minute 5 fills 3 and 4 with the last price and volume
// 0, and puts the whole rise of 700 - 300 = 400 into minute 5.
TEST_F(IndexTrendTest, PushesFillTheGapAndAFallAddsNothing)
{
    CCutMajorIndexTrend pane(&kRect, nullptr, &index);
    const auto answer = MinuteAnswer(pane.GetOwnerKey(), index.m_code, false, 0,
                                     {{3001000, 100}, {3002000, 200}, {3003000, 300}});
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    pane.OnPushRecord(PushRecord(index.m_code, 5, 3010000, 700).data());
    ASSERT_EQ(pane.Count(), 6);
    for (int m : {3, 4}) {
        EXPECT_EQ(pane.Prices()[m], 3003000) << m;
        EXPECT_EQ(pane.Volumes()[m], 0) << m;
    }
    EXPECT_EQ(pane.Volumes()[5], 400);
    // A second push for the same minute replaces the price. Its 650 lies below 700, so no volume
    // is added and 700 stays the base, unlike in an answer, where a fall lowers the base.
    pane.OnPushRecord(PushRecord(index.m_code, 5, 3011000, 650).data());
    EXPECT_EQ(pane.Volumes()[5], 400) << "the fall adds 0";
    EXPECT_EQ(pane.Prices()[5], 3011000);
    pane.OnPushRecord(PushRecord(index.m_code, 6, 3012000, 750).data());
    EXPECT_EQ(pane.Volumes()[6], 50) << "counted from the last cumulative volume, 700";
    pane.OnPushRecord(PushRecord(index.m_code, 241, 3012000, 800).data());
    EXPECT_EQ(pane.Count(), 7) << "a minute beyond the day is ignored";
}

// A leading value is an offset from the previous close: 25 gives 3000000 + 7500, which is 25
// ten-thousandths of the close. A 0 counts as missing and repeats the value before it. The
// differences are term1 minus term2, so 5 and 2 give 3, and 1 and 4 give -3.
TEST_F(IndexTrendTest, LeadingAnswerRepeatsAMissingLeadingValue)
{
    CCutMajorIndexTrend pane(&kRect, nullptr, &index, true);
    const auto answer = MinuteAnswer(pane.GetOwnerKey(), index.m_code, true, 0,
                                     {{3001000, 100, 0, 5, 2}, {3002000, 200, 25, 1, 4}, {3003000, 150, 0, 0, 0}});
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    ASSERT_EQ(pane.Count(), 3);
    EXPECT_EQ(pane.LeadingValues()[0], 3000000) << "the first missing value is the previous close";
    EXPECT_EQ(pane.LeadingValues()[1], 3007500);
    EXPECT_EQ(pane.LeadingValues()[2], 3007500);
    EXPECT_EQ(pane.Differences()[0], 3);
    EXPECT_EQ(pane.Differences()[1], -3);
    EXPECT_EQ(pane.Volumes()[2], 0) << "no negative volume from a leading answer";
}

// The return value tells whether the pane used the key: 1 when the cursor moved or was hidden, 0
// when there was nothing to do. With no cursor, whose index is -1, Left starts at the last minute,
// here 2.
TEST_F(IndexTrendTest, CursorKeys)
{
    CCutMajorIndexTrend pane(&kRect, nullptr, &index);
    EXPECT_EQ(pane.OnKeyDown(VK_LEFT, 0, 0), 0) << "no minutes yet";
    const auto answer = MinuteAnswer(pane.GetOwnerKey(), index.m_code, false, 0,
                                     {{3001000, 100}, {3002000, 200}, {3003000, 300}});
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(pane.OnKeyDown(VK_ESCAPE, 0, 0), 0) << "no cursor to hide";
    EXPECT_EQ(pane.OnKeyDown(VK_LEFT, 0, 0), 1);
    EXPECT_EQ(pane.GetCursorBar(), 2);
    pane.OnKeyDown(VK_HOME, 0, 0);
    EXPECT_EQ(pane.GetCursorBar(), 0);
    EXPECT_EQ(pane.OnKeyDown(VK_LEFT, 0, 0), 0) << "already at the first minute";
    pane.OnKeyDown(VK_RIGHT, 0, 0);
    EXPECT_EQ(pane.GetCursorBar(), 1);
    EXPECT_EQ(pane.OnKeyDown(VK_ESCAPE, 0, 0), 1);
    EXPECT_EQ(pane.GetCursorBar(), -1);
}

TEST_F(IndexTrendTest, IndexTrendOf000001FromTheFactory)
{
    RegisterChartPanes();
    index.m_nRefPrice = 3000;  // without market tables the price unit is 1
    PaneCreateArgs args;
    args.stock = &index;
    std::unique_ptr<CQKDrawObj> made(CreatePane(PaneClass::IndexTrend, args));
    auto* pane = dynamic_cast<CCutMajorIndexTrend*>(made.get());
    ASSERT_NE(pane, nullptr);
    // The arguments were given just the stock, so the rectangle follows here, before the split bar
    // and the figures are measured.
    pane->SetRect(&kRect, nullptr);
    std::vector<Item> items;
    uint32_t cumulative = 0;
    // Three rising runs of 50 minutes, from 3000 to 3098, 2955 to 3053 and 2910 to 3008, so the
    // line passes on both sides of the close of 3000. The volume of a minute lies between 1000 and
    // 2800.
    for (int i = 0; i < 150; ++i) {
        cumulative += 1000 + static_cast<uint32_t>(i % 7) * 300;
        items.push_back({3000 + (i % 50) * 2 - (i / 50) * 45, cumulative});
    }
    const auto answer = MinuteAnswer(pane->GetOwnerKey(), index.m_code, false, 0, items);
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    // No cursor is set yet, so Left puts it on minute 149, where the pixel check below looks for
    // its line.
    pane->OnKeyDown(VK_LEFT, 0, 0);
    const RECT bar = pane->SplitBarRect();
    EXPECT_EQ(bar.top, 300) << "two thirds of 450";
    EXPECT_EQ(bar.bottom - bar.top, 5);
    RECT volume{};
    pane->VolumeFigure().GetRect(&volume);
    EXPECT_EQ(volume.top, bar.top + 1);

    CPublicData* data = GetPublicData();
    // The background colour is a marker: a pixel that still has it after drawing was not painted.
    tt::ScratchDC scratch(720, 450, RGB(1, 2, 3));
    pane->Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("index_trend_000001.png"));
    const tt::PixelGrid px = scratch.Pixels();
    const int x = static_cast<int>(pane->VolumeFigure().GetBarX(149));
    EXPECT_EQ(px.at(x, (volume.top + volume.bottom) / 2 + 40), data->ColorOf(55)) << "the cursor line on the last minute";
    EXPECT_EQ(px.Count(RGB(1, 2, 3)), 0) << "the whole pane is painted";
    // The legend over the index line: the name, then "分时" in the price line's colour.
    RECT trend{};
    pane->TrendFigure().GetRect(&trend);
    RECT plot{};
    pane->TrendFigure().GetEngine()->GetPlotRect(&plot);
    int nameInk = 0, lineInk = 0;
    // Counts ink in the strip between the figure's top and its plot. The name is looked for in
    // colour 4 with its bits inverted, the line's caption in colour 30. A threshold of 10 pixels
    // keeps the check independent of the exact shape of the glyphs.
    for (int y = trend.top; y < plot.top; ++y)
        for (int x = plot.left; x < plot.left + 200; ++x) {
            nameInk += px.at(x, y) == (data->ColorOf(4) ^ 0xFFFFFF) ? 1 : 0;
            lineInk += px.at(x, y) == data->ColorOf(30) ? 1 : 0;
        }
    EXPECT_GT(nameInk, 10) << "上证指数";
    EXPECT_GT(lineInk, 10) << "分时";
}

// Up and Down step the zoom level from the index figure's 2 within 0 to 7,
// on both figures; the keys stay the page's.
TEST_F(IndexTrendTest, UpAndDownStepTheZoomLevelWithinItsRange)
{
    CCutMajorIndexTrend pane(&kRect, nullptr, &index);
    EXPECT_EQ(pane.ZoomLevel(), 2);
    struct Step {
        UINT key;
        int level;
    };
    // Five presses of Up lead from 2 to 7 and the sixth stays there; seven presses of Down lead to
    // 0 and the eighth stays. The extra press at both ends is what tests the limits.
    const Step steps[] = {{VK_UP, 3}, {VK_UP, 4}, {VK_UP, 5}, {VK_UP, 6}, {VK_UP, 7}, {VK_UP, 7},
                          {VK_DOWN, 6}, {VK_DOWN, 5}, {VK_DOWN, 4}, {VK_DOWN, 3}, {VK_DOWN, 2},
                          {VK_DOWN, 1}, {VK_DOWN, 0}, {VK_DOWN, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(pane.OnKeyDown(s.key, 0, 0), 0);
        EXPECT_EQ(pane.ZoomLevel(), s.level);
        EXPECT_EQ(pane.TrendFigure().m_nZoomLevel, s.level);
        EXPECT_EQ(pane.VolumeFigure().m_nZoomLevel, s.level);
    }
}

TEST_F(IndexTrendTest, AMaximisedFigureFillsThePaneUntilToggledBack)
{
    // Declared before the pane, so the view outlives the pane that registers with it.
    CQKView view;
    CCutMajorIndexTrend pane(&kRect, &view, &index);
    CDrawTVolume& volume = pane.VolumeFigure();
    RECT before{};
    volume.GetRect(&before);
    pane.ToggleMaximizeChild(&volume);
    EXPECT_EQ(pane.MaximizedChild(), &volume);
    RECT r{};
    volume.GetRect(&r);
    EXPECT_EQ(r.top, kRect.top);
    EXPECT_EQ(r.bottom, kRect.bottom);
    EXPECT_FALSE(pane.TrendFigure().IsVisible());
    EXPECT_EQ(view.GetDrawObjList()->GetCount(), 2) << "only the pane and the figure are registered";
    const auto answer = MinuteAnswer(pane.GetOwnerKey(), index.m_code, false, 0, {{3001000, 100}, {3002000, 300}});
    pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    tt::ScratchDC scratch(720, 450, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("index_volume_maximised.png"));
    // Height 100 belongs to the index figure in the normal layout, where the split bar lies at
    // 300. A painted pixel there shows that this part is covered in the maximised state too.
    EXPECT_NE(scratch.Pixels().at(360, 100), RGB(1, 2, 3));

    pane.ToggleMaximizeChild(&volume);
    EXPECT_EQ(pane.MaximizedChild(), nullptr);
    EXPECT_TRUE(pane.TrendFigure().IsVisible());
    volume.GetRect(&r);
    EXPECT_EQ(r.top, before.top);
    EXPECT_EQ(r.bottom, before.bottom);
    EXPECT_GE(view.GetDrawObjList()->GetCount(), 4) << "the pane, its figures and its bar again";
}

}  // namespace
