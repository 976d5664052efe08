/*
 * Checks a table that maps short codes to records and hands out pointers to them. Emplace returns
 * the record and whether it was added, and Find returns the same address later, however far the
 * table has grown. Codes compare as bytes, which settles both which keys are distinct and the
 * order of a visit. The last test counts live objects to show that clearing and destruction
 * release the records.
 */
#include "core/CodeTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its live instances. Copying is deleted, which also rules out implicit moves, so a table
// that relocated its records would not compile with it.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int value = 0;
};

TEST(CodeTableTest, RecordsKeepTheirAddressesAsTheTableGrowsPastItsFirstBlock)
{
    CodeTable<int> table(3);
    std::vector<int*> records;
    for (int i = 0; i < 5000; ++i) {
        auto [record, added] = table.Emplace(std::to_string(600000 + i));
        ASSERT_TRUE(added);
        *record = i;
        records.push_back(record);
    }
    ASSERT_EQ(table.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        // Compared with the address saved at insertion, so a record moved during growth would be
        // noticed.
        EXPECT_EQ(table.Find(std::to_string(600000 + i)), records[static_cast<size_t>(i)]);
        EXPECT_EQ(*records[static_cast<size_t>(i)], i);
    }
    EXPECT_EQ(table.Find("700000"), nullptr);
}

TEST(CodeTableTest, TheFirstRecordOfACodeStays)
{
    CodeTable<int> table;
    auto [first, added] = table.Emplace("000001");
    *first = 7;
    auto [again, addedAgain] = table.Emplace("000001");
    EXPECT_TRUE(added);
    EXPECT_FALSE(addedAgain);
    EXPECT_EQ(again, first);
    EXPECT_EQ(*again, 7);
    EXPECT_EQ(table.size(), 1u);
}

TEST(CodeTableTest, CodesAreTheirBytesUpToAZeroAndAtMostEight)
{
    // The zero ends the code, so the two nines behind it are dropped; a full field needs no
    // terminator.
    const char field[6] = {'6', '0', '0', 0, '9', '9'};
    EXPECT_EQ(CodeTable<int>::CodeText(field, sizeof(field)), "600");
    const char full[6] = {'6', '0', '0', '0', '0', '1'};
    EXPECT_EQ(CodeTable<int>::CodeText(full, sizeof(full)), "600001");

    CodeTable<int> table;
    // Nine characters are refused with a null record instead of being cut to eight, which could
    // merge two codes.
    EXPECT_EQ(table.Emplace("123456789").first, nullptr);
    EXPECT_EQ(table.Find("123456789"), nullptr);
    // A code and a longer code it begins are two keys; so is the empty code.
    *table.Emplace("6000").first = 1;
    *table.Emplace("600").first = 2;
    *table.Emplace("").first = 3;
    EXPECT_EQ(*table.Find("6000"), 1);
    EXPECT_EQ(*table.Find("600"), 2);
    EXPECT_EQ(*table.Find(""), 3);
}

TEST(CodeTableTest, RecordsAreVisitedInTheOrderOfTheirCodesTexts)
{
    CodeTable<int> table;
    for (const char* code : {"600000", "000001", "60", "A0", "6000001", "399001"})
        table.Emplace(code);
    std::vector<std::string> seen;
    table.ForEachInOrder([&seen](std::string_view code, const int&) { seen.emplace_back(code); });
    // A prefix sorts before the longer code, and the digits come before A in byte order.
    EXPECT_EQ(seen, (std::vector<std::string>{"000001", "399001", "60", "600000", "6000001", "A0"}));
}

TEST(CodeTableTest, ClearingDestroysEveryRecordAndTheTableFillsAgain)
{
    {
        CodeTable<Counted> table(2);
        for (int i = 0; i < 300; ++i)
            table.Emplace(std::to_string(i));
        // A lower bound, so a table that constructs spare records in advance passes too.
        EXPECT_GE(Counted::alive, 300);
        table.clear();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(table.Find("1"), nullptr);
        table.Emplace("1").first->value = 5;
        EXPECT_EQ(table.Find("1")->value, 5);
    }
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
