// The tab-page manager: the definition each source node becomes, the tabs
// of a page handed in and out as lines, and a category's tabs written to
// the user's tab file in list order.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blocks/TukTabManageSet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/testing/Dialogs.h"
#include "tests/frames/TestMarkets.h"
#include "tests/support/MessageLoop.h"
#include "pages/ReportTabRecord.h"

namespace tt = tidemark::testing;

namespace {

std::string Native(const CString& path) { return ToNativePath(path.GetString()); }

// The write bypasses the profile functions, so their cached copy is dropped afterwards; without
// that a dialog could read the previous test's text. Binary mode keeps the line ends as given.
void WriteIni(const CString& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(Native(path)).parent_path());
    std::ofstream(Native(path), std::ios::binary | std::ios::trunc) << text;
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
}

// A definition is a row of fields split by semicolons: 82, the page, the market in hexadecimal, a
// name and, for some, a menu number. A node that carries a code gives its own market and text, as
// 0x1101 gives 1101 and 上证A股. 全部 carries -1 and takes market, name and number from its category.
// The code 0x8000 is negative as a 16-bit value, yet must be told from -1 and print as 8000.
TEST(TabEntryTest, EachNodeBecomesItsDefinition)
{
    struct Case {
        const char* text;
        int32_t data;
        const char* category;
        const char* value;
        int32_t code;
    } const cases[] = {
        {"全部", -1, "沪深股票", "82;8100;1101;股票;1", -1},
        {"全部", -1, "外汇市场", "82;8100;8100;外汇;10", -1},
        {"系统板块", -1, "", "82;200;1101;;20", -1},
        {"自选板块", -1, "沪深股票", "82;300;;40", -1},
        {"银行", -1, "香港股市", "82;200;2300;银行", -1},
        {"上证A股", 0x1101, "沪深股票", "82;8100;1101;股票", 0x1101},
        {"外汇", static_cast<int16_t>(0x8000), "外汇市场", "82;8100;8000;外汇", static_cast<int16_t>(0x8000)},
        {"全部", -1, "4000", "82;8100;4100;期货;4", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " under " + c.category);
        const TabEntry entry = TabEntryOfNode(c.text, c.data, c.category);
        EXPECT_EQ(entry.value, CString(c.value));
        EXPECT_EQ(entry.code, c.code);
    }
}

// Each test starts with one market, a shipped tab file and no user file. The dialog reads the
// shipped file until a user file exists, so a leftover one would change what the lists show.
class TabManageSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600001"}}});
        CMarketData* market = GetMarketInfo(0x1100);
        // strcpy checks no bounds: the name needs seven bytes in GBK and a terminator.
        std::strcpy(market->m_szSubNames[1], Utf8ToGbk("上证A股").c_str());  // kept as GBK
        market->m_nCommandIds[1] = 26577;
        // The section 1000 holds the tabs of 沪深股票. Its entry 短 has a single field, and 市场名 names
        // market 1101, whose sub-market name was set above. The second section must not show up
        // among that category's tabs.
        WriteIni(ReportTabPath(), "[1000]\n自选=82;300;;40\n市场名=82;8100;1101;股票\n短=82\n[股票风格]\n甲=82;200;1101;甲\n");
        std::filesystem::remove(Native(ReportTabUsrPath()));
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, ReportTabUsrPath());
    }
    void TearDown() override
    {
        for (const CString& path : {ReportTabPath(), ReportTabUsrPath()}) {
            std::filesystem::remove(Native(path));
            ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
        }
        // A hook that a failed test never used would otherwise run on the next test's first
        // dialog.
        tt::ClearPendingHooks();
        testing_support::DrainQueue();
        FreeAllMarkets();
    }
    static std::vector<std::string> Lines(CListBox& list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            lines.emplace_back(text.GetString());
        }
        return lines;
    }
    // The walk stays on the top level, from the first root through its siblings, so a child with
    // the same text is not found. A null result means that no root has the text.
    static HTREEITEM Root(CTreeCtrl& tree, const char* text)
    {
        for (HTREEITEM item = tree.GetNextItem(nullptr, TVGN_ROOT); item; item = tree.GetNextItem(item, TVGN_NEXT))
            if (tree.GetItemText(item) == text)
                return item;
        return nullptr;
    }
};

TEST_F(TabManageSetTest, APagesTabsComeInAsLinesAndGoOutInTheListsOrder)
{
    CTukTabManageSet dialog(nullptr);
    // In this mode the dialog works on m_arrDefinitions instead of a category's section, so it
    // hides the category box.
    dialog.m_byMode = 1;
    dialog.m_arrDefinitions.Add("上证=82;8100;1101;上证A股");
    // A line without an equals sign has no name to show, so it is left out of the list and does
    // not come back after OK.
    dialog.m_arrDefinitions.Add("坏的行");
    dialog.m_arrDefinitions.Add("自选=82;300;;40");
    // The hook has to be set before DoModal, which does not return until the dialog is closed. It
    // runs while the dialog is open, and its last click ends it.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "定义常用TAB页");
        EXPECT_FALSE(::IsWindowVisible(d.Item(CTukTabManageSet::kCategories)));
        EXPECT_EQ(Lines(dialog.List()), (std::vector<std::string>{"上证", "自选"}));
        CTreeCtrl& tree = dialog.Tree();
        tree.SelectItem(Root(tree, "股票"));
        d.Click(CTukTabManageSet::kAdd);
        EXPECT_EQ(dialog.List().GetCount(), 2) << "a market class root is never a tab";
        tree.SelectItem(Root(tree, "系统板块"));
        d.Click(CTukTabManageSet::kAdd);
        d.Click(CTukTabManageSet::kAdd);
        EXPECT_EQ(dialog.List().GetCount(), 3) << "a second add selects the line it has";
        // The list is 上证, 自选, 系统板块. Up on the first line changes nothing; Down then swaps it with
        // 自选, and the selection moves along to index 1.
        dialog.List().SetCurSel(0);
        d.Click(CTukTabManageSet::kUp);
        d.Click(CTukTabManageSet::kDown);
        EXPECT_EQ(dialog.List().GetCurSel(), 1);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // OK replaces the array with the list's content: two lines read and one added make three.
    ASSERT_EQ(dialog.m_arrDefinitions.GetSize(), 3);
    EXPECT_EQ(dialog.m_arrDefinitions[0], CString("自选=82;300;;40"));
    EXPECT_EQ(dialog.m_arrDefinitions[1], CString("上证=82;8100;1101;上证A股"));
    EXPECT_EQ(dialog.m_arrDefinitions[2], CString("系统板块=82;200;1101;;20"));
}

TEST_F(TabManageSetTest, ACategorysTabsAreWrittenToTheUsersFileInListOrder)
{
    CTukTabManageSet dialog(nullptr);
    dialog.m_strCategory = "沪深股票";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Text(CTukTabManageSet::kCategories), "沪深股票");
        // Definitions of fewer than three fields are left out; a 市场名 tab
        // shows its sub-market's name.
        EXPECT_EQ(Lines(dialog.List()), (std::vector<std::string>{"自选", "上证A股"}));
        // 全部 goes to the end, giving 自选, 上证A股, 全部. Deleting index 0 then leaves the two names
        // expected in the file.
        dialog.Tree().SelectItem(Root(dialog.Tree(), "全部"));
        d.Click(CTukTabManageSet::kAdd);
        dialog.List().SetCurSel(0);
        d.Click(CTukTabManageSet::kDelete);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    CStringArray keys;
    // SetUp removed the user file, so these keys can come only from the OK above. They are
    // compared by position because the order of the keys is the order of the tabs.
    ReadIniSectionKeys("1000", keys, ReportTabUsrPath());
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(keys[0], CString("上证A股"));
    EXPECT_EQ(keys[1], CString("全部"));
    EXPECT_EQ(ReadIniStringOr("1000", "全部", "", ReportTabUsrPath()), CString("82;8100;1101;股票;1"));
}

TEST_F(TabManageSetTest, RestoreAndCancelLeaveTheUsersFileAlone)
{
    // With a user file present its section replaces the shipped one entirely: the list shows 我的
    // alone, not a mixture of both.
    WriteIni(ReportTabUsrPath(), "[1000]\n我的=82;200;1101;我的\n");
    CTukTabManageSet dialog(nullptr);
    dialog.m_strCategory = "沪深股票";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(Lines(dialog.List()), std::vector<std::string>{"我的"});
        // Restore refills the list from the shipped file and writes nothing by itself. Only OK
        // would save it, so after the cancel the user's entry must still be there.
        d.Click(CTukTabManageSet::kRestore);
        EXPECT_EQ(Lines(dialog.List()), (std::vector<std::string>{"自选", "上证A股"}));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(ReadIniStringOr("1000", "我的", "", ReportTabUsrPath()), CString("82;200;1101;我的"));
}

}  // namespace
