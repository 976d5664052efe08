/*
 * Checks how commentary packets become per-provider lists on disk. Commentary builds a packet,
 * Write passes it to the store, and Favorites reads back the provider's .fav list, whose records
 * take 520 bytes each. SetUp empties the folder first, since the store adds to a list of the same
 * day and skips repeats, then maps provider numbers to names in the settings file. The tests
 * compare list sizes, record bytes and the separate text files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/local/CommentaryStore.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/FileSystem.h"
#include "tests/draw/panes/FileSizeLimit.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Item {
    int32_t date;
    int32_t number;
    std::string title;
    uint16_t kind;
    std::string text;
};

// Builds a 20-byte head with the provider at 16 and the item count at 18, then the items one after
// another. An item is 76 bytes plus its text, and one text byte is reserved even when the stored
// length is 0. Titles are cut to 63 bytes, which leaves a zero at the end of their 64-byte field.
Bytes Commentary(uint16_t provider, const std::vector<Item>& items)
{
    Bytes a(20, 0);
    a[0] = 0x08;
    a[1] = 0x0A;
    std::memcpy(a.data() + 16, &provider, 2);
    int16_t count = static_cast<int16_t>(items.size());
    std::memcpy(a.data() + 18, &count, 2);
    for (const Item& item : items) {
        Bytes b(76 + std::max<size_t>(item.text.size(), 1), 0);
        std::memcpy(b.data(), &item.date, 4);
        std::memcpy(b.data() + 4, &item.number, 4);
        std::memcpy(b.data() + 8, item.title.data(), std::min<size_t>(item.title.size(), 63));
        std::memcpy(b.data() + 72, &item.kind, 2);
        uint16_t n = static_cast<uint16_t>(item.text.size());
        std::memcpy(b.data() + 74, &n, 2);
        std::memcpy(b.data() + 76, item.text.data(), item.text.size());
        a.insert(a.end(), b.begin(), b.end());
    }
    return a;
}

class CommentaryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFolderTree(GetCommentaryFolder());
        settings = GetFolderPath(FOLDER_SETTING) + "serversetting.ini";
        DeleteFileA(settings);
        // The key is the provider number; the name is the part of the value before the semicolon,
        // with blanks trimmed.
        WriteIniString("实时解盘-258", "7", "名家点评;http://x", settings);
        WriteIniString("实时解盘-263", "9", " 港股快评 ;y", settings);
    }
    Bytes Favorites(const char* provider)
    {
        Bytes b;
        ReadWholeFileBytes(GetCommentaryFolder() + provider + ".fav", b);
        return b;
    }
    void Write(const Bytes& a) { WriteCommentary(a.data(), static_cast<int>(a.size())); }
    CString settings;
};

TEST_F(CommentaryStoreTest, ProviderNamesComeFromTheSectionsInOrder)
{
    CString name;
    CStringArray names;
    int section = 0;
    EXPECT_EQ(GetCommentaryProvider(name, 9, &names, &section), "港股快评");
    EXPECT_EQ(section, 263);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], "港股快评") << "section 263 is searched before 258";
    EXPECT_EQ(GetCommentaryProvider(name, 5, nullptr, &section), "");
    EXPECT_EQ(section, -1);
}

TEST_F(CommentaryStoreTest, ShortItemKeepsItsTextInTheRecordAndRepeatsAreSkipped)
{
    // Length does not decide where a text goes: these 120 bytes stay in the record, which keeps
    // the first 80 at offset 75, while the 100 bytes of the next test, with kind 2 and no title,
    // go to a file.
    std::string text(120, 'x');
    Bytes a = Commentary(7, {{20240506, 93000, "早评", 1, text}});
    Write(a);
    Write(a);
    Bytes fav = Favorites("名家点评");
    ASSERT_EQ(fav.size(), 520u) << "the same item again is not appended";
    EXPECT_EQ(fav[1], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fav.data() + 75), 80), std::string(80, 'x'));
    EXPECT_EQ(fav[155], 0);
    uint16_t section;
    std::memcpy(&section, fav.data() + 254, 2);
    EXPECT_EQ(section, 258);
    EXPECT_FALSE(PathFileExistsA(GetCommentaryFolder() + "名家点评\\2024050693000.cnt"));
}

TEST_F(CommentaryStoreTest, LongItemGoesToItsOwnFileAndTakesItsTitleFromTheText)
{
    std::string text(100, 'y');
    Write(Commentary(7, {{20240506, 100000, "", 2, text}}));
    Bytes fav = Favorites("名家点评");
    ASSERT_EQ(fav.size(), 520u);
    // An empty title is filled with the first 64 bytes of the text, at 11 to 74; the field at 75
    // then holds the file's name instead of text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fav.data() + 11), 64), std::string(64, 'y'));
    EXPECT_STREQ(reinterpret_cast<char*>(fav.data() + 75), "20240506100000.cnt");
    Bytes cnt;
    ASSERT_TRUE(ReadWholeFileBytes(GetCommentaryFolder() + "名家点评\\20240506100000.cnt", cnt));
    EXPECT_EQ(cnt.size(), 100u);
}

TEST_F(CommentaryStoreTest, NewDayStartsTheListAnewAndUnknownProviderIsNone)
{
    Write(Commentary(7, {{20240506, 1, "a", 1, "t"}, {20240506, 2, "b", 1, ""}}));
    EXPECT_EQ(Favorites("名家点评").size(), 2 * 520u) << "an item with empty text takes 77 bytes";
    Write(Commentary(7, {{20240507, 3, "c", 1, "t"}}));
    EXPECT_EQ(Favorites("名家点评").size(), 520u);
    Write(Commentary(1234, {{20240507, 4, "d", 1, "t"}}));
    Bytes none = Favorites("none");
    ASSERT_EQ(none.size(), 520u);
    // The section field at 254 holds the -1 of an unknown provider as two bytes.
    EXPECT_EQ(none[254], 0xFF);
    EXPECT_EQ(none[255], 0xFF);
}

TEST_F(CommentaryStoreTest, WritesThatCannotBeDoneWholeKeepTheOldTextAndTheDaysList)
{
    Write(Commentary(7, {{20240506, 1, "a", 1, "t"}}));
    const Bytes list = Favorites("名家点评");
    ASSERT_EQ(list.size(), 520u);
    const CString text = GetCommentaryFolder() + "名家点评\\20240506100000.cnt";
    CreateDirectoryA(GetCommentaryFolder() + "名家点评", nullptr);
    ASSERT_TRUE(ReplaceFileContent(text, Bytes{'o', 'l', 'd'}));
    {
        // The limit lasts only for this block, so the checks after it run without one.
        pane_fixtures::FileSizeLimit full(50);
        Write(Commentary(7, {{20240506, 100000, "", 2, std::string(100, 'y')}}));
    }
    Bytes kept;
    ASSERT_TRUE(ReadWholeFileBytes(text, kept));
    EXPECT_EQ(kept, (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Favorites("名家点评"), list) << "the dropped item is not listed";
    {
        // One 520-byte record fits in 600 bytes but two need 1040, so the longer list cannot be
        // written.
        pane_fixtures::FileSizeLimit full(600);
        Write(Commentary(7, {{20240506, 2, "b", 1, "t"}}));
    }
    EXPECT_EQ(Favorites("名家点评"), list) << "a list that cannot grow whole stays as it was";
}

TEST_F(CommentaryStoreTest, ProviderNameThatIsNoFileNameIsRefused)
{
    WriteIniString("实时解盘-258", "8", "..\\..\\escape;z", settings);
    Write(Commentary(8, {{20240506, 1, "a", 1, "t"}}));
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_INFO_DATA) + "escape.fav"));
    EXPECT_FALSE(PathFileExistsA(GetProgramFolder() + "escape.fav"));
}

}  // namespace
