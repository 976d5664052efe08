// The colour- and font-scheme lists: at most ten, in file order, the
// current one checked.

#include <gtest/gtest.h>

#include <string>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/CmdTarget.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "settings/ColorScheme.h"
#include "tests/shell/MenuDump.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/SchemeMenu.h"

namespace {

// "text#id" per entry (with "*" when checked), "-" per separator.
std::string Dump(HMENU menu) { return shell_test::DumpMenu(menu, {.checks = true}); }

std::string SettingPath(const char* name) { return (GetFolderPath(FOLDER_SETTING) + name).GetString(); }

// Choosing a scheme changes windowstyle.ini, the loaded colours and fonts, and the zoom, and these
// outlive a test. SetUp therefore keeps the ini file's text, and TearDown removes the template
// files and puts the rest back.
class SchemeMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        m_style = shell_test::ReadFile(SettingPath("windowstyle.ini"));
    }
    void TearDown() override
    {
        ::DeleteFileA(SettingPath("ColorTempl.cfg").c_str());
        ::DeleteFileA(SettingPath("FontTempl.cfg").c_str());
        // ReadFile gives an empty text for a missing file, so if there was no windowstyle.ini at
        // the start an empty one is left here.
        shell_test::WriteFile(SettingPath("windowstyle.ini"), m_style);
        GetPublicData()->RestoreDefaults();
        GetPublicData()->StepFontZoom(0);
    }

    std::string m_style;
};

// Reads back which template the ini file names. A missing key gives an empty string, the same as a
// key with no value.
std::string StyleTemplate(const char* key)
{
    char value[256] = {};
    ::GetPrivateProfileStringA("页面风格", key, "", value, sizeof value, SettingPath("windowstyle.ini").c_str());
    return value;
}

// One fixed item at position 0, then the placeholder and a stale item from an earlier fill, so a
// list filled from position 1 has two old entries to clear. The caller destroys the popup unless
// it hands it to a parent menu.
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
    // The position goes in as the place where the list starts and comes out as that of the last
    // item: 0 is the fixed item, 1 the separator and 2 to 11 the ten schemes.
    UINT position = 1;
    const int count = FillSchemeList(popup, position, ID_COLOR_SCHEME_PLACEHOLDER, "方案3");
    // The ids run from 29090 to 29099. An eleventh colour scheme would get 29100, which is the id
    // of the first font scheme.
    EXPECT_EQ(Dump(popup), "恢复缺省#1,-,方案1#29090,方案2#29091,方案3#29092*,方案4#29093,方案5#29094,"
                           "方案6#29095,方案7#29096,方案8#29097,方案9#29098,方案10#29099");
    // This 12 matches the popup's items (one fixed, one separator, ten schemes), not just the
    // file's twelve sections. The test without a file gets 1 for a popup left with one item.
    EXPECT_EQ(count, 12);
    EXPECT_EQ(position, 11u);
    ::DestroyMenu(popup);
}

TEST_F(SchemeMenuTest, FontSchemesHaveNoSeparatorAndMatchTheCurrentCaselessly)
{
    shell_test::WriteFile(SettingPath("FontTempl.cfg"), "[Small]\r\nk=1\r\n[Large]\r\nk=1\r\n");
    HMENU popup = SchemesPopup();
    UINT position = 1;
    // The popup holds the colour placeholder, not the font one, and is still cleared: the old
    // entries go by position, not by id. The current name "LARGE" checks "Large", and the menu
    // keeps the file's spelling.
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
    // With nothing added, the position steps back from 1 to 0, the fixed item that is now the last
    // one.
    EXPECT_EQ(position, 0u);
    ::DestroyMenu(popup);
}

// Opening a menu that holds the list's popup updates that popup's item with
// the placeholder's id: the parent's items stay, the popup keeps its
// placeholder until it opens itself.
TEST_F(SchemeMenuTest, TheUpdateOfTheListsPopupItemLeavesTheParentMenuAlone)
{
    shell_test::WriteFile(SettingPath("ColorTempl.cfg"), "[A]\r\nk=1\r\n");
    CMenu tools;
    tools.CreatePopupMenu();
    tools.AppendMenu(MF_STRING, 9999, "委托下单");
    HMENU list = SchemesPopup();
    // The tools menu owns the popup from here on and destroys it with itself, so this test has no
    // DestroyMenu call for the list.
    tools.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(list), "色彩方案");
    tools.AppendMenu(MF_STRING, 30235, "数据下载");
    CCmdUI update;
    update.m_pMenu = &tools;
    // A set m_pSubMenu marks an update of the item that holds the popup, seen from the parent
    // menu. Filling the list now would clear the parent from index 1 on and lose the download
    // item.
    update.m_pSubMenu = CMenu::FromHandle(list);
    update.m_nIndex = 1;
    update.m_nIndexMax = 3;
    update.m_nID = ID_COLOR_SCHEME_PLACEHOLDER;
    BuildSchemeMenu(&update, ID_COLOR_SCHEME_PLACEHOLDER);
    EXPECT_EQ(::GetMenuItemCount(tools.GetSafeHmenu()), 3);
    EXPECT_EQ(Dump(list), "恢复缺省#1,已设定的色彩#29089,旧条目#2");

    // The same id with m_pSubMenu left null is the update from the popup's own opening. Now the
    // placeholder and the stale item give way to the separator and the file's one scheme.
    CCmdUI own;
    own.m_pMenu = CMenu::FromHandle(list);
    own.m_nIndex = 1;
    own.m_nIndexMax = 3;
    own.m_nID = ID_COLOR_SCHEME_PLACEHOLDER;
    BuildSchemeMenu(&own, ID_COLOR_SCHEME_PLACEHOLDER);
    EXPECT_EQ(Dump(list), "恢复缺省#1,-,A#29090");
}

TEST_F(SchemeMenuTest, ChoosingAColourSchemeMakesItTheTemplateAndLoadsItOnce)
{
    shell_test::WriteFile(SettingPath("ColorTempl.cfg"),
                          "[黑底]\r\n上涨-9=1;9;-1;0;255\r\n[白底]\r\n上涨-9=1;9;-1;0;65280\r\n");
    // The command's distance from the first id is the scheme's index in the file, counted from 0.
    // Index 2 is past the two sections, so nothing is chosen.
    EXPECT_FALSE(ChooseMenuScheme(ID_COLOR_SCHEME_FIRST + 2)) << "the file has no third scheme";

    EXPECT_TRUE(ChooseMenuScheme(ID_COLOR_SCHEME_FIRST + 1));
    EXPECT_EQ(StyleTemplate("配色模板"), "白底");
    EXPECT_STREQ(CurrentSchemeOf(SCHEME_KIND_COLORS).GetString(), "白底");
    // 65280 is the last field of the 白底 line for item 9, which shows that the second section was
    // loaded and not the first, whose last field is 255.
    EXPECT_EQ(GetPublicData()->ColorOf(9), 65280u);

    // The loaded colour is overwritten with 1 as a marker. A second load would bring 65280 back,
    // so a colour still at 1 proves that choosing the current scheme did not read the file again.
    GetPublicData()->GetColorItem(9)->m_crColor = 1;
    EXPECT_FALSE(ChooseMenuScheme(ID_COLOR_SCHEME_FIRST + 1)) << "the current scheme is not loaded again";
    EXPECT_EQ(GetPublicData()->ColorOf(9), 1u);
}

TEST_F(SchemeMenuTest, ChoosingAFontSchemeResetsTheZoomAndLoadsItsFonts)
{
    shell_test::WriteFile(SettingPath("FontTempl.cfg"),
                          "[小]\r\n固定文本-2003=2;2003;-12;0;0;0;400;0;0;0;0;0;0;0;0;宋体\r\n"
                          "[大]\r\n固定文本-2003=2;2003;-24;0;0;0;400;0;0;0;0;0;0;0;0;宋体\r\n");
    // The zoom is moved away from its default first, so that the factor of 1.0 below can only come
    // from choosing the scheme.
    GetPublicData()->StepFontZoom(2);
    EXPECT_TRUE(ChooseMenuScheme(ID_FONT_SCHEME_FIRST + 1));
    EXPECT_FLOAT_EQ(GetPublicData()->GetFontZoom(), 1.0f);
    EXPECT_EQ(StyleTemplate("字体模板"), "大");
    LOGFONT font{};
    GetPublicData()->GetFontItem(2003)->GetFont()->GetLogFont(&font);
    // The third field of the chosen line is the font height. It arrives as -24, unscaled, because
    // the zoom was reset.
    EXPECT_EQ(font.lfHeight, -24);
}

}  // namespace
