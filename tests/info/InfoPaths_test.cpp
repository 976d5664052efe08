/*
 * Runs the lookup of provider, market class and path entries against a real infopath.ini, and also
 * the place where a received information file ends up. The fixture deletes the path file, clears
 * the stored provider and resets the remembered one, so every fixture test starts with no provider
 * sections. A test then writes the sections it needs, calls the resolvers with a stock code and a
 * key format, and compares the paths they hand back. The answer test goes a step further: it
 * builds a packet by hand, passes it to WriteInfoFile and looks on the disk and in the run log.
 */
#include "info/InfoPaths.h"

#include <gtest/gtest.h>

#include "core/FolderTable.h"
#include "comm/local/InfoServiceParts.h"
#include "comm/local/LocalServerLinks.h"
#include "comm/local/ReceivedFileInstaller.h"
#include "core/FileReplace.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "info/InfoRequests.h"
#include "tests/info/InfoTestApp.h"

using info_test::App;

namespace {

// The market word decides what the lookups see: 0x1101 gives the class 上证 and the word shase,
// 0x1201 gives 深证 and sznse, and 0x2001 has no exchange word.
StockCode Code(uint16_t market, const char* code)
{
    StockCode c;
    c.Set(market, code);
    return c;
}

class InfoPathsTest : public ::testing::Test {
protected:
    // Puts the files, the profile and the remembered provider back to a known state. App() comes
    // first, as the folder lookups and profile calls after it use the test application's setup.
    void SetUp() override
    {
        App();
        paths = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
        ::DeleteFileA(paths);
        // The profile keeps the chosen provider under the quote server's name, so a current server
        // has to be set before GetCurrentQuoteServerName() is used as a key below.
        WriteIniString("行情站点信息", "Socket/Http/Https_Cur_Server", "主站",
                       GetFolderPath(FOLDER_SETTING) + "Communication.ini");
        // An empty value wipes the choice an earlier test stored, and the reset after it drops the
        // one held in memory. With only one of the two done, a provider from another test could
        // still answer.
        App().WriteProfileString("资讯商配置", GetCurrentQuoteServerName(), "");
        ResetCurrentInfoProvider();
    }
    void TearDown() override { ResetCurrentInfoProvider(); }
    CString paths;
};

TEST_F(InfoPathsTest, ClassNamesFollowTheMarketAndTheProvider)
{
    // One market word with the class name expected under an ordinary provider and the one expected
    // under 巨潮资讯, which splits bonds, warrants and funds off from the plain market name.
    struct Row {
        uint16_t type;
        const char* plain;
        const char* cninfo;
    } rows[] = {
        {0x1101, "上证", "上证"},     {0x1103, "上证", "上证债券"}, {0x110A, "上证", "上证权证"},
        {0x1104, "上证", "上证基金"}, {0x1204, "深证", "上证基金"}, {0x1203, "深证", "深证债券"},
        {0x1301, "股票", "股票"},     {0x2001, "港股", "港股"},     {0x4001, "期货", "期货"},
        {0x5001, "外盘", "外盘"},     {0x8001, "外汇", "外汇"},     {0x3001, "未知", "未知"},
    };
    for (const Row& row : rows) {
        SetCurrentInfoProvider("其他", false);
        EXPECT_EQ(GetInfoClassName(row.type), row.plain) << std::hex << row.type;
        SetCurrentInfoProvider("巨潮资讯", false);
        EXPECT_EQ(GetInfoClassName(row.type), row.cninfo) << std::hex << row.type;
    }
}

TEST_F(InfoPathsTest, MacrosTakeTheExchangeWordAndTheTrimmedCode)
{
    const StockCode sh = Code(0x1101, "600000");
    const StockCode sz = Code(0x1201, "1");
    const StockCode hk = Code(0x2001, "00005");
    // The macros match in any letter case and the result comes back in lower case, extension
    // included. Without a stock nothing is touched, so that text keeps its capitals.
    EXPECT_EQ(ExpandInfoPathMacros("F10\\$JYS\\$code.TXT", &sh), "f10\\shase\\600000.txt");
    EXPECT_EQ(ExpandInfoPathMacros("$jys/$code", &sz), "sznse/1");
    EXPECT_EQ(ExpandInfoPathMacros("$jys/$code", &hk), "/00005") << "Hong Kong has no exchange word";
    EXPECT_EQ(ExpandInfoPathMacros("F10\\$JYS", nullptr), "F10\\$JYS") << "no stock: unchanged";
}

TEST_F(InfoPathsTest, ProviderComesFromTheProfileElseTheFirstSection)
{
    // The order of these two writes matters: 甲 becomes the first section of the file, and that is
    // the provider used when the profile names none.
    WriteIniString("甲", "k", "v", paths);
    WriteIniString("乙", "k", "v", paths);
    EXPECT_EQ(GetCurrentInfoProvider(), "甲");
    EXPECT_EQ(App().GetProfileString("资讯商配置", GetCurrentQuoteServerName(), ""), "甲") << "stored for the server";

    // The first query left 甲 as the current provider. Resetting makes the next query go back to
    // the profile, which is where the new choice is written.
    ResetCurrentInfoProvider();
    App().WriteProfileString("资讯商配置", GetCurrentQuoteServerName(), "乙");
    EXPECT_EQ(GetCurrentInfoProvider(), "乙");

    ResetCurrentInfoProvider();
    App().WriteProfileString("资讯商配置", GetCurrentQuoteServerName(), "丙");
    EXPECT_EQ(GetCurrentInfoProvider(), "甲") << "a provider the path file does not know gives way to its first";
}

TEST_F(InfoPathsTest, ListAndItemPathsOfAnEntry)
{
    // An entry holds parts split by semicolons: list path, item path and an extra. The market
    // class fills the %s of the key, and the code fills the one in the list part, so
    // F10\$jys\%s.lst turns into f10\shase\600000.lst.
    WriteIniString("P", "上证F10资讯路径", "F10\\$jys\\%s.lst;F10\\%s;txt", paths);
    WriteIniString("P", "单项", "only\\one", paths);
    const StockCode sh = Code(0x1101, "600000");
    CString list, folder, extra;
    ASSERT_EQ(ResolveInfoListPath(&sh, kInfoKeyCompany, &list, &folder, "P", "", "infopath.ini", &extra), 1);
    EXPECT_EQ(list, "f10\\shase\\600000.lst");
    EXPECT_EQ(extra, "txt");
    EXPECT_EQ(folder, GetFolderPath(FOLDER_INFO_DATA) + "P\\上证F10资讯路径\\");

    InfoTitleRecord title{};
    // The folders in the record's path tell the two cases below apart: with a path file only
    // 600000.txt goes into F10\%s, without one the whole data\items\600000.txt is kept.
    title.SetFilePath("data\\items\\600000.txt");
    CString item;
    ASSERT_EQ(ResolveInfoItemPath(&sh, &title, kInfoKeyCompany, &item, nullptr, "P", "", "infopath.ini", nullptr), 1);
    EXPECT_EQ(item, "f10\\600000.txt") << "the record's file name only, with a path file";
    ASSERT_EQ(ResolveInfoItemPath(&sh, &title, kInfoKeyCompany, &item, nullptr, "P", "x", "", nullptr), 1);
    EXPECT_EQ(item, "data\\items\\600000.txt") << "without a path file the value is %s;%s;html";

    CString one;
    EXPECT_EQ(ResolveInfoListPath(nullptr, "", &one, nullptr, "P", "单项", "infopath.ini", nullptr), 1);
    EXPECT_EQ(ResolveInfoItemPath(nullptr, &title, "", &one, nullptr, "P", "单项", "infopath.ini", nullptr), 0)
        << "one part serves lists only";
}

TEST_F(InfoPathsTest, MissingEntriesFailAndAreLeftEmptyInTheFile)
{
    WriteIniString("P", "其他", "x", paths);
    // Market 0x1201 is of class 深证, so the key looked for is 深证F10资讯路径, which section P does not
    // have yet.
    const StockCode sz = Code(0x1201, "000001");
    CString list;
    EXPECT_EQ(ResolveInfoListPath(&sz, kInfoKeyCompany, &list, nullptr, "P", "", "infopath.ini", nullptr), 0);
    CStringArray keys;
    ReadIniSectionKeys("P", keys, paths);
    // The section began with 其他 alone. A second key means the failed lookup itself wrote the
    // missing entry, with an empty value, for someone to fill in.
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(keys[1], "深证F10资讯路径");
    EXPECT_EQ(ResolveInfoListPath(nullptr, kInfoKeyCompany, &list, nullptr, "P", "", "infopath.ini", nullptr), 0)
        << "no stock and no key";
    // Both steps are needed for a state without a provider: the reset forgets the current one, and
    // deleting the file takes away the section it would fall back to.
    ResetCurrentInfoProvider();
    ::DeleteFileA(paths);
    EXPECT_EQ(ResolveInfoListPath(&sz, kInfoKeyCompany, &list, nullptr, "", "", "infopath.ini", nullptr), 0)
        << "no provider at all";
}

TEST_F(InfoPathsTest, TreeLineBlanksComeBackEmpty)
{
    CString a, b, c, d;
    // Blank parts are written into the line as a single space, and the split turns them back into
    // empty strings. The fourth part gets its default only when the line has too few parts, as
    // with x;y, not when it is there but blank.
    SplitInfoTreeParts(MakeInfoTreeLine(kInfoKeySpecial, "", "键", ""), a, b, c, d);
    EXPECT_EQ(a, kInfoKeySpecial);
    EXPECT_EQ(b, "");
    EXPECT_EQ(c, "键");
    EXPECT_EQ(d, "") << "a blank fourth part stays empty";
    SplitInfoTreeParts("x;y", a, b, c, d);
    EXPECT_EQ(d, "infopath.ini") << "a missing fourth part";
}

// An information file answer carries back the tree line of its request;
// its provider and key name the folder below the information data that the
// file is written to. A part that would reach outside stores nothing and
// says so in the run log; a plain one stores the file.
TEST_F(InfoPathsTest, AnAnswersTreeLineThatLeavesTheInformationDataStoresNothing)
{
    InstallInfoServiceLinks();
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    market->m_wType = 0x1100;
    // The pointer leads into the market's own stock list, so the lambda below may use it only
    // until FreeAllMarkets runs at the end. The code set here is the one each answer carries at
    // byte 8.
    auto* stock = static_cast<CStockInfo*>(market->AllocMarketStocks(1)->GetAt(0));
    stock->m_code.Set(0x1101, "600000");
    market->AddStockKeys(stock->GetCode(), "", "", 0);
    ASSERT_TRUE(AddMarket(market));
    const auto store = [&](const CString& provider, const CString& key) {
        const std::string data = "text";
        std::vector<uint8_t> answer(INFO_FILE_DATA + data.size(), 0);
        const uint16_t type = 0x0501;
        std::memcpy(answer.data(), &type, 2);
        std::memcpy(answer.data() + 8, &stock->m_code, sizeof(StockCode));
        CopyToGbkField(reinterpret_cast<char*>(answer.data() + INFO_FILE_TREE_LINE), 128,
                       ("%s公司资讯;" + provider + ";" + key + ";infopath.ini").GetString());
        CopyToGbkField(reinterpret_cast<char*>(answer.data() + INFO_FILE_RELATIVE), 192, "escape.txt");
        const auto length = static_cast<uint32_t>(data.size());
        std::memcpy(answer.data() + INFO_FILE_DATA_LENGTH, &length, 4);
        std::memcpy(answer.data() + INFO_FILE_DATA, data.data(), data.size());
        WriteInfoFile(answer.data(), static_cast<int>(answer.size()));
        return GetFolderPath(FOLDER_INFO_DATA) + provider + "\\" + key + "\\escape.txt";
    };
    // Reads the whole log anew on each call, so lines added by the latest store are seen.
    const auto runLog = [] {
        std::vector<uint8_t> log;
        ReadWholeFileBytes(GetRunLogPath(), log);
        return std::string(log.begin(), log.end());
    };

    EXPECT_TRUE(PathFileExistsA(store("P", "k"))) << "a plain provider and key";
    // The forms cover a leading step up with either slash, a step up hidden behind a plain folder,
    // the bare step, rooted paths and a drive. Each is tried as provider and as key, because both
    // become folders.
    for (const char* bad : {"..\\up", "../up", "a\\..\\..\\up", "..", "\\abs", "/abs", "C:\\drive"}) {
        // The log only grows during the test. Searching from the size taken here keeps a message
        // of an earlier round from satisfying this one.
        const size_t logged = runLog().size();
        EXPECT_FALSE(PathFileExistsA(store(bad, "k"))) << "provider " << bad;
        EXPECT_FALSE(PathFileExistsA(store("P", bad))) << "key " << bad;
        EXPECT_NE(runLog().find("资讯目录越出资讯数据目录", logged), std::string::npos) << bad;
    }
    FreeAllMarkets();
    // Takes the installed links out again, so tests that run later do not work with them.
    SetInfoServiceLinks({});
}

// The key of a stock's entry is its format with the market's class filled
// in; a format an answer brings is never read as a format.
TEST_F(InfoPathsTest, AKeyFormatIsFilledNotFormatted)
{
    // A key with only its first %s filled would find this entry and return 1. The expected 0 shows
    // that filling does not stop after the first place.
    WriteIniString("P", "上证%n%s%x", "a;b", paths);
    const StockCode sh = Code(0x1101, "600000");
    CString list;
    EXPECT_EQ(ResolveInfoListPath(&sh, "%s%n%s%x", &list, nullptr, "P", "", "infopath.ini", nullptr), 0);
    EXPECT_EQ(ResolveInfoListPath(&sh, "上证%n%s%x", &list, nullptr, "P", "", "..\\infopath.ini", nullptr), 0)
        << "a path file outside the settings";
    // Here both %s places hold 上证 while %n and %x stand as plain text, which is the key %s%n%s%x
    // must turn into. The list is then the part before the semicolon.
    WriteIniString("P", "上证%n上证%x", "a;b", paths);
    ASSERT_EQ(ResolveInfoListPath(&sh, "%s%n%s%x", &list, nullptr, "P", "", "infopath.ini", nullptr), 1);
    EXPECT_EQ(list, "a");
}

TEST_F(InfoPathsTest, ReservedMenuNames)
{
    // Reserved names are told by how they begin: 添加主菜单 with a digit after it counts, and so do six
    // dollar signs with more text, while five are too few. A null name is simply not reserved.
    EXPECT_TRUE(IsReservedInfoMenuName("添加主菜单1"));
    EXPECT_TRUE(IsReservedInfoMenuName("$$$$$$x"));
    EXPECT_FALSE(IsReservedInfoMenuName("$$$$$"));
    EXPECT_FALSE(IsReservedInfoMenuName(nullptr));
}

}  // namespace
