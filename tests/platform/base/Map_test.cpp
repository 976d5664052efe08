/*
 * Checks the hash maps for several key and value types, above all that a walk visits entries in
 * the order they were first added, whatever their hash. Walks start at GetStartPosition and repeat
 * GetNextAssoc until the position is null. Other tests cover growth, copying, case-sensitive keys,
 * insertion by operator[] and removal during a walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Map.h"

namespace {

// Gives each entry as "key=value" in walk order, so one comparison checks keys, values and order
// together.
std::vector<std::string> Keys(const CMapStringToString& map)
{
    std::vector<std::string> out;
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, key, value);
        out.push_back(key.str() + "=" + value.str());
    }
    return out;
}

using Pairs = std::vector<std::string>;

}  // namespace

TEST(Map, IterationFollowsInsertionOrder)
{
    CMapStringToString map;
    for (const char* k : {"600000", "000001", "zz", "a", "600036"})
        map.SetAt(k, k);
    map.SetAt("000001", "平安");  // an existing key keeps its place
    map["zz"] = "Z";
    EXPECT_EQ(Keys(map), (Pairs{"600000=600000", "000001=平安", "zz=Z", "a=a", "600036=600036"}));

    EXPECT_TRUE(map.RemoveKey("600000"));
    map.SetAt("600000", "back");  // removed and added again: at the end
    EXPECT_EQ(Keys(map), (Pairs{"000001=平安", "zz=Z", "a=a", "600036=600036", "600000=back"}));
}

TEST(Map, OrderSurvivesRehashingAndCopies)
{
    CMapWordToPtr map;
    map.InitHashTable(17);
    static int slots[3000];
    // Keys go in from 3000 down to 1, so insertion order is the reverse of numeric order and a
    // walk sorted by key would fail. The loop stops at 0 because an unsigned WORD cannot go below
    // it.
    for (WORD k = 3000; k > 0; --k)
        map.SetAt(k, &slots[k - 1]);
    CMapWordToPtr copy(map);
    // The source is emptied before the copy is walked, so the copy cannot lean on the source's
    // entries.
    map.RemoveAll();

    WORD expected = 3000;
    WORD key = 0;
    void* value = nullptr;
    // Expected drops by one for each entry visited. Ending at 0 proves that all 3000 came up, none
    // skipped or repeated.
    for (POSITION pos = copy.GetStartPosition(); pos; --expected) {
        copy.GetNextAssoc(pos, key, value);
        ASSERT_EQ(key, expected);
        ASSERT_EQ(value, &slots[key - 1]);
    }
    EXPECT_EQ(expected, 0);
    EXPECT_EQ(copy.GetCount(), 3000);
}

TEST(Map, StringKeysAreCaseSensitive)
{
    CMapStringToPtr map;
    int upper = 1, lower = 2;
    map.SetAt("MA", &upper);
    map.SetAt("ma", &lower);
    void* found = nullptr;
    ASSERT_TRUE(map.Lookup("MA", found));
    EXPECT_EQ(found, &upper);
    ASSERT_TRUE(map.Lookup(CString("ma"), found));
    EXPECT_EQ(found, &lower);
    EXPECT_FALSE(map.Lookup("Ma", found));
    EXPECT_FALSE(map.RemoveKey("mA"));
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(Map, OperatorBracketsAddsAZeroValueOnce)
{
    CMapPtrToWord map;
    int x = 0;
    // Reading a missing key through operator[] already inserts it with the value 0. The two
    // additions then reach 10 in that same entry, so the count stays 1.
    EXPECT_EQ(map[&x], 0);
    map[&x] += 5;
    map[&x] += 5;
    WORD value = 0;
    ASSERT_TRUE(map.Lookup(&x, value));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(Map, RemovingTheAssociationJustReturnedDuringAWalk)
{
    CMapStringToString map;
    for (const char* k : {"a", "b", "c", "d"})
        map.SetAt(k, k);
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        // GetNextAssoc has moved pos on before the removal, and key is the caller's own string, so
        // neither depends on the removed entry. The keys removed cover the first, a middle and the
        // last entry.
        map.GetNextAssoc(pos, key, value);
        if (key == "a" || key == "c" || key == "d")
            map.RemoveKey(key);
    }
    EXPECT_EQ(Keys(map), (Pairs{"b=b"}));
    EXPECT_TRUE(map.RemoveKey("b"));
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}
