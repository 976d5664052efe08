/*
 * Checks the index pane that shows a trend, volumes and one of three indicators below each other.
 * The pane type decides the indicator, and with it the request type sent and the answer type
 * accepted. The tests build answers and push records byte by byte, feed them to the pane and read
 * back the per-minute values, then draw a full picture. Answers have to carry the pane's own owner
 * key and the index's code.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutMajorIndexADLBBI.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr RECT kRect{0, 0, 720, 600};

// An indicator answer: index value, cumulative volume and the two values of
// the item (ADL: the first only, in a 12-byte item).
std::vector<uint8_t> IndicatorAnswer(uint32_t owner, const StockCode& code, uint16_t type,
                                     const std::vector<std::array<int32_t, 4>>& items)
{
    // ADL items hold three integers and the others four, so copying one stride per item leaves out
    // the unused fourth value.
    const size_t stride = type == CCutMajorIndexADLBBI::kAdlAnswer ? 12 : 16;
    std::vector<uint8_t> a(100 + stride * items.size(), 0);
    const int16_t n = static_cast<int16_t>(items.size());
    // The answer has its type at byte 0, the owner key at 4, the stock code at 8, the item count
    // at 96 and the items from byte 100.
    std::memcpy(a.data(), &type, 2);
    std::memcpy(a.data() + 4, &owner, 4);
    std::memcpy(a.data() + 8, &code, 8);
    std::memcpy(a.data() + 96, &n, 2);
    for (size_t i = 0; i < items.size(); ++i)
        std::memcpy(a.data() + 100 + stride * i, items[i].data(), stride);
    return a;
}

class IndexAdlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        index.m_code.Set(0x1100, "000001");
        index.SetName("上证指数");
        index.m_nRefPrice = 3000;
        // Packets go to a sender that drops them; TearDown removes it because it is global.
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    void TearDown() override { SetRequestPacketSender(nullptr); }
    uint16_t RequestType(CCutMajorIndexADLBBI& pane)
    {
        short length = 0;
        // The list arguments may be null when only the packet matters. Its first two bytes hold
        // the request type.
        auto* p = static_cast<uint8_t*>(pane.MakeRequest(nullptr, 1, &length, 0, nullptr, nullptr, nullptr));
        uint16_t type = 0;
        std::memcpy(&type, p, 2);
        // The packet belongs to the caller and must be released with this function.
        FreeRequestPacket(p);
        return type;
    }
    CStockInfo index;
};

TEST_F(IndexAdlTest, PaneTypesChooseTheIndicator)
{
    struct Case {
        UINT type;
        uint16_t request;
        const char* label;
    };
    // Two pane types share each indicator: 21 and 30, 22 and 31, 23 and 32.
    const Case cases[] = {{21, 0x0704, "ADL 指标"}, {30, 0x0704, "ADL 指标"}, {22, 0x0705, "多空指标"},
                          {31, 0x0705, "多空指标"}, {23, 0x0706, "买卖力道"}, {32, 0x0706, "买卖力道"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CCutMajorIndexADLBBI pane(&kRect, nullptr, &index, c.type);
        ASSERT_NE(pane.Indicator(), nullptr);
        EXPECT_EQ(RequestType(pane), c.request);
        EXPECT_STREQ(pane.IndicatorLabel(), c.label);
        EXPECT_EQ(pane.SplitBarCount(), 2);
    }
    // An unknown type still makes a usable pane, with trend and volumes only, so one split bar is
    // enough instead of two.
    CCutMajorIndexADLBBI other(&kRect, nullptr, &index, 40);
    EXPECT_EQ(other.Indicator(), nullptr);
    EXPECT_EQ(other.SplitBarCount(), 1);
}

TEST_F(IndexAdlTest, AnswersAndPushesFillTheIndicator)
{
    CCutMajorIndexADLBBI adl(&kRect, nullptr, &index, 21);
    // The totals 100, 200, 150 become volumes per minute by subtraction; the last would be 150 -
    // 200 = -50 and is held at 0.
    const auto a = IndicatorAnswer(adl.GetOwnerKey(), index.m_code, 0x0704,
                                   {{3001, 100, 0, 0}, {3002, 200, 50, 0}, {3003, 150, 0, 0}});
    adl.OnAnswer(a.data(), static_cast<int>(a.size()));
    ASSERT_EQ(adl.Count(), 3);
    EXPECT_EQ((std::vector<int32_t>(adl.FirstValues().begin(), adl.FirstValues().begin() + 3)),
              (std::vector<int32_t>{0, 50, 50})) << "a missing value repeats; the first keeps 0";
    EXPECT_EQ(adl.Volumes()[2], 0) << "a falling cumulative volume is never negative";
    // A push into a later minute: the gap repeats the ADL value, the minute takes the record's.
    std::vector<uint8_t> record(256, 0);
    std::memcpy(record.data(), &index.m_code, 8);
    const uint16_t minute = 5;
    const int32_t price = 3010, adlValue = 77;
    const uint32_t cumulative = 400;
    std::memcpy(record.data() + 8, &minute, 2);
    std::memcpy(record.data() + 204, &price, 4);
    std::memcpy(record.data() + 208, &cumulative, 4);
    std::memcpy(record.data() + 252, &adlValue, 4);
    adl.OnPushRecord(record.data());
    // Three answer items fill minutes 0 to 2. The push is for minute 5, so minutes 3 and 4 repeat
    // the last value, 50, and minute 5 takes 77.
    EXPECT_EQ(adl.FirstValues()[3], 50);
    EXPECT_EQ(adl.FirstValues()[5], 77);

    CCutMajorIndexADLBBI longShort(&kRect, nullptr, &index, 22);
    // The value is the upper half of the third integer minus the fourth: 7 - 2 = 5 and 1 - 4 = -3.
    const auto ls = IndicatorAnswer(longShort.GetOwnerKey(), index.m_code, 0x0705,
                                    {{3001, 100, 7 << 16, 2}, {3002, 200, 1 << 16, 4}});
    longShort.OnAnswer(ls.data(), static_cast<int>(ls.size()));
    EXPECT_EQ(longShort.FirstValues()[0], 5);
    EXPECT_EQ(longShort.FirstValues()[1], -3);
    // The same record is reused with only the minute changed. Minute 1 already exists, so its -3
    // is overwritten and not appended.
    const uint16_t minuteOne = 1;
    std::memcpy(record.data() + 8, &minuteOne, 2);
    longShort.OnPushRecord(record.data());
    EXPECT_EQ(longShort.FirstValues()[1], 0) << "pushes carry no long-short value";
    // Another indicator's answer is not this pane's.
    const auto wrong = IndicatorAnswer(longShort.GetOwnerKey(), index.m_code, 0x0706, {{1, 1, 1, 1}});
    longShort.OnAnswer(wrong.data(), static_cast<int>(wrong.size()));
    EXPECT_EQ(longShort.Count(), 2);
}

TEST_F(IndexAdlTest, BuySellForcePaneOf000001)
{
    RegisterChartPanes();
    PaneCreateArgs args;
    args.stock = &index;
    // The pane type comes in through the creation arguments; 23 selects the 0x0706 indicator.
    args.param = 23;
    std::unique_ptr<CQKDrawObj> made(CreatePane(PaneClass::IndexADL, args));
    auto* pane = dynamic_cast<CCutMajorIndexADLBBI*>(made.get());
    ASSERT_NE(pane, nullptr);
    // The strips are measured after this call. Of 600 pixels the trend takes 0 to 300, the volumes
    // start at 301 and the indicator runs from 451 to 600, with one pixel left for the bar between
    // trend and volumes.
    pane->SetRect(&kRect, nullptr);
    RECT trend{}, volume{}, indicator{};
    pane->TrendFigure().GetRect(&trend);
    pane->VolumeFigure().GetRect(&volume);
    pane->Indicator()->GetRect(&indicator);
    EXPECT_EQ(trend.bottom - trend.top, 300) << "half the height";
    EXPECT_EQ(volume.top, 301);
    EXPECT_EQ(indicator.top, 451) << "a quarter below the bar under the volumes";
    EXPECT_EQ(indicator.bottom, 600);

    std::vector<std::array<int32_t, 4>> items;
    uint32_t cumulative = 0;
    for (int i = 0; i < 120; ++i) {
        // The total must keep rising, or volumes would be cut to 0. Each minute adds 1000 to 1800.
        cumulative += 1000 + static_cast<uint32_t>(i % 5) * 200;
        // The price climbs by 2 a minute and drops back every 30 minutes, each block starting 20
        // lower: 3058 at minute 29, then 2980 at minute 30.
        items.push_back({3000 + (i % 30) * 2 - (i / 30) * 20, static_cast<int32_t>(cumulative), 400 + (i % 17) * 30,
                         300 + (i % 11) * 40});
    }
    // The answer is addressed with the pane's own owner key, so that the pane takes it as its own.
    const auto answer = IndicatorAnswer(pane->GetOwnerKey(), index.m_code, 0x0706, items);
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    ASSERT_EQ(pane->Count(), 120);
    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(720, 600, RGB(1, 2, 3));
    pane->Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("index_buy_sell_000001.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // No pixel may keep the scratch fill, so the three strips and the bars between them have to
    // cover the whole pane.
    EXPECT_EQ(px.Count(RGB(1, 2, 3)), 0);
    // Something of the indicator is drawn in its own strip besides the background.
    int drawn = 0;
    // The margins leave out the strip's edges, where a border or labels could count as drawing. Of
    // the remaining 109 rows by 300 columns, more than 100 pixels must differ from the background.
    for (int y = indicator.top + 20; y < indicator.bottom - 20; ++y)
        for (int x = 100; x < 400; ++x)
            drawn += px.at(x, y) != data->ColorOf(4) ? 1 : 0;
    EXPECT_GT(drawn, 100);
}

}  // namespace
