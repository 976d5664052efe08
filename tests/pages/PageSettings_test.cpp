/*
 * Writes page settings files by hand, lets CPageSettings read, write, rename, delete and search
 * the pages in them, and compares the results and often the file's bytes. Each page is a section
 * under its name, and a page file may exist beside it. ReadPage answers 1 for a usable page, 0 for
 * one that cannot be used and -1 for a system page, whose values do not come from the file. The
 * files outlive a test, so the fixture deletes the settings file and the page files before each
 * one.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/RunLog.h"
#include "platform/base/FileSystem.h"
#include "platform/testing/Dialogs.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PageSettings.h"

using namespace pages_test;

namespace {

// Every key of a page in the order WritePageAll leaves a new section.
const std::string kFullSection =
    "[我的页面]\r\n"
    "快键=WDYM\r\n"
    "描述=自选股走势\r\n"
    "页面ID=26201\r\n"
    "不可覆盖=0\r\n"
    "固定分类页签名称=自选\r\n"
    "不允许改变窗口大小=1\r\n"
    "打开类型=4352,0\r\n"
    "菜单ID=301\r\n"
    "主菜单ID=302\r\n"
    "工具条ID=303\r\n"
    "在主菜单里显示=0\r\n"
    "打开代码=600000,000001\r\n"
    "自动缩放=0\r\n"
    "所属组别=3\r\n"
    "适用风格=7\r\n"
    "最小宽度=640\r\n"
    "最小高度=480\r\n";

class PageSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        path = std::string(GetPageFolder().GetString()) + "页面设置.cfg";
        DeleteFileA(path.c_str());
        for (const char* name : {"我的页面", "新名字", "拆分一", "无编号"})
            DeleteFileA(GetPageFilePath(name));
        // Message boxes shown earlier would be counted by a test that takes the list, so it is
        // emptied first.
        tidemark::testing::TakeShownMessageBoxes();
    }
    CPageSettings settings{""};
    std::string path;
};

TEST_F(PageSettingsTest, SystemPageNamesReadAsTheirFixedTemplates)
{
    struct Case {
        const char* name;
        int templateId;
    } cases[] = {{"技术分析", -1}, {"拆分页面.qte", 26043}, {"level2走势", 30112}, {"动态显示牌", 26201}};
    // The section gives a template id and a hot key that differ from the expected values, so a
    // read that used the file would fail the checks below.
    WriteFile(path, "[技术分析]\r\n页面ID=5\r\n快键=X\r\n");
    for (const Case& c : cases) {
        PageInfo page;
        EXPECT_EQ(settings.ReadPage(c.name, &page), -1) << c.name;
        EXPECT_EQ(page.GetTemplateId(), c.templateId) << c.name;
        EXPECT_EQ(page.m_nShowInMainMenu, 0) << c.name;
        EXPECT_TRUE(page.m_strHotKey.IsEmpty()) << c.name << ": a system page reads nothing from the file";
    }
    EXPECT_EQ(FindTemplateIdByName("数据搜索页面"), 26041);
    EXPECT_EQ(FindTemplateIdByName("我的页面"), 0);
    EXPECT_EQ(GetPageTypeName(28495), "沃澜股票池");
}

TEST_F(PageSettingsTest, ListingNumbersAllTwentySystemNames)
{
    CString listing;
    EXPECT_TRUE(IsSystemPageName("技术分析", &listing));
    std::string text = listing.GetString();
    EXPECT_EQ(text.rfind("以下为系统页面名称:\r\n   ( 1)、技术分析\r\n   ( 2)、动态显示牌\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("   (20)、沃澜股票池\r\n"), std::string::npos) << text;
    // The last line break ends exactly at the end of the text, so nothing follows the final line.
    EXPECT_EQ(text.size(), text.rfind("\r\n") + 2);
    int lines = 0;
    // Steps two bytes past each find, or the same line break would be found again without end. The
    // 21 lines are the heading and the twenty names.
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 21);

    CString none;
    EXPECT_FALSE(IsSystemPageName("我的页面", &none));
    EXPECT_NE(std::string(none.GetString()).find("   (20)、"), std::string::npos) << "a miss lists the names too";
}

TEST_F(PageSettingsTest, ReadingAndWritingAPageKeepsTheFileByteForByte)
{
    WriteFile(path, kFullSection);
    PageInfo page;
    ASSERT_EQ(settings.ReadPage("我的页面", &page), 1);
    EXPECT_EQ(page.GetTemplateId(), 26201);
    EXPECT_EQ(page.m_strHotKey, "WDYM");
    EXPECT_EQ(page.m_strOpenCode, "600000,000001");
    ASSERT_EQ(page.GetSize(), 2);
    EXPECT_EQ(page[0], 4352);
    EXPECT_EQ(page[1], 0);
    EXPECT_EQ(page.m_nGroup, 3);
    EXPECT_EQ(page.m_nStyleMask, 7);
    EXPECT_EQ(page.m_nMinWidth, 640);
    EXPECT_EQ(page.m_strFixedTabName, "自选");

    ASSERT_TRUE(settings.WritePageAll(&page));
    EXPECT_EQ(ReadFile(path), kFullSection);

    // A record written into an empty file gives the same bytes.
    DeleteFileA(path.c_str());
    // The first write went over an existing section and this one creates it, so both paths must
    // give the same key order.
    ASSERT_TRUE(settings.WritePageAll(&page));
    EXPECT_EQ(ReadFile(path), kFullSection);
}

TEST_F(PageSettingsTest, MissingKeysReadAsTheirDefaults)
{
    // Only the template id is present, which is enough for the read to return 1.
    WriteFile(path, "[我的页面]\r\n页面ID=30066\r\n");
    PageInfo page;
    ASSERT_EQ(settings.ReadPage("我的页面", &page), 1);
    EXPECT_EQ(page.m_nShowInMainMenu, 1);
    EXPECT_EQ(page.m_nAutoZoom, 1);
    EXPECT_EQ(page.m_nStyleMask, 0xFFFF);
    EXPECT_EQ(page.m_nMinWidth, 600);
    EXPECT_EQ(page.m_nMinHeight, 400);
    EXPECT_EQ(page.GetSize(), 0);
}

TEST_F(PageSettingsTest, UnusablePagesAreReportedButNeverDeletedByARead)
{
    const std::string file = "[无编号]\r\n快键=WBH\r\n"
                             "[拆分一]\r\n页面ID=26043\r\n所属组别=0\r\n";
    WriteFile(path, file);
    PageInfo page;
    EXPECT_EQ(settings.ReadPage("无编号", &page), 0) << "no template id";
    EXPECT_EQ(settings.ReadPage("拆分一", &page), 0) << "split page without its page file";
    EXPECT_EQ(ReadFile(path), file);

    // The length is given because the bytes contain zeros, at which a plain C string would stop:
    // here after one byte.
    WriteFile(GetPageFilePath("拆分一").GetString(), std::string("\x01\x00\x06\x00", 4));
    EXPECT_EQ(settings.ReadPage("拆分一", &page), 1) << "the same page with its file";
}

TEST_F(PageSettingsTest, RenameMovesEverySectionKeyAndThePageFile)
{
    // The group line is rewritten to 0 and then to 5, so the rename is shown to carry over a group
    // of 0 as well as a nonzero one.
    for (int group : {0, 5}) {
        SCOPED_TRACE(group);
        std::string section = kFullSection;
        const std::string groupLine = "所属组别=3";
        section.replace(section.find(groupLine), groupLine.size(), "所属组别=" + std::to_string(group));
        WriteFile(path, section + "[其他]\r\n页面ID=26201\r\n");
        WriteFile(GetPageFilePath("我的页面").GetString(), "layout");

        ASSERT_TRUE(settings.RenamePage("我的页面", "新名字"));

        PageInfo renamed;
        ASSERT_EQ(settings.ReadPage("新名字", &renamed), 1);
        EXPECT_EQ(renamed.m_nMenuId, 301);
        EXPECT_EQ(renamed.m_strOpenCode, "600000,000001");
        EXPECT_EQ(renamed.m_nMinHeight, 480);
        EXPECT_EQ(renamed.m_nGroup, group);
        EXPECT_EQ(renamed.GetSize(), 2);
        std::string after = ReadFile(path);
        EXPECT_EQ(after.find("[我的页面]"), std::string::npos) << after;
        EXPECT_NE(after.find("[其他]"), std::string::npos) << after;
        EXPECT_FALSE(FileExists(GetPageFilePath("我的页面").GetString()));
        EXPECT_EQ(ReadFile(GetPageFilePath("新名字").GetString()), "layout");
        // The next round renames to the same name again, so its page file must be gone.
        DeleteFileA(GetPageFilePath("新名字"));
    }
}

TEST_F(PageSettingsTest, RenameRefusals)
{
    // Both names exist, so the last case meets a taken name. The refusals together must leave the
    // file as it was.
    WriteFile(path, "[我的页面]\r\n页面ID=26201\r\n[新名字]\r\n页面ID=26201\r\n");
    const std::string before = ReadFile(path);
    struct Case {
        const char* to;
        const char* message;  // empty: no message
    } cases[] = {
        {"我的页面", ""},
        {"", ""},
        {"a/b", "页面名称不能包含下列任何字符之一:\r\\/:*\"<>|"},
        {"新名字", "页面 [新名字] 已经存在,请换个名称。"},
    };
    for (const Case& c : cases) {
        tidemark::testing::TakeShownMessageBoxes();
        EXPECT_FALSE(settings.RenamePage("我的页面", c.to)) << c.to;
        auto shown = tidemark::testing::TakeShownMessageBoxes();
        if (*c.message) {
            ASSERT_EQ(shown.size(), 1u) << c.to;
            EXPECT_EQ(shown[0].text, c.message);
        } else {
            EXPECT_TRUE(shown.empty()) << c.to;
        }
    }
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(PageSettingsTest, DeleteLeavesProtectedGroupsAndLogsWhatItDeletes)
{
    // The two groups are neighbouring numbers: the page in 20 is kept and the one in 21 can be
    // deleted.
    WriteFile(path, "[我的页面]\r\n页面ID=26201\r\n所属组别=20\r\n[新名字]\r\n页面ID=26201\r\n所属组别=21\r\n");
    WriteFile(GetPageFilePath("新名字").GetString(), "x");
    EXPECT_FALSE(settings.DeletePageByName("我的页面"));
    EXPECT_TRUE(settings.DeletePageByName("新名字"));
    EXPECT_FALSE(settings.DeletePageByName(""));
    PageInfo page;
    EXPECT_EQ(settings.ReadPage("我的页面", &page), 1);
    EXPECT_EQ(settings.IsUserPage(&page), 1);
    // The record is reused under the deleted page's name, so IsUserPage must go by the name and
    // not by the record's other fields, which are still those of a user page.
    page.m_strName = "新名字";
    EXPECT_EQ(settings.IsUserPage(&page), 0);
    EXPECT_FALSE(FileExists(GetPageFilePath("新名字").GetString()));
    EXPECT_NE(RunLogText().find("删除页面:新名字"), std::string::npos);
}

// Decimal 4352 is 0x1100. Its low byte 00 fits any low byte, so 0x1101 and 0x11FF match, while
// 0x1201 differs in the second digit and 0x2101 in the first. In 0x1001 the second digit is the
// wildcard, so 0x1101 fits and 0x1102 does not. One fitting entry is enough: 0x8100 passes through
// the 0 beside 4096. An empty list fits too.
TEST_F(PageSettingsTest, OpenTypesMatchByPartsWithZeroAsWildcard)
{
    struct Case {
        std::vector<int> types;
        int market;
        bool fits;
    } cases[] = {
        {{}, 0x5100, true},           {{4096, 0}, 0x8100, true},   {{4352}, 0x1101, true},
        {{4352}, 0x11FF, true},       {{4352}, 0x1201, false},     {{4352}, 0x2101, false},
        {{0x1001}, 0x1101, true},     {{0x1001}, 0x1102, false},
    };
    for (const Case& c : cases) {
        PageInfo page;
        for (int t : c.types)
            page.Add(t);
        EXPECT_EQ(page.AppliesToMarket(c.market) != FALSE, c.fits) << std::hex << c.market;
    }
}

// Type 8448 is 0x2100 and does not fit 0x1101, so the first page is found by its open code 600000
// alone. For 000001 that page drops out and the next one, with type 0x1100, is found.
TEST_F(PageSettingsTest, PageForStockSearchesTheCurrentGroupInFileOrder)
{
    WriteFile(path, "[甲]\r\n页面ID=26201\r\n所属组别=1\r\n打开代码=600000\r\n打开类型=8448\r\n"
                    "[乙]\r\n页面ID=26201\r\n所属组别=1\r\n打开类型=4352\r\n"
                    "[丙]\r\n页面ID=26201\r\n所属组别=3\r\n打开类型=4352\r\n");
    PageInfo found;
    ASSERT_TRUE(settings.FindPageForStock("600000", 0x1101, 0xFFFF, &found, nullptr));
    EXPECT_EQ(found.m_strName, "甲");
    ASSERT_TRUE(settings.FindPageForStock("000001", 0x1101, 0xFFFF, &found, nullptr));
    EXPECT_EQ(found.m_strName, "乙");
    PageInfo current;
    current.m_nGroup = 3;
    ASSERT_TRUE(settings.FindPageForStock("000001", 0x1101, 0xFFFF, &found, &current));
    EXPECT_EQ(found.m_strName, "丙");
    current.m_nGroup = 2;
    ASSERT_TRUE(settings.FindPageForStock("000001", 0x1101, 0xFFFF, &found, &current));
    EXPECT_EQ(found.m_strName, "乙") << "group 2 searches group 1";
    EXPECT_FALSE(settings.FindPageForStock("000001", 0x5101, 0xFFFF, &found, nullptr));
    // Pages without a style key read as mask 0xFFFF, which shares no bit with 0x10000.
    EXPECT_FALSE(settings.FindPageForStock("600000", 0x1101, 0x10000, &found, nullptr)) << "style mask";
}

}  // namespace

namespace {

TEST_F(PageSettingsTest, DamagedSettingsFileReadsAsDefaultsAndStaysAsItWas)
{
    const std::string cases[] = {
        std::string("[我的页面]\r\n快键=A\r\n页面I"),                 // cut in the middle of a key
        std::string("\xff\xfe\x00\x01[我的页面]\r\n\x00\x00页面=", 30),  // binary bytes, a cut line
        std::string("[我的页面]\r\n页面ID=abc\r\n所属组别=\r\n"),       // values that are not numbers
    };
    // Searching from this offset keeps lines logged by earlier tests from satisfying the check.
    const size_t logBefore = RunLogText().size();
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        WriteFile(path, bytes);
        PageInfo page;
        EXPECT_EQ(settings.ReadPage("技术分析", &page), -1);
        EXPECT_EQ(settings.ReadPage("我的页面", &page), 0) << "no usable page";
        // An unusable page still leaves the default width in the record.
        EXPECT_EQ(page.m_nMinWidth, 600);
        EXPECT_EQ(ReadFile(path), bytes) << "reading changes nothing";
    }
    EXPECT_NE(RunLogText().find("页面设置无法使用:我的页面", logBefore), std::string::npos) << "the run log says which page";
}

}  // namespace
