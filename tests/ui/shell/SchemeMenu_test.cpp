// The colour- and font-scheme lists: at most ten, in file order, the
// current one checked.

#include <gtest/gtest.h>

#include <string>

#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/WinMenu.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/SchemeMenu.h"

namespace {

// "text#id" per entry (with "*" when checked), "-" per separator.
std::string Dump(HMENU menu)
{
    // Walks the popup by position, not by id, because separators have no id of their own to look
    // up. The separator flag is therefore tested before text and id are used.
    std::string out;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        char text[256] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            out += "-";
        else
            out += std::string(text) + "#" + std::to_string(::GetMenuItemID(menu, i)) + (state & MF_CHECKED ? "*" : "");
        // A comma goes between entries only: with three entries it follows positions 0 and 1, not
        // 2.
        out += i + 1 < n ? "," : "";
    }
    return out;
}

std::string SettingPath(const char* name) { return (GetFolderPath(FOLDER_SETTING) + name).GetString(); }

// Both scheme files are deleted after each test, because the test for a missing file relies on
// none being left behind.
class SchemeMenuTest : public ::testing::Test {
protected:
    void SetUp() override { shell_test::App(); }
    void TearDown() override
    {
        ::DeleteFileA(SettingPath("ColorTempl.cfg").c_str());
        ::DeleteFileA(SettingPath("FontTempl.cfg").c_str());
    }
};

// Position 0 holds the entry that has to survive, position 1 the placeholder and position 2 a
// leftover from an earlier filling. The tests pass position 1, and everything from there on is
// replaced. The caller destroys the menu.
HMENU SchemesPopup()
{
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 1, "恢复缺省");
    ::AppendMenuA(popup, MF_STRING, ID_COLOR_SCHEME_PLACEHOLDER, "已设定的色彩");
    ::AppendMenuA(popup, MF_STRING, 2, "旧条目");
    return popup;
}

TEST_F(SchemeMenuTest, TwelveColourSchemesShowTenAfterASeparatorWithTheCurrentChecked)
{
    std::string file;
    for (int i = 1; i <= 12; ++i)
        file += "[方案" + std::to_string(i) + "]\r\nk=1\r\n";
    shell_test::WriteFile(SettingPath("ColorTempl.cfg"), file);
    HMENU popup = SchemesPopup();
    // Goes in as the place where the list starts and comes back as the position of the last item.
    UINT position = 1;
    const int count = FillSchemeList(popup, position, ID_COLOR_SCHEME_PLACEHOLDER, "方案3");
    EXPECT_EQ(Dump(popup), "恢复缺省#1,-,方案1#29090,方案2#29091,方案3#29092*,方案4#29093,方案5#29094,"
                           "方案6#29095,方案7#29096,方案8#29097,方案9#29098,方案10#29099");
    // This agrees with the number of items in the popup: the first entry, the separator and ten
    // schemes make 12. Without a scheme file the same call returns 1.
    EXPECT_EQ(count, 12);
    // Counted from 0, the separator is at 1 and the ten schemes at 2 to 11.
    EXPECT_EQ(position, 11u);
    ::DestroyMenu(popup);
}

// The popup still holds the colour placeholder at position 1, yet it is removed here too. The font
// ids start at 29100, right after the ten colour ids 29090 to 29099.
TEST_F(SchemeMenuTest, FontSchemesHaveNoSeparatorAndMatchTheCurrentCaselessly)
{
    shell_test::WriteFile(SettingPath("FontTempl.cfg"), "[Small]\r\nk=1\r\n[Large]\r\nk=1\r\n");
    HMENU popup = SchemesPopup();
    UINT position = 1;
    FillSchemeList(popup, position, ID_FONT_SCHEME_PLACEHOLDER, "LARGE");
    EXPECT_EQ(Dump(popup), "恢复缺省#1,Small#29100,Large#29101*");
    ::DestroyMenu(popup);
}

TEST_F(SchemeMenuTest, WithoutTheFileOnlyTheOldItemsGo)
{
    HMENU popup = SchemesPopup();
    UINT position = 1;
    EXPECT_EQ(FillSchemeList(popup, position, ID_COLOR_SCHEME_PLACEHOLDER, ""), 1);
    EXPECT_EQ(Dump(popup), "恢复缺省#1");
    // Only the first entry is left, so the last position steps back from 1 to 0.
    EXPECT_EQ(position, 0u);
    ::DestroyMenu(popup);
}

}  // namespace
