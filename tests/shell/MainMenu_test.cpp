// The main menu trimmed by text and by the filter file.

#include <gtest/gtest.h>

#include <string>

#include "platform/base/FileSystem.h"
#include "platform/controls/WinMenu.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/MainMenu.h"

namespace {

// Every item ends with "|", the last one too, so a popup without items gives an empty string.
// Blanks around a text are kept, which lets a test see that an item was left as it was.
std::string ItemTexts(HMENU popup)
{
    std::string texts;
    for (int i = 0, n = ::GetMenuItemCount(popup); i < n; ++i) {
        char text[128] = {};
        ::GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        texts += std::string(text) + "|";
    }
    return texts;
}

// Position 0 holds a popup with a repeated text and one with blanks around it; position 1 is a
// plain item without a popup. The caller destroys the bar, and the popup goes with it.
HMENU MakeBar()
{
    HMENU bar = ::CreateMenu();
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 1, "沪深排名");
    ::AppendMenuA(popup, MF_STRING, 2, "  Hong Kong  ");
    ::AppendMenuA(popup, MF_STRING, 3, "沪深排名");
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "报价");
    ::AppendMenuA(bar, MF_STRING, 9, "单项");
    return bar;
}

struct RemoveCase {
    const char* name;
    const char* text;
    // Index of the popup within the bar, not of the item within the popup.
    int position;
    bool removed;
    const char* left;
};

class RemoveMenuItemTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveMenuItemTest, FirstTrimmedCaseInsensitiveMatchOfThePopupGoes)
{
    const RemoveCase& c = GetParam();
    HMENU bar = MakeBar();
    EXPECT_EQ(RemoveMenuItemByText(c.text, c.position, bar), c.removed ? TRUE : FALSE);
    // The popup at 0 is read whatever position the case asked for, so a refused call must also
    // have left that popup unchanged.
    EXPECT_EQ(ItemTexts(::GetSubMenu(bar, 0)), c.left);
    ::DestroyMenu(bar);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveMenuItemTest,
    ::testing::Values(
        RemoveCase{"FirstOfTwo", "沪深排名", 0, true, "  Hong Kong  |沪深排名|"},
        RemoveCase{"TrimmedAndCaseless", "hong kong", 0, true, "沪深排名|沪深排名|"},
        RemoveCase{"NoMatch", "外汇市场", 0, false, "沪深排名|  Hong Kong  |沪深排名|"},
        RemoveCase{"PositionWithoutPopup", "单项", 1, false, "沪深排名|  Hong Kong  |沪深排名|"},
        RemoveCase{"PositionOutside", "沪深排名", 5, false, "沪深排名|  Hong Kong  |沪深排名|"}),
    [](const ::testing::TestParamInfo<RemoveCase>& info) { return std::string(info.param.name); });

TEST(MainMenu, FilterFileRemovesItsEntriesFromTheFramesMenu)
{
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    // The number after "=" makes no difference: the entries with 0 and with 1 both go, each from a
    // different popup. The third name matches no entry and must do no harm.
    shell_test::WriteFile(FilterMenuPath().GetString(), "[主菜单]\r\n沪深排名=0\r\n两股对比=1\r\n不存在=0\r\n");
    ApplyMenuFilter(frame);
    ::DeleteFileA(FilterMenuPath().GetString());
    HMENU menu = ::GetMenu(frame->m_hWnd);
    // The texts are copied out while the frame lives, since its menu is destroyed with it.
    const std::string quotes = ItemTexts(::GetSubMenu(menu, 0));
    const std::string analysis = ItemTexts(::GetSubMenu(menu, 1));
    shell_test::DestroyMainFrame(frame);
    EXPECT_EQ(quotes.find("沪深排名"), std::string::npos) << quotes;
    EXPECT_NE(quotes.find("香港股市"), std::string::npos) << quotes;
    EXPECT_EQ(analysis.find("两股对比"), std::string::npos) << analysis;
    EXPECT_NE(analysis.find("多图组合"), std::string::npos) << analysis;
}

TEST(MainMenu, ServiceNoticeEntryReturnsToTheTopOnce)
{
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 1, "服务");
    ::AppendMenuA(popup, MF_STRING, ID_SERVICE_NOTICE, "公告 (3)");
    // The first call replaces the entry with the notice count by the login text at the top; the
    // second finds that entry and must not add another.
    ResetServiceNoticeEntry(popup);
    ResetServiceNoticeEntry(popup);
    EXPECT_EQ(ItemTexts(popup), "请登陆!用户功能限制|服务|");
    EXPECT_EQ(::GetMenuItemID(popup, 0), ID_SERVICE_NOTICE);
    ::DestroyMenu(popup);
}

}  // namespace
