// The bar buffer: every resize hands back zeroed records, a resize to the
// same count reuses the array, and nothing stays after Free or a count of 0.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/KLineRecord.h"

namespace {

bool AllZero(const KLineBuffer& buffer)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.m_pRecords);
    return std::all_of(bytes, bytes + buffer.m_nCount * sizeof(KLineRecord), [](unsigned char b) { return b == 0; });
}

TEST(KLineBufferTest, AResizeClearsTheRecordsAndTheSameCountKeepsTheArray)
{
    KLineBuffer buffer;
    ASSERT_TRUE(buffer.Resize(3));
    buffer.m_pRecords[2].m_nDate = 20240506;
    const KLineRecord* first = buffer.m_pRecords;
    ASSERT_TRUE(buffer.Resize(3));
    EXPECT_EQ(buffer.m_pRecords, first);
    EXPECT_EQ(buffer.m_nCount, 3);
    EXPECT_TRUE(AllZero(buffer));
    ASSERT_TRUE(buffer.Resize(7));
    EXPECT_EQ(buffer.m_nCount, 7);
    EXPECT_TRUE(AllZero(buffer));
}

TEST(KLineBufferTest, ACountOfZeroAndFreeLeaveNothing)
{
    KLineBuffer buffer;
    buffer.Free();
    EXPECT_EQ(buffer.m_pRecords, nullptr);
    ASSERT_TRUE(buffer.Resize(2));
    EXPECT_FALSE(buffer.Resize(0));
    EXPECT_EQ(buffer.m_pRecords, nullptr);
    EXPECT_EQ(buffer.m_nCount, 0);
    ASSERT_TRUE(buffer.Resize(2));
    buffer.Free();
    EXPECT_EQ(buffer.m_pRecords, nullptr);
    EXPECT_EQ(buffer.m_nCount, 0);
}

}  // namespace
