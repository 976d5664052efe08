/*
 * Checks when CheckWindowPermission extends a context menu and what it adds. Each menu starts with
 * one copy item, so growth shows in the item count. The answer depends on a profile key, the
 * view's style and the force flag. The profile is a file that outlasts a test, so its section is
 * cleared before each test and again after the table of cases.
 */
#include "frames/WindowPermission.h"

#include <gtest/gtest.h>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/QKView.h"
#include "platform/controls/Menu.h"
#include "pages/AnalysisUnitTable.h"

namespace {

// The style is set straight into the member, so a view can be tried without creating a window.
class SmallView : public CQKView {
public:
    explicit SmallView(DWORD style) { m_dwStyle = style; }
};

// A separator has no text and shows up as an empty string, which is the "" in the expected list.
std::vector<CString> Texts(CMenu& menu)
{
    std::vector<CString> texts;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

class WindowPermissionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAnalysisUnitTable();
        // Null for both key and value drops the whole section, so a test starts with nothing
        // forbidden.
        WriteIniString("拆分许可", nullptr, nullptr, Profile());
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, 32790, "复制(&C)");
    }
    static CString Profile() { return GetFolderPath(4) + "LumoStar.ini"; }

    CMenu menu;
};

TEST_F(WindowPermissionTest, AddsTheWindowOperationsAndTheContentsForASplitCell)
{
    // With force TRUE a null view is accepted.
    ASSERT_TRUE(CheckWindowPermission(&menu, nullptr, TRUE));
    ASSERT_EQ(Texts(menu), (std::vector<CString>{"复制(&C)", "", "窗口操作", "插入内容"}));
    CMenu* operations = menu.GetSubMenu(2);
    ASSERT_TRUE(operations);
    EXPECT_EQ(operations->GetMenuItemID(0), 30192u) << "the cell operations of menu 26012";
    CMenu* contents = menu.GetSubMenu(3);
    ASSERT_TRUE(contents);
    EXPECT_GT(contents->GetMenuItemCount(), 0u) << "the units a cell can take";
}

TEST_F(WindowPermissionTest, AddsNothingWhereTheProfileForbidsOrTheViewIsNoSmallOne)
{
    struct Case {
        const char* name;
        int forbidden;  // "不许可"; -1 leaves the key out
        DWORD style;
        BOOL force;
        BOOL result;
        UINT items;
    };
    // The forbidding key wins even over force and is the one case here that returns FALSE. The
    // next two return TRUE with the menu still at one item, so TRUE doesn't mean something was
    // added. The last grows from 1 to 4: a separator and two submenus.
    for (const Case c : {Case{"forbidden", 1, 2, TRUE, FALSE, 1}, Case{"a full-size view", -1, 0, FALSE, TRUE, 1},
                         Case{"a small view marked without", 0, 0x1000000, FALSE, TRUE, 1},
                         Case{"a small view", 0, 2, FALSE, TRUE, 4}}) {
        CMenu m;
        ASSERT_TRUE(m.CreatePopupMenu());
        m.AppendMenu(MF_STRING, 32790, "复制(&C)");
        // Every case sets or clears the key itself, since the value of the case before is still in
        // the profile.
        if (c.forbidden >= 0)
            WriteIniInt("拆分许可", "不许可", c.forbidden, Profile());
        else
            WriteIniString("拆分许可", nullptr, nullptr, Profile());
        SmallView view(c.style);
        EXPECT_EQ(CheckWindowPermission(&m, &view, c.force), c.result) << c.name;
        EXPECT_EQ(m.GetMenuItemCount(), c.items) << c.name;
    }
    EXPECT_FALSE(CheckWindowPermission(nullptr, nullptr, TRUE)) << "no menu";
    WriteIniString("拆分许可", nullptr, nullptr, Profile());
}

}  // namespace
