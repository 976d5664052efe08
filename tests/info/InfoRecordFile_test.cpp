/*
 * Runs the record files and the searches over them on real files in a temporary folder. Two
 * layouts occur: list files hold bare title records, sometimes behind a 16-byte head, while
 * favourites and search results hold larger records that add the stock and the tree line.
 * Appending, loading and clearing work on the second kind; a folder search reads the first kind
 * and writes the second. The selections work on pointers to records already in memory.
 */
#include "info/InfoRecordFile.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "tests/draw/panes/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/info/TitleRecords.h"

namespace {

// The file layout is the memory layout of the records, so their bytes are taken as they are. The
// length is passed along because the records contain zero bytes.
std::string Bytes(const std::vector<InfoTitleRecord>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(InfoTitleRecord));
}

// The pointers borrow from the vector, which must outlive them and must not grow meanwhile.
std::vector<const InfoTitleRecord*> Pointers(const std::vector<InfoTitleRecord>& records)
{
    std::vector<const InfoTitleRecord*> out;
    for (const InfoTitleRecord& r : records)
        out.push_back(&r);
    return out;
}

std::vector<CString> Titles(const std::vector<const InfoTitleRecord*>& records)
{
    std::vector<CString> out;
    for (const InfoTitleRecord* r : records)
        out.push_back(r->Title());
    return out;
}

TEST(InfoRecordFileTest, LoadingByWholeRecords)
{
    testing_support::TempDir dir;
    struct Row {
        const char* name;
        size_t bytes;
        size_t records;
        bool staysOnDisk;
    } rows[] = {{"two", 1040, 2, true}, {"ragged", 1000, 0, true}, {"empty", 0, 0, false}};
    for (const Row& row : rows) {
        const std::string path = dir.write(row.name, std::string(row.bytes, '\0'));
        EXPECT_EQ(LoadInfoRecordFile(path.c_str()).size(), row.records) << row.name;
        EXPECT_EQ(::PathFileExistsA(path.c_str()) != FALSE, row.staysOnDisk) << row.name;
    }
    EXPECT_TRUE(LoadInfoRecordFile("").empty());
}

TEST(InfoRecordFileTest, AppendKeepsOneRecordPerItem)
{
    testing_support::TempDir dir;
    const std::string path = (dir / "fav.dat").string();
    const InfoTitleRecord first = TitleRecord(20240510, 7, "Notice A");
    StockCode stock;
    stock.Set(0x1101, "600000");
    // The return value is the number of records added. The two empty parts end up as single spaces
    // in the stored tree line.
    EXPECT_EQ(AppendInfoRecord(&first, &stock, "%s特色资讯路径", "P", "", "", path.c_str()), 1);
    // An item is known by its date, second key and title, with letter case ignored. Neither the
    // stock nor the tree line makes it a new one, as both differ here and it is still refused.
    const InfoTitleRecord again = TitleRecord(20240510, 7, "NOTICE a");
    EXPECT_EQ(AppendInfoRecord(&again, nullptr, "x", "y", "z", "w", path.c_str()), 0) << "the same item, other case";
    const InfoTitleRecord other = TitleRecord(20240510, 8, "Notice A");
    EXPECT_EQ(AppendInfoRecord(&other, nullptr, "x", "y", "z", "w", path.c_str()), 1) << "another second key";
    const std::vector<InfoRecord> records = LoadInfoRecordFile(path.c_str());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].stock, stock);
    EXPECT_EQ(ReadGbkField(records[0].treeLine, 256), "%s特色资讯路径;P; ; ");
    {
        // A record the disk has no room for leaves the list as it was.
        pane_fixtures::FileSizeLimit full(2 * sizeof(InfoRecord) + 10);
        const InfoTitleRecord third = TitleRecord(20240511, 1, "Notice C");
        EXPECT_EQ(AppendInfoRecord(&third, nullptr, "x", "y", "z", "w", path.c_str()), 0);
    }
    EXPECT_EQ(LoadInfoRecordFile(path.c_str()).size(), 2u);
    EXPECT_EQ(ClearInfoFile(path.c_str(), false), 1);
    EXPECT_TRUE(LoadInfoRecordFile(path.c_str()).empty());
}

TEST(InfoRecordFileTest, SelectionByWordsAndDates)
{
    const std::vector<InfoTitleRecord> records = {TitleRecord(20240301, 1, "甲公司 年报"), TitleRecord(20240315, 2, "乙公司 年报"),
                                                  TitleRecord(20240331, 3, "甲公司 季报"), TitleRecord(20240401, 4, "甲乙")};
    CStringArray words;
    words.Add("甲");
    words.Add("年报");
    // A title has to contain every word: 乙公司 年报 lacks 甲, and 甲公司 季报 lacks 年报. No words at all
    // select nothing, not everything.
    EXPECT_EQ(Titles(SelectInfoRecordsByWords(Pointers(records), words, nullptr)), std::vector<CString>{"甲公司 年报"});
    EXPECT_TRUE(SelectInfoRecordsByWords(Pointers(records), CStringArray(), nullptr).empty());
    EXPECT_EQ(SelectInfoRecordsByDate(Pointers(records), 20240301, 20240331, nullptr).size(), 3u)
        << "both ends of the month count";
    EXPECT_TRUE(SelectInfoRecordsByDate(Pointers(records), 0, 0, nullptr).empty());
    // The range alone would select three records, so the empty result comes from the flag being
    // set beforehand.
    std::atomic<int> stop{kInfoSearchStop};
    EXPECT_TRUE(SelectInfoRecordsByDate(Pointers(records), 20240301, 20240331, &stop).empty());
}

TEST(InfoRecordFileTest, FolderSearchCollectsMatchesOfTheExtension)
{
    testing_support::TempDir dir;
    // One list has the 16-byte head and the next has none, so the search must cope with both. The
    // second also has its extension in capitals and must still match .lst.
    dir.write("a/list1.lst", std::string(16, '\0') + Bytes({TitleRecord(1, 1, "利好消息"), TitleRecord(1, 2, "其他")}));
    dir.write("a/b/list2.LST", Bytes({TitleRecord(2, 1, "又一利好")}));
    dir.write("a/other.txt", Bytes({TitleRecord(3, 1, "利好在别的文件")}));
    // 300 bytes are not whole title records, with or without a head, so this file is passed over
    // and the search goes on.
    dir.write("a/bad.lst", std::string(300, 'x'));
    const std::string result = (dir / "result.dat").string();
    CStringArray words;
    words.Add("利好");
    // The zero dates do not narrow a search that has words.
    SearchInfoFolder((dir / "a").string().c_str(), words, 0, 0, "P", "K", "InfoTree.ini", result.c_str(), ".lst",
                     nullptr, nullptr);
    std::vector<CString> found;
    for (const InfoRecord& r : LoadInfoRecordFile(result.c_str()))
        found.push_back(r.title.Title());
    EXPECT_EQ(found, (std::vector<CString>{"又一利好", "利好消息"})) << "depth first in name order, .lst only";

    const std::string stopped = (dir / "stopped.dat").string();
    // With the flag set before the start, not even an empty result file is made.
    std::atomic<int> stop{kInfoSearchFinish};
    SearchInfoFolder((dir / "a").string().c_str(), words, 0, 0, "P", "K", "", stopped.c_str(), ".lst", nullptr, &stop);
    EXPECT_FALSE(::PathFileExistsA(stopped.c_str()));
}

}  // namespace
