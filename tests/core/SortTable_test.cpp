/*
 * Tests typed field comparison, the two quicksorts and the binary search, which work on raw
 * records described by a SortTable. The descriptor gives the data address, record size, key offset
 * and type, and an inclusive index range. Serial numbers stored beside the keys show whether
 * records moved whole and whether any were lost. The sorts also read a global stack limit, which
 * must not change their result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/SortTable.h"
#include "tests/support/Unpacked.h"

namespace {

TEST(SortTableTest, CompareTypedFieldByType)
{
    uint16_t u1 = 1, uMax = 0xFFFF;
    float f1 = 1.0f, f2 = 2.0f;
    double dNan = std::numeric_limits<double>::quiet_NaN(), d1 = 1.0;
    uint32_t big = 0x80000000u, one = 1;
    EXPECT_EQ(CompareTypedField(&uMax, &u1, KEY_U16), 1);
    EXPECT_EQ(CompareTypedField(&uMax, &u1, KEY_I16), -1) << "0xFFFF is -1 as i16";
    // Types -4 and -2 read 0x80000000 as a large unsigned value, while -3 and -1 read it as
    // negative.
    EXPECT_EQ(CompareTypedField(&big, &one, -4), 1);
    EXPECT_EQ(CompareTypedField(&big, &one, -2), 1);
    EXPECT_EQ(CompareTypedField(&big, &one, -3), -1);
    EXPECT_EQ(CompareTypedField(&big, &one, -1), -1);
    EXPECT_EQ(CompareTypedField(&f1, &f2, KEY_F32), -1);
    EXPECT_EQ(CompareTypedField(&f2, &f2, KEY_F32), 0);
    // NaN is neither equal to nor greater than 1.0, and the comparison then reports less.
    EXPECT_EQ(CompareTypedField(&dNan, &d1, KEY_F64), -1);
    EXPECT_EQ(CompareTypedField(&uMax, &u1, 0), 0);
    EXPECT_EQ(CompareTypedField(&uMax, &u1, -9), 0);
    // Texts: equal up to a zero byte, whatever follows it.
    EXPECT_EQ(CompareTypedField("ab\0x", "ab\0y", 4), 0);
    EXPECT_EQ(CompareTypedField("abcd", "abce", 4), -1);
    EXPECT_EQ(CompareTypedField("abcd", "abce", 3), 0);
    EXPECT_EQ(CompareTypedField("\xB0", "a", 1), 1) << "bytes compare unsigned";
}

#pragma pack(push, 1)
// Three bytes of padding put the key at offset 3 and make the record 11 bytes long, so the sort
// has to cope with unaligned keys and odd sizes.
struct Row {
    char pad[3];
    int32_t key;
    int32_t serial;
};
#pragma pack(pop)

// The default -2 means up to the last row; -1 cannot serve, as it is the inclusive end of an empty
// table. The descriptor only points into rows, so the vector must outlive it and not reallocate.
SortTable Describe(std::vector<Row>& rows, int first = 0, int last = -2)
{
    SortTable t;
    t.m_pData = rows.data();
    t.m_nRecordSize = sizeof(Row);
    t.m_nKeyOffset = offsetof(Row, key);
    t.m_nKeyType = KEY_I32;
    t.m_nFirst = first;
    t.m_nLast = last == -2 ? static_cast<int>(rows.size()) - 1 : last;
    return t;
}

std::vector<Row> RandomRows(size_t n, int range)
{
    // The fixed seed makes equal arguments give equal rows, so a test can rebuild the unsorted
    // original.
    std::mt19937 gen(42);
    std::vector<Row> rows(n);
    for (size_t i = 0; i < n; ++i)
        rows[i] = Row{{}, static_cast<int32_t>(gen() % static_cast<unsigned>(range)) - range / 2, static_cast<int32_t>(i)};
    return rows;
}

TEST(SortTableTest, SortsAscendingAndDescendingWhateverTheStackLimit)
{
    for (int limit : {1000, 2, 0}) {
        g_nSortStackLimit = limit;
        std::vector<Row> rows = RandomRows(5000, 700);
        SortTable t = Describe(rows);
        QuickSortTable(&t);
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.key < b.key; }))
            << "stack limit " << limit;
        // Every record moved whole.
        std::vector<Row> original = RandomRows(5000, 700);
        for (const Row& r : rows)
            EXPECT_EQ(Unpacked(original[static_cast<size_t>(r.serial)].key), Unpacked(r.key));
    }
    // The loop leaves the limit at 0; this sets 1000 for the sort below and for later tests.
    g_nSortStackLimit = 1000;
    std::vector<Row> rows = RandomRows(3000, 100000);
    SortTable t = Describe(rows);
    QuickSortTableDesc(&t);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.key > b.key; }));
}

TEST(SortTableTest, RangesTwoRecordsAndEqualKeys)
{
    std::vector<Row> rows = {{{}, 5, 0}, {{}, 3, 1}, {{}, 9, 2}, {{}, 1, 3}};
    SortTable t = Describe(rows, 1, 2);
    QuickSortTableDesc(&t);
    EXPECT_EQ(Unpacked(rows[1].key), 9);
    EXPECT_EQ(Unpacked(rows[2].key), 3);
    EXPECT_EQ(Unpacked(rows[0].key), 5) << "outside the range";
    EXPECT_EQ(Unpacked(rows[3].key), 1);

    // Equal keys are a hard case for quicksort: a partition that put them all on one side would
    // split off one record at a time.
    std::vector<Row> same(10000, Row{{}, 7, 0});
    SortTable s = Describe(same);
    QuickSortTable(&s);
    EXPECT_TRUE(std::all_of(same.begin(), same.end(), [](auto& r) { return r.key == 7; }));

    QuickSortTable(nullptr);
    SortTable bad = Describe(rows);
    bad.m_nRecordSize = 0;
    QuickSortTable(&bad);
}

#pragma pack(push, 1)
struct PriceRow {
    double key;
    int32_t serial;
};
#pragma pack(pop)

TEST(SortTableTest, NaNKeysNeitherRunPastTheRangeNorLoseRecords)
{
    // A report column holding NaN (0/0) compares unlike itself; the sort must
    // stay inside its range and keep every record.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (bool ascending : {true, false}) {
        std::vector<PriceRow> rows(42);
        // Every fourth key is NaN, which puts ten in the sorted range. Index 20 is the middle of 1
        // to 40, a likely pivot.
        for (int i = 0; i < 42; ++i)
            rows[static_cast<size_t>(i)] = PriceRow{i % 4 == 0 ? nan : 40.0 - i, i};  // 20, the middle, too
        // The guards are NaN as well, since NaN compares as less: a scan that skips smaller keys
        // would not be stopped by them, and a swap would show in their serials.
        rows.front() = PriceRow{nan, -1};  // guards outside the range
        rows.back() = PriceRow{nan, -2};
        SortTable t;
        t.m_pData = rows.data();
        t.m_nRecordSize = sizeof(PriceRow);
        t.m_nKeyOffset = offsetof(PriceRow, key);
        t.m_nKeyType = KEY_F64;
        t.m_nFirst = 1;
        t.m_nLast = 40;
        ascending ? QuickSortTable(&t) : QuickSortTableDesc(&t);
        EXPECT_EQ(rows.front().serial, -1) << "ascending " << ascending;
        EXPECT_EQ(rows.back().serial, -2) << "ascending " << ascending;
        // NaN has no place in the order, so only the set of serials is checked, not the key order.
        std::vector<int> serials;
        for (int i = 1; i <= 40; ++i)
            serials.push_back(rows[static_cast<size_t>(i)].serial);
        std::sort(serials.begin(), serials.end());
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(serials[static_cast<size_t>(i)], i + 1) << "a record was lost or doubled, ascending " << ascending;
    }
}

TEST(SortTableTest, BinarySearchBothOrders)
{
    std::vector<Row> rows;
    // Keys are the even numbers from 0 to 98, so each odd key is a miss, including 99 beyond the
    // end.
    for (int i = 0; i < 50; ++i)
        rows.push_back(Row{{}, i * 2, i});
    SortTable t = Describe(rows);
    for (int i = 0; i < 50; ++i) {
        int32_t key = i * 2;
        EXPECT_EQ(BinarySearchTable(&t, &key, true), i);
        key = i * 2 + 1;
        EXPECT_EQ(BinarySearchTable(&t, &key, true), -1);
    }
    // The rows are reversed in place, so t still describes them. Key 20 moves from index 10 to 49
    // - 10 = 39.
    std::reverse(rows.begin(), rows.end());
    int32_t key = 20;
    EXPECT_EQ(BinarySearchTable(&t, &key, false), 39);
    SortTable empty = Describe(rows, 5, 4);
    EXPECT_EQ(BinarySearchTable(&empty, &key, true), -1);
}

}  // namespace
