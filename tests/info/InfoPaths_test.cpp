#include "info/InfoPaths.h"

#include <gtest/gtest.h>

#include "core/FolderTable.h"
#include "comm/local/InfoServiceParts.h"
#include "core/IniAccess.h"
#include "platform/base/FileSystem.h"
#include "info/InfoRequests.h"
#include "tests/info/InfoTestApp.h"

using info_test::App;

namespace {

StockCode Code(uint16_t market, const char* code)
{
    StockCode c;
    c.Set(market, code);
    return c;
}

class InfoPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        paths = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
        ::DeleteFileA(paths);
        WriteIniString("行情站点信息", "Socket/Http/Https_Cur_Server", "主站",
                       GetFolderPath(FOLDER_SETTING) + "Communication.ini");
        App().WriteProfileString("资讯商配置", GetCurrentQuoteServerName(), "");
        ResetCurrentInfoProvider();
    }
    void TearDown() override { ResetCurrentInfoProvider(); }
    CString paths;
};

TEST_F(InfoPathsTest, ClassNamesFollowTheMarketAndTheProvider)
{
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
    EXPECT_EQ(ExpandInfoPathMacros("F10\\$JYS\\$code.TXT", &sh), "f10\\shase\\600000.txt");
    EXPECT_EQ(ExpandInfoPathMacros("$jys/$code", &sz), "sznse/1");
    EXPECT_EQ(ExpandInfoPathMacros("$jys/$code", &hk), "/00005") << "Hong Kong has no exchange word";
    EXPECT_EQ(ExpandInfoPathMacros("F10\\$JYS", nullptr), "F10\\$JYS") << "no stock: unchanged";
}

TEST_F(InfoPathsTest, ProviderComesFromTheProfileElseTheFirstSection)
{
    WriteIniString("甲", "k", "v", paths);
    WriteIniString("乙", "k", "v", paths);
    EXPECT_EQ(GetCurrentInfoProvider(), "甲");
    EXPECT_EQ(App().GetProfileString("资讯商配置", GetCurrentQuoteServerName(), ""), "甲") << "stored for the server";

    ResetCurrentInfoProvider();
    App().WriteProfileString("资讯商配置", GetCurrentQuoteServerName(), "乙");
    EXPECT_EQ(GetCurrentInfoProvider(), "乙");

    ResetCurrentInfoProvider();
    App().WriteProfileString("资讯商配置", GetCurrentQuoteServerName(), "丙");
    EXPECT_EQ(GetCurrentInfoProvider(), "甲") << "a provider the path file does not know gives way to its first";
}

TEST_F(InfoPathsTest, ListAndItemPathsOfAnEntry)
{
    WriteIniString("P", "上证F10资讯路径", "F10\\$jys\\%s.lst;F10\\%s;txt", paths);
    WriteIniString("P", "单项", "only\\one", paths);
    const StockCode sh = Code(0x1101, "600000");
    CString list, folder, extra;
    ASSERT_EQ(ResolveInfoListPath(&sh, kInfoKeyCompany, &list, &folder, "P", "", "infopath.ini", &extra), 1);
    EXPECT_EQ(list, "f10\\shase\\600000.lst");
    EXPECT_EQ(extra, "txt");
    EXPECT_EQ(folder, GetFolderPath(FOLDER_INFO_DATA) + "P\\上证F10资讯路径\\");

    InfoTitleRecord title{};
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
    const StockCode sz = Code(0x1201, "000001");
    CString list;
    EXPECT_EQ(ResolveInfoListPath(&sz, kInfoKeyCompany, &list, nullptr, "P", "", "infopath.ini", nullptr), 0);
    CStringArray keys;
    ReadIniSectionKeys("P", keys, paths);
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(keys[1], "深证F10资讯路径");
    EXPECT_EQ(ResolveInfoListPath(nullptr, kInfoKeyCompany, &list, nullptr, "P", "", "infopath.ini", nullptr), 0)
        << "no stock and no key";
    ResetCurrentInfoProvider();
    ::DeleteFileA(paths);
    EXPECT_EQ(ResolveInfoListPath(&sz, kInfoKeyCompany, &list, nullptr, "", "", "infopath.ini", nullptr), 0)
        << "no provider at all";
}

TEST_F(InfoPathsTest, TreeLineBlanksComeBackEmpty)
{
    CString a, b, c, d;
    SplitInfoTreeParts(MakeInfoTreeLine(kInfoKeySpecial, "", "键", ""), a, b, c, d);
    EXPECT_EQ(a, kInfoKeySpecial);
    EXPECT_EQ(b, "");
    EXPECT_EQ(c, "键");
    EXPECT_EQ(d, "") << "a blank fourth part stays empty";
    SplitInfoTreeParts("x;y", a, b, c, d);
    EXPECT_EQ(d, "infopath.ini") << "a missing fourth part";
}

TEST_F(InfoPathsTest, ReservedMenuNames)
{
    EXPECT_TRUE(IsReservedInfoMenuName("添加主菜单1"));
    EXPECT_TRUE(IsReservedInfoMenuName("$$$$$$x"));
    EXPECT_FALSE(IsReservedInfoMenuName("$$$$$"));
    EXPECT_FALSE(IsReservedInfoMenuName(nullptr));
}

}  // namespace
