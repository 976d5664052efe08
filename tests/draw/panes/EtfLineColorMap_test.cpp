/*
 * Checks the map from line ids to value buffers and the static table of names and colours behind
 * it. AddLines creates the buffers, Find hands out pointers to them, and the resize, clear and
 * list calls then work on the lines that were added.
 */
#include <gtest/gtest.h>

#include "draw/panes/EtfLineColorMap.h"

namespace {

TEST(EtfLineColorMap, AddingTwiceKeepsTheFirstBuffers)
{
    CEtfLineColorMap map;
    map.AddLines({0, 26, CEtfLineColorMap::kEnd});
    EtfLineBuffer* iopv = map.Find(26);
    ASSERT_NE(iopv, nullptr);
    // Ids 0 and 26 are present already and 5 stands behind the end mark, so nothing is added. The
    // pointer taken before must still be the one found.
    map.AddLines({0, 26, CEtfLineColorMap::kEnd, 5});
    EXPECT_EQ(map.Count(), 2) << "the end mark stops the list";
    EXPECT_EQ(map.Find(26), iopv);
    EXPECT_EQ(iopv->color, CEtfLineColorMap::LineRecord(26));
    map.AddLines({29, 300});
    EXPECT_EQ(map.Count(), 2) << "ids outside the table are no lines";
}

TEST(EtfLineColorMap, ListSkipsPriceAndVolumeAndStopsAtMax)
{
    CEtfLineColorMap map;
    map.AddLines({0, 1, 5, 26, CEtfLineColorMap::kEnd});
    uint16_t ids[4] = {};
    // Ids 0 and 1 are left out of the list, which leaves 5 and 26.
    ASSERT_EQ(map.ListLineIds(ids, 4), 2);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], 26);
    EXPECT_EQ(map.ListLineIds(ids, 1), 1);
    map.RemoveLine(5);
    EXPECT_EQ(map.ListLineIds(ids, 4), 1);
}

TEST(EtfLineColorMap, ClearAllZeroesValuesAndLeavesEmptyBuffersEmpty)
{
    CEtfLineColorMap map;
    map.AddLines({0, 26, CEtfLineColorMap::kEnd});
    map.Find(0)->Resize(3);
    map.Find(0)->values = {5, 6, 7};
    map.ClearAll();
    EXPECT_EQ(map.Find(0)->values, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(map.Find(26)->values.empty());
    map.ResizeAll(241);
    EXPECT_EQ(map.Find(26)->values.size(), 241u);
    uint16_t fixed[4] = {};
    map.SetFixedIds(0, 26, 0xFFFF, 0xFFFF);
    // The count covers all four slots, those holding 0xFFFF included.
    EXPECT_EQ(map.GetFixedIds(fixed, 4), 4);
    EXPECT_EQ(fixed[1], 26);
    EXPECT_EQ(fixed[3], 0xFFFF);
}

TEST(EtfLineColorMap, TheLineTableIsSharedAndHoldsTheDefaults)
{
    CEtfLineColorMap a;
    CEtfLineColorMap b;
    struct Case {
        uint16_t id;
        const char* name;
        COLORREF color;
    };
    // A COLORREF holds blue in the high byte and red in the low one, so 0xFF0000 is blue.
    const Case cases[] = {{0, "成交价", 0xFFFFFF}, {6, "ETF买5", 0xFF0000}, {22, "ETF卖自动", 0x008000},
                          {26, "IOPV", 0xD0C800},  {28, "成本线2", 0x6E6E6E}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(CEtfLineColorMap::LineName(c.id), c.name);
        EXPECT_EQ(CEtfLineColorMap::LineRecord(c.id)->m_crColor, c.color);
    }
    EXPECT_EQ(CEtfLineColorMap::LineRecord(29), nullptr);
}

}  // namespace
