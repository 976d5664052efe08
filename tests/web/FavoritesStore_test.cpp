// The browser's own stores: favourites as shortcut files and the visited
// pages, read back the way the favourites menu and pane list them.

#include "web/FavoritesStore.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/KilledSave.h"
#include "tests/support/TempDir.h"

namespace {

// The reading order differs from the order of adding: shortcuts come first, sorted by name, then
// folders. Slashes and colons in a name turn into underscores while dots stay, so "a/../../b"
// becomes the single file name "a_.._.._b".
TEST(FavoritesStoreTest, AddedFavouritesReadBackAsShortcutsThenFolders)
{
    testing_support::TempDir dir;
    const CString folder = dir.str().c_str();
    ASSERT_TRUE(AddFavorite(folder, "行情 首页", "http://h/quote.htm"));
    ASSERT_TRUE(AddFavorite(folder, "a/../../b", "http://h/b.htm"));  // no climbing out of the folder
    // Without a title the address supplies the name: the colon and the two slashes after "http"
    // give three underscores, hence "http___h_untitled.htm".
    ASSERT_TRUE(AddFavorite(folder, "", "http://h/untitled.htm"));
    EXPECT_FALSE(AddFavorite(folder, "empty", ""));
    dir.write("News/Daily.url", "[InternetShortcut]\nURL=http://h/daily.htm\n");
    dir.write("News/notes.lnk", "not a shortcut");
    dir.write("Empty/readme.txt", "no shortcuts here");
    dir.write("Upper.URL", "[InternetShortcut]\nURL=http://h/upper.htm\n");  // the menu takes ".url" only

    const std::vector<FavoriteEntry> entries = ReadFavorites(folder);
    // Four entries remain: the three favourites added and the News folder. The refused empty
    // address, the upper-case extension and the folder without shortcuts add nothing.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "a_.._.._b");
    EXPECT_EQ(entries[0].url, "http://h/b.htm");
    EXPECT_EQ(entries[1].name, "http___h_untitled.htm");
    EXPECT_EQ(entries[2].name, "行情 首页");
    EXPECT_EQ(entries[2].url, "http://h/quote.htm");
    ASSERT_TRUE(entries[3].IsFolder());
    EXPECT_EQ(entries[3].name, "News");
    ASSERT_EQ(entries[3].children.size(), 1u);
    EXPECT_EQ(entries[3].children[0].url, "http://h/daily.htm");
}

TEST(FavoritesStoreTest, HistoryListsEachAddressOnceNewestFirst)
{
    testing_support::TempDir dir;
    const CString store = (dir.str() + "history.txt").c_str();
    // Equal times keep the stored order; a later visit moves an address up.
    dir.write("history.txt", "20240101000000\t20240101000000\t0\thttp://h/a\tA\n"
                             "20240101000000\t20240101000000\t0\thttp://h/b\tB\n"
                             "20230101000000\t20230101000000\t0\thttp://h/c\tC\n");
    std::vector<HistoryEntry> entries = ReadHistory(store);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].strUrl, "http://h/a");
    EXPECT_EQ(entries[1].strUrl, "http://h/b");
    EXPECT_EQ(entries[2].strUrl, "http://h/c");

    // The oldest address is visited again: it moves from last to first and takes the new title,
    // while the count stays at three. The blank page adds no entry.
    RecordHistory("http://h/c", "C again", store);
    RecordHistory("about:blank", "", store);
    entries = ReadHistory(store);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].strUrl, "http://h/c");
    EXPECT_EQ(entries[0].strTitle, "C again");
}


TEST(FavoritesStoreTest, AVisitKilledWhileTheHistoryIsWrittenLeavesTheOldHistory)
{
    testing_support::TempDir dir;
    const CString store = (dir.str() + "BrowseHistory.txt").c_str();
    RecordHistory("http://h/a", "A", store);
    const std::string old = dir.read("BrowseHistory.txt");
    // The helper must report that the save really was cut off; otherwise an unchanged file would
    // prove nothing. Afterwards the file has to match its former bytes exactly and still list the
    // one old visit.
    ASSERT_TRUE(testing_support::SaveKilledHalfWay("BrowseHistory.txt", [&] { RecordHistory("http://h/b", "B", store); }));
    EXPECT_EQ(dir.read("BrowseHistory.txt"), old);
    ASSERT_EQ(ReadHistory(store).size(), 1u);
}

TEST(FavoritesStoreTest, TheHistoryReadsBackAsItWasWrittenAndNeverWithAnEmptyAddress)
{
    testing_support::TempDir dir;
    const CString store = (dir.str() + "history.txt").c_str();
    // The explicit length of 30 is needed because the text holds a zero byte, at which a plain C
    // string would end. That byte opens the address field of the first line, so its address counts
    // as empty, just like the third line's. Only the middle line survives.
    dir.write("history.txt", std::string("1\t2\t3\t\0http://h/x\tNUL address\n", 30) +
                                 "20240101000000.123456789\t0.1\t-0\thttp://h/a\tA\ttabbed\r\n"
                                 "1\t2\t3\t\t no address\n");
    const std::vector<HistoryEntry> read = ReadHistory(store);
    ASSERT_EQ(read.size(), 1u) << "entries without an address are not entries";
    // The tab inside the title would split the field again on the next reading, so it comes back
    // as a blank; the carriage return at the line's end is dropped.
    EXPECT_EQ(read[0].strTitle, "A tabbed");
    ASSERT_TRUE(WriteHistory(read, store));
    const std::vector<HistoryEntry> again = ReadHistory(store);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].strUrl, read[0].strUrl);
    EXPECT_EQ(again[0].strTitle, read[0].strTitle);
    // Both times are compared without a tolerance, so the written digits must parse back to the
    // very same value, even for a fraction such as 0.1.
    EXPECT_EQ(again[0].dLastVisited, read[0].dLastVisited) << "every digit of a time comes back";
    EXPECT_EQ(again[0].dLastUpdated, read[0].dLastUpdated);
}

}  // namespace
