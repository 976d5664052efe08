/*
 * Pins the rules behind the chart panes: period names and unit texts, zoom and bar-count limits,
 * the split of a rectangle into stacked groups, bar conversions and the style record. Bar tests
 * hand built records to a holder through SetBars, change them in place and read them back through
 * Bars. The style test writes a record with Export, reads it with ReadGroups, then damages its
 * counts and reads again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/panes/GroupLayout.h"
#include "draw/panes/KLineDataHolder.h"
#include "draw/panes/TechPaneTexts.h"
#include "draw/panes/TechStyleRecord.h"

namespace {

using namespace tech_pane;

TEST(TechPaneTexts, F8WalksThePeriodRing)
{
    struct Case {
        int from;
        int to;
        const char* name;
    };
    // The step is not simply plus one: 9 wraps to 1, 10 goes to 6 and 11 stays. The name is looked
    // up for the resulting period.
    const Case cases[] = {
        {5, 6, "日线"}, {9, 1, "1分钟"}, {10, 6, "日线"}, {1, 2, "5分钟"}, {8, 9, "多日线"}, {11, 11, "日线"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextPeriodOnF8(c.from), c.to) << c.from;
        EXPECT_STREQ(PeriodName(c.to, nullptr), c.name) << c.from;
    }
    EXPECT_STREQ(PeriodName(5, nullptr), "60分钟");
    // The second argument sets the day count of period 9: "0" falls back to ten days, and a null
    // pointer, as in the row from 8 to 9, gives the general name.
    EXPECT_STREQ(PeriodName(9, "5"), "5日线");
    EXPECT_STREQ(PeriodName(9, "0"), "10日线");
    EXPECT_STREQ(PeriodName(9, ""), "10日线");
    EXPECT_STREQ(PeriodName(10, nullptr), "180分");
}

TEST(TechPaneTexts, VolumeAndAmountUnits)
{
    struct Case {
        uint32_t volume;
        const char* text;
    };
    // The unit is picked from the raw count before rounding, so 999999999 stays in 万 as 99999.9999
    // and rounds to 100000万, while one more moves on to 10亿.
    const Case cases[] = {
        {999999u, "999999"}, {1000000u, "100万"}, {999999999u, "100000万"}, {1000000000u, "10亿"}, {0u, "0"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(VolumeText(c.volume), c.text) << c.volume;
    // The texts fit an input counted in thousands: 123456 is 123456000, or 1.23亿, and 12345 is
    // 1234.5万, rounded to 1235万.
    EXPECT_STREQ(AmountText(123456, 2), "1.23亿");
    EXPECT_STREQ(AmountText(250000000, 2), "2.50千亿");
    EXPECT_STREQ(AmountText(5, 2), "5");
    EXPECT_STREQ(AmountText(12345, 2), "1235万");
}

TEST(TechPaneTexts, ZoomAfterAStockChange)
{
    EXPECT_EQ(ZoomLevelAfterStockChange(-1, false), 12);
    EXPECT_EQ(ZoomLevelAfterStockChange(3, false), 12);  // the level is not kept without Shift
    EXPECT_EQ(ZoomLevelAfterStockChange(10, true), 14);
    EXPECT_EQ(ZoomLevelAfterStockChange(15, true), 16);
    EXPECT_EQ(ZoomStep(0, -1), 0);
}

TEST(TechPaneTexts, HistoryBarCounts)
{
    EXPECT_EQ(HistoryBarsWanted(20, 3), 240);  // 20 is raised to 80 before the multiplier
    EXPECT_EQ(HistoryBarsWanted(20000, 3), 32000);
    EXPECT_EQ(HistoryBarsWanted(300, 1), 300);
    EXPECT_EQ(HistoryBarsWanted(3000, 30), 32000) << "no 16-bit wrap to 24464";
    // The second argument is not echoed: with period 8, 500 becomes 3000 and 8000 becomes 4000. A
    // negative value yields 0, and 100000 stops at the same 32000 ceiling as above.
    EXPECT_EQ(MoreBarsCount(8, 500, nullptr), 3000);
    EXPECT_EQ(MoreBarsCount(8, 8000, nullptr), 4000);
    EXPECT_EQ(MoreBarsCount(9, 0, ""), 1000);
    EXPECT_EQ(MoreBarsCount(6, -1, nullptr), 0);
    EXPECT_EQ(MoreBarsCount(6, 100000, nullptr), 32000);
}

TEST(GroupLayout, DefaultSplitsByGroupCount)
{
    const RECT r{0, 0, 800, 800};
    struct Case {
        int groups;
        // Expected bottom edges. Middle groups start one pixel lower, so three groups end at 500,
        // then 501 + 125 = 626, and the last takes the rest down to 800.
        std::vector<int> bottoms;
    };
    // Two groups: 5/8; three: 5 and 1.25 units of H/8; four: 2, 1, 1 units of H/5.
    const Case cases[] = {
        {1, {800}},
        {2, {500, 800}},
        {3, {500, 626, 800}},
        {4, {320, 481, 642, 800}},
    };
    for (const Case& c : cases) {
        const group_layout::Result res = group_layout::Compute(r, c.groups, false, {});
        ASSERT_EQ(res.groups.size(), c.bottoms.size());
        ASSERT_EQ(res.splitters.size(), c.bottoms.size() - 1);
        for (size_t i = 0; i < c.bottoms.size(); ++i)
            EXPECT_EQ(res.groups[i].bottom, c.bottoms[i]) << c.groups << " groups, group " << i;
        for (size_t i = 0; i + 1 < c.bottoms.size(); ++i) {
            EXPECT_EQ(res.splitters[i].top, res.groups[i].bottom);
            EXPECT_EQ(res.splitters[i].bottom - res.splitters[i].top, group_layout::kSplitterHeight);
        }
    }
    // A middle group laid out by default starts one pixel below the group above.
    const group_layout::Result three = group_layout::Compute(r, 3, false, {});
    EXPECT_EQ(three.groups[1].top, 501);
    EXPECT_EQ(three.groups[0].top, 0);
}

TEST(GroupLayout, ProportionsFollowTheOldHeights)
{
    // Old heights 300, 100 and 200 add up to 600, so a new height of 1200 doubles each of them.
    const RECT old[] = {{0, 0, 100, 300}, {0, 300, 100, 400}, {0, 400, 100, 400 + 200}};
    const group_layout::Result res = group_layout::Compute(RECT{0, 0, 100, 1200}, 3, true, old);
    EXPECT_EQ(res.groups[0].bottom, 600);
    EXPECT_EQ(res.groups[1].top, 600);  // proportional: no one-pixel gap
    EXPECT_EQ(res.groups[1].bottom, 800);
    EXPECT_EQ(res.groups[2].bottom, 1200);
}

// Each row is date, open, high, low and close, in that order; volume and amount are the same for
// every bar.
std::vector<KLineRecord> Bars(std::initializer_list<std::array<int32_t, 5>> rows)
{
    std::vector<KLineRecord> out;
    for (const auto& r : rows) {
        KLineRecord b{};
        b.m_nDate = r[0];
        b.m_nOpen = r[1];
        b.m_nHigh = r[2];
        b.m_nLow = r[3];
        b.m_nClose = r[4];
        b.m_nVolume = 10;
        b.m_nAmount = 100;
        out.push_back(b);
    }
    return out;
}

TEST(KLineDataHolder, InverseRateSkipsPlaceholderPrices)
{
    KLineDataHolder h(0, nullptr);
    h.SetBars(Bars({{20230703, 8000, 9000, 7000, 8500}, {20230704, 0, 0, 0, 0}, {kMissingBarDate, 0, 0, 0, 0}}));
    h.InvertPrices(1000);
    const KLineRecord& b = h.Bars()[0];
    // Each price becomes 1000 * 1000 / price with the fraction dropped: 1000000 / 7000 = 142.86
    // gives 142. Fields are inverted in place, so the old high stays in the high field.
    EXPECT_EQ(b.m_nOpen, 125);
    EXPECT_EQ(b.m_nHigh, 111);
    EXPECT_EQ(b.m_nLow, 142);
    EXPECT_EQ(b.m_nClose, 117);
    // A stock with price 0 has no inverse: its bar stays as it was.
    EXPECT_EQ(h.Bars()[1].m_nClose, 0);
    EXPECT_EQ(h.Bars()[1].m_nOpen, 0);
    EXPECT_EQ(h.Bars()[2].m_nDate, kMissingBarDate);
}

TEST(KLineDataHolder, CompressionByDirection)
{
    struct Case {
        std::vector<int32_t> closes;
        std::vector<int32_t> outCloses;
        std::vector<int32_t> outVolumes;
    };
    // The first bar stands alone, having no previous close to give a direction. Then 11 and 12
    // rise and merge into one bar with volume 20, 11 and 11 merge because an unchanged close
    // continues the current run, and 13 turns up again.
    const Case cases[] = {
        {{10, 11, 12, 11, 11, 13}, {10, 12, 11, 13}, {10, 20, 20, 10}},
        {{10, 11, 11}, {10, 11}, {10, 20}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<KLineRecord> bars;
        for (size_t i = 0; i < c.closes.size(); ++i) {
            KLineRecord b{};
            b.m_nDate = 20230701 + static_cast<int32_t>(i);
            b.m_nOpen = b.m_nHigh = b.m_nLow = b.m_nClose = c.closes[i];
            b.m_nVolume = 10;
            bars.push_back(b);
        }
        KLineDataHolder h(0, nullptr);
        h.SetBars(bars);
        h.CompressBarsByDirection();
        ASSERT_EQ(h.BarCount(), static_cast<int>(c.outCloses.size()));
        for (size_t i = 0; i < c.outCloses.size(); ++i) {
            EXPECT_EQ(h.Bars()[i].m_nClose, c.outCloses[i]);
            EXPECT_EQ(h.Bars()[i].m_nVolume, c.outVolumes[i]);
        }
    }
}

TEST(KLineDataHolder, OverlayAlignsToMainDatesAcrossTwentyTwelve)
{
    // Minute dates of 2011 (below 2^31) and of 2022 (above): sorted unsigned.
    const int32_t d2011 = static_cast<int32_t>(2112301500u);
    // 3203011000 does not fit in int32_t and becomes negative, so a signed comparison would sort
    // it before the 2011 bar.
    const int32_t d2022a = static_cast<int32_t>(3203011000u);
    const int32_t d2022b = static_cast<int32_t>(3203011005u);
    KLineDataHolder main(0, nullptr);
    main.SetBars(Bars({{d2011, 1, 1, 1, 1}, {d2022a, 2, 2, 2, 2}, {d2022b, 3, 3, 3, 3}}));
    KLineDataHolder overlay(1, nullptr);
    overlay.SetBars(Bars({{d2011, 7, 7, 7, 7}, {d2022b, 9, 9, 9, 9}}));
    // The overlay lacks d2022a and gets a placeholder bar there, so that one index means the same
    // moment in both holders.
    overlay.AlignToMain(main);
    ASSERT_EQ(overlay.BarCount(), 3);
    EXPECT_EQ(overlay.Bars()[0].m_nClose, 7);
    EXPECT_EQ(overlay.Bars()[1].m_nDate, kMissingBarDate);
    EXPECT_EQ(overlay.Bars()[1].m_nClose, 0);
    EXPECT_EQ(overlay.Bars()[2].m_nClose, 9);
}

TEST(KLineDataHolder, UpBarsAndOverlayNumbers)
{
    KLineDataHolder h(0, nullptr);
    h.SetBars(Bars({{1, 10, 10, 10, 10}, {2, 12, 12, 9, 9}, {3, 9, 9, 9, 9}, {4, 9, 9, 8, 8}}));
    EXPECT_TRUE(h.IsUpBar(0));
    EXPECT_FALSE(h.IsUpBar(1));
    EXPECT_TRUE(h.IsUpBar(2));  // flat at the previous close
    EXPECT_FALSE(h.IsUpBar(3));
    // Index 4 is one past the last bar and must answer false.
    EXPECT_FALSE(h.IsUpBar(4));

    KLineDataHolder a(0, nullptr), b(2, nullptr), c(3, nullptr);
    const KLineDataHolder* list[] = {&a, &b, &c};
    // The lowest unused number is wanted, not the highest plus one: 0, 2 and 3 are taken, so 1
    // comes next.
    EXPECT_EQ(NextOverlayNumber(list), 1);  // number 1 is free again
    KLineDataHolder d(1, nullptr);
    const KLineDataHolder* full[] = {&a, &d, &b};
    EXPECT_EQ(NextOverlayNumber(full), 3);
}

TEST(TechStyleRecord, GroupAreaIsBounded)
{
    TechStyleRecord record{};
    // 60 members of 36 bytes in one group would need 2164 bytes: it is left out.
    std::vector<StyleGroup> groups = {{{"KLINE", 1}, {"MA", 2}, {"净值", 0}}, {{"VOL", 0}}};
    groups.push_back(StyleGroup(60, StyleMember{"MACD", 0}));
    // This group is small, but Export stops at the first group that does not fit, so it is left
    // out too.
    groups.push_back({{"KDJ", 0}});
    tech_style::Export(&record, 3, 6, "日线", 12, groups);
    EXPECT_EQ(+record.groupCount, 2);
    EXPECT_EQ(+record.zoomLevel, 12);
    EXPECT_EQ(std::string(record.periodName), "\xC8\xD5\xCF\xDF");  // 日线 in GBK
    const std::vector<StyleGroup> back = tech_style::ReadGroups(record);
    ASSERT_EQ(back.size(), 2u);
    ASSERT_EQ(back[0].size(), 3u);
    EXPECT_EQ(back[0][2].name, "净值");
    EXPECT_EQ(back[0][1].flag, 2);
    EXPECT_EQ(back[1][0].name, "VOL");

    // A record whose counts claim more than the area holds reads what fits.
    record.groupCount = 1000;
    int32_t huge = 100000;
    // A group is a 4-byte member count followed by 36-byte members, so the second group's count
    // lies at 4 + 3 * 36 = 112. Claiming 100000 members makes that group too large, and reading
    // ends after the first.
    std::memcpy(record.groupArea + 4 + 3 * 36, &huge, 4);
    EXPECT_EQ(tech_style::ReadGroups(record).size(), 1u);
}

}  // namespace
