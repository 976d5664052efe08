// The indicator combinations of the profile's favourites: values split into
// groups and items, written back without nameless groups, the names listed
// only from an existing profile; and the ini reader of the star ratings.

#include "info/FavoriteStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"
#include "tests/support/TempDir.h"

namespace {

// Gives each test a profile path in a temporary folder of its own, with no file there until the
// test writes one. The folder must stay declared before the profile, whose initializer uses it.
// TearDown runs before the members are destroyed, so the program's path is changed while the
// folder still exists.
class FavoriteStoreTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramProfilePath(profile.c_str()); }
    void TearDown() override { SetProgramProfilePath(""); }
    std::string Value(const char* key)
    {
        char value[256] = {};
        GetPrivateProfileStringA("我的收藏夹", key, "<none>", value, sizeof value, profile.c_str());
        return value;
    }
    testing_support::TempDir folder;
    std::string profile = (folder / "LumoStar.ini").string();
};

// "name|item|item" per group, groups joined by " ".
std::string Shape(const CPtrArray& list)
{
    std::string out;
    for (int i = 0; i < list.GetSize(); ++i) {
        // The list holds untyped pointers, so this cast is right only for lists whose entries are
        // NamedStringList objects.
        const auto* entry = static_cast<const NamedStringList*>(list[i]);
        out += (i ? " " : "") + std::string(entry->name.GetString());
        for (int k = 0; k < entry->items.GetSize(); ++k)
            out += "|" + std::string(entry->items[k].GetString());
    }
    return out;
}

TEST_F(FavoriteStoreTest, ValuesLoadAsGroupsOfNamesAndItems)
{
    struct Case {
        const char* value;
        int count;
        const char* shape;
    };
    // A semicolon parts groups and a comma parts items, the first item being the group's name:
    // "KLINE,MA,BOLL;VOL" gives KLINE with two items, then VOL with none.
    const Case cases[] = {
        {"VOL;MACD", 2, "VOL MACD"},
        {"KDJ", 1, "KDJ"},
        {"KLINE,MA,BOLL;VOL", 2, "KLINE|MA|BOLL VOL"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        WriteFavorite("组合", c.value);
        CPtrArray list;
        EXPECT_EQ(LoadFavorites("组合", &list), c.count) << c.value;
        EXPECT_EQ(Shape(list), c.shape) << c.value;
        FreeFavorites(&list);
        EXPECT_EQ(list.GetSize(), 0);
    }
    CPtrArray list;
    EXPECT_EQ(LoadFavorites("没有", &list), 0) << "a missing key";
}

TEST_F(FavoriteStoreTest, SavingLeavesNamelessGroupsOutAndNeedsAKey)
{
    WriteFavorite("组合", "KLINE,MA;VOL");
    CPtrArray list;
    ASSERT_EQ(LoadFavorites("组合", &list), 2);
    // Put between two named groups, so the saved value also shows that skipping a group leaves no
    // doubled separator. The list takes over both new entries, and FreeFavorites releases them at
    // the end.
    auto* nameless = new NamedStringList;
    nameless->items.Add("X");
    list.InsertAt(1, nameless);
    auto* last = new NamedStringList;
    last->name = "KDJ";
    list.Add(last);
    EXPECT_EQ(SaveFavorites("新组合", list), 1);
    EXPECT_EQ(Value("新组合"), "KLINE,MA;VOL;KDJ") << "no group without a name, nothing after the last";
    EXPECT_EQ(SaveFavorites("", list), 0);
    FreeFavorites(&list);
}

TEST_F(FavoriteStoreTest, NamesComeOnlyFromAProfileWithContent)
{
    CStringArray names;
    EXPECT_EQ(GetFavoriteNames(names), 0) << "no profile yet";
    // Opening and closing the stream creates a file of zero bytes, a different case from the
    // missing file above.
    std::ofstream(profile).close();
    EXPECT_EQ(GetFavoriteNames(names), 0) << "an empty profile";
    WriteFavorite("缺省", "VOL;MACD");
    WriteFavorite("两图", "KDJ");
    // Must stop the test on failure, since the lines below index two names; they are expected in
    // the order they were written.
    ASSERT_EQ(GetFavoriteNames(names), 2);
    EXPECT_EQ(names[0], "缺省");
    EXPECT_EQ(names[1], "两图");
}

TEST_F(FavoriteStoreTest, TheIniReaderTakesOnlyAnExistingFile)
{
    IniFileReader reader;
    EXPECT_FALSE(reader.SetFile(profile.c_str())) << "missing";
    EXPECT_FALSE(reader.SetFile(folder.path().string().c_str())) << "a folder";
    WritePrivateProfileStringA("STOCKSTAR", "SH600000", "4", profile.c_str());
    ASSERT_TRUE(reader.SetFile(profile.c_str()));
    EXPECT_EQ(reader.GetString("STOCKSTAR", "SH600000"), "4");
    EXPECT_EQ(reader.GetString("STOCKSTAR", "SZ000001"), "");
}

}  // namespace
