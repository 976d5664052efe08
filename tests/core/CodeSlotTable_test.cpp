/*
 * Pins the hash values of stock codes and texts, then the behaviour of a slot table addressed
 * directly by them. The table stores no keys to compare, so two keys with one hash share a slot
 * and the first insertion keeps it. Init must succeed before anything can be inserted.
 */
#include <gtest/gtest.h>

#include "core/CodeSlotTable.h"
#include "core/StockInfo.h"

namespace {

TEST(CodeSlotTableTest, HashMatchesHandComputedValues)
{
    // 54*33^5 + 48*(33^4 + 33^3 + 33^2 + 33 + 1) = 2172014310; mod 999999.
    EXPECT_EQ(HashStockCodeText("600000"), 16482u);
    EXPECT_EQ(HashStockCodeText("000001"), 203890u);
    EXPECT_EQ(HashStockCodeText("2C01  "), 7820u);
    // Bytes above 0x7F count as negative values.
    EXPECT_EQ(HashStockCodeText("\xB0\xA1    "), 660333u);
    EXPECT_EQ(HashText("abc"), 108966u);
}

TEST(CodeSlotTableTest, InsertLookupAndCollisions)
{
    CCodeSlotTable table;
    int v1 = 7, v2 = 9;
    StockCode a, b;
    a.Set(0x1101, "005600");
    // The digit sums of the two codes are 186219 and 1186218, exactly 999999 apart, so the
    // remainders agree.
    b.Set(0x1201, "010090");  // the same slot as 005600
    EXPECT_FALSE(table.InsertCode(&a, &v1)) << "no table yet";
    ASSERT_TRUE(table.Init(999999));
    EXPECT_EQ(table.LookupCode(&a), nullptr);
    EXPECT_TRUE(table.InsertCode(&a, &v1));
    EXPECT_FALSE(table.InsertCode(&b, &v2)) << "an occupied slot refuses the second key";
    ASSERT_NE(table.LookupCode(&b), nullptr);
    EXPECT_EQ(*table.LookupCode(&b), 7) << "keys are not compared: the first one's slot";
    EXPECT_FALSE(table.InsertCode(&b, nullptr));

    CStockInfo s;
    s.m_code.Set(0x1101, "600000");
    EXPECT_TRUE(table.InsertStock(&s, &v2));
    EXPECT_EQ(table.GetSlot(16482), table.LookupStock(&s));
    EXPECT_EQ(table.GetSlot(-1), nullptr);
    EXPECT_EQ(table.GetSlot(999999), nullptr);

    ASSERT_TRUE(table.Init(100));
    EXPECT_TRUE(table.InsertText("abc", &v1));
    // 108966 mod 100 = 66.
    EXPECT_EQ(table.GetSlot(66), table.LookupText(CString("abc")));
    EXPECT_EQ(table.LookupCode(&a), nullptr) << "a code hash beyond the size finds nothing";
    EXPECT_FALSE(table.Init(0));
    // The failed Init also drops the previous table.
    EXPECT_EQ(table.GetSize(), 0);
    EXPECT_EQ(table.LookupText("abc"), nullptr);
}

}  // namespace
