/*
 * Checks the quote helpers on fixed inputs, with expected values worked out by hand. Most tests
 * stand alone, but some helpers read state that outlives a call: the installed profile reader, the
 * filtered market numbers and the service option word. A test that changes one of these restores
 * or resets it at its end, so later tests do not see its settings.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/AppProfile.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"

namespace {

TEST(QuoteUtilitiesTest, HongKongPriceSteps)
{
    struct Case {
        float price;
        int type;
        float step;
    };
    // A band includes its upper edge: 0.25 still steps by 0.001, while 0.26 steps by 0.005. Just
    // past 9995 the step falls from 2.5 back to 0.001. Type 0x2103 gives 0.05 at both prices.
    const Case cases[] = {
        {0.25f, 0x2101, 0.001f}, {0.26f, 0x2101, 0.005f}, {2.0f, 0x2101, 0.01f},  {30.0f, 0x2101, 0.05f},
        {9995.0f, 0x2101, 2.5f}, {9996.0f, 0x2101, 0.001f}, {0.1f, 0x2103, 0.05f}, {5000.0f, 0x2103, 0.05f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GetPriceTick(c.price, c.type), c.step) << c.price << " type " << std::hex << c.type;
}

CString g_multiType;
// Answers two keys whatever the section and returns the default for others. Reading g_multiType
// lets a test switch types between calls without installing another reader.
CString ProfileWithMinutes(const char* section, const char* key, const char* defaultValue)
{
    if (CString(key) == "多周期类型")
        return g_multiType;
    if (CString(key) == "多分钟")
        return "15";
    return defaultValue;
}

TEST(QuoteUtilitiesTest, PeriodInfo)
{
    int16_t multiplier = 0;
    uint16_t base = 0;
    CString name;
    int type = -1;
    ASSERT_TRUE(GetPeriodInfo(4, &multiplier, &base, &name, nullptr));
    EXPECT_EQ(multiplier, 6);
    EXPECT_EQ(base, 0x30);
    EXPECT_EQ(name, "30分钟");
    ASSERT_TRUE(GetPeriodInfo(10, &multiplier, &base, &name, nullptr));
    EXPECT_EQ(name, "180分");

    // Marker values show which outputs a failed call writes: 99 becomes 1, while 7 stays.
    multiplier = 99;
    base = 7;
    EXPECT_FALSE(GetPeriodInfo(11, &multiplier, &base, &name, nullptr));
    EXPECT_EQ(multiplier, 1) << "only the multiplier is set";
    EXPECT_EQ(base, 7);

    ASSERT_TRUE(GetPeriodInfo(9, &multiplier, &base, &name, &type)) << "no profile: the defaults";
    EXPECT_EQ(multiplier, 10);
    EXPECT_EQ(base, 0x10);
    EXPECT_EQ(name, "10日线");
    EXPECT_EQ(type, 0);

    AppProfileStringReader previous = GetAppProfileReader();
    SetAppProfileReader(ProfileWithMinutes);
    g_multiType = "1";
    ASSERT_TRUE(GetPeriodInfo(9, &multiplier, &base, &name, &type));
    EXPECT_EQ(multiplier, 15);
    EXPECT_EQ(base, 0xC0);
    EXPECT_EQ(name, "15分钟");
    EXPECT_EQ(type, 1);
    g_multiType = "2";
    ASSERT_TRUE(GetPeriodInfo(9, &multiplier, &base, &name, &type));
    EXPECT_EQ(name, "3秒钟");
    EXPECT_EQ(base, 0xE0);
    SetAppProfileReader(previous);
}

TEST(QuoteUtilitiesTest, FuturesDealKinds)
{
    // The second number is compared with the first: its negative gives 双平仓, the same value 双开仓,
    // zero 换手. With 0 and 0 all three hold, and 双平仓 wins. Otherwise the sign picks closing or
    // opening, and the third argument picks 空 or 多.
    EXPECT_EQ(GetFuturesDealKindName(5, -5, 0), "双平仓");
    EXPECT_EQ(GetFuturesDealKindName(5, 5, 0), "双开仓");
    EXPECT_EQ(GetFuturesDealKindName(5, 0, 1), "换手");
    EXPECT_EQ(GetFuturesDealKindName(0, 0, 0), "双平仓");
    EXPECT_EQ(GetFuturesDealKindName(5, -2, 1), "空平仓");
    EXPECT_EQ(GetFuturesDealKindName(5, -2, 0), "多平仓");
    EXPECT_EQ(GetFuturesDealKindName(5, 2, 1), "多开仓");
    EXPECT_EQ(GetFuturesDealKindName(5, 2, 0), "空开仓");
    EXPECT_EQ(GetMarketKindWord(0x4101), "合约");
    EXPECT_EQ(GetMarketKindWord(0x8100), "货币");
    EXPECT_EQ(GetMarketKindWord(0x1101), "股票");
}

TEST(QuoteUtilitiesTest, FilteredMarketsAndLocalPeriods)
{
    ClearFilteredMarketNumbers();
    // The number is decimal, but its digits are matched with the hexadecimal digits of the type:
    // 1101 matches 0x1101.
    AddFilteredMarketNumber(1101);
    AddFilteredMarketNumber(110);
    EXPECT_TRUE(IsFilteredMarketType(0x1101));
    EXPECT_TRUE(IsFilteredMarketType(0x110A)) << "\"110a\" reads back as 110";
    EXPECT_FALSE(IsFilteredMarketType(0x1201));
    ClearFilteredMarketNumbers();
    EXPECT_FALSE(IsFilteredMarketType(0x1101));

    SetServiceOptionWord(0);
    EXPECT_FALSE(IsLocalMergedPeriod(7));
    SetServiceOptionWord(0x2000);
    EXPECT_TRUE(IsLocalMergedPeriod(7));
    EXPECT_TRUE(IsLocalMergedPeriod(360));
    EXPECT_FALSE(IsLocalMergedPeriod(5));
    SetServiceOptionWord(0);
}

TEST(QuoteUtilitiesTest, QuoteFieldsOfColumns)
{
    struct Case {
        int column;
        int index;
    };
    // No single offset fits: the columns from 10102 to 10121 here lie 10096 above their index, but
    // 10127 lies 10100 above. An unmapped column gives -1.
    const Case cases[] = {{10048, 0}, {10049, 3}, {10067, 5}, {10102, 6}, {10103, 7}, {10104, 8},
                          {10111, 15}, {10112, 16}, {10113, 17}, {10121, 25}, {10127, 27}, {10058, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetQuoteFieldIndex(c.column), c.index) << c.column;
}

TEST(QuoteUtilitiesTest, MaskedFields)
{
    // Two head values come first, then one value per set mask bit, without gaps. Mask 0x5 sends
    // 100 and 102 to slots 0 and 2, and mask 0x1 sends 600 to slot 0, so five values or 20 bytes
    // are used.
    int32_t source[7] = {11, 12, 100, 102, 600, 0, 0};
    int32_t values28[28] = {};
    int32_t values6[6] = {};
    int32_t head[2] = {};
    const uint8_t* end = UnpackMaskedFields(source, 0x5, 0x1, values28, values6, head);
    EXPECT_EQ(end, reinterpret_cast<const uint8_t*>(source) + 20);
    EXPECT_EQ(head[1], 12);
    EXPECT_EQ(values28[0], 100);
    EXPECT_EQ(values28[2], 102);
    EXPECT_EQ(values28[1], 0);
    EXPECT_EQ(values6[0], 600);
    EXPECT_EQ(UnpackMaskedFields(nullptr, 1, 1, values28, values6, head), nullptr);
    // Each set bit counts four bytes: 0x1009 has three bits, hence 12. Bit 6 breaks the rule, as
    // 0x41 gives 256 and not 8.
    EXPECT_EQ(MaskedFieldsSize(0x1009), 12);
    EXPECT_EQ(MaskedFieldsSize(0x41), 256);
    EXPECT_EQ(MaskedFieldsSize(0xFFFFFFFFu & ~0x40u), 124);
}

TEST(QuoteUtilitiesTest, RecordHelpersAndNodeChains)
{
    CStockInfo a;
    a.m_code.Set(0x1101, "600000");
    StockCode key{};
    key.Set(0x1101, "600001");
    EXPECT_EQ(GetCodeText(&a), "600000");
    EXPECT_EQ(CompareStockCodeKey(&key, &a), 1);
    EXPECT_EQ(CompareStockCodeKeyOrNull(&key, nullptr), 0);

    CMapWordToPtr map;
    int first = 1;
    int second = 2;
    EXPECT_EQ(MapLookupOrAdd(&map, 7, &first), &first);
    EXPECT_EQ(MapLookupOrAdd(&map, 7, &second), &first);

    CPtrArray table;
    ListNode* head = AddNodeChain(&table);
    EXPECT_NE(GetListNode(head, 2), nullptr);
    EXPECT_EQ(GetListNode(head, 3), nullptr);
    AppendNodes(GetListNode(head, 0), 2);
    EXPECT_NE(GetListNode(head, 4), nullptr);
    AppendNodes(head, 0x10000);  // taken as 16-bit: 0, nothing appended
    EXPECT_EQ(GetListNode(head, 5), nullptr);
    ClearNodeChains(&table);
    EXPECT_EQ(table.GetSize(), 0);

    int32_t pair[2] = {9, 9};
    CopyObjectPair(pair, nullptr);
    EXPECT_EQ(pair[0], 0);
    int32_t record[3] = {1, 2, 3};
    // The source is a pointer to the object pointer, and the object's first value is skipped.
    const void* object = record;
    CopyObjectPair(pair, &object);
    EXPECT_EQ(pair[0], 2);
    EXPECT_EQ(pair[1], 3);
}

}  // namespace
