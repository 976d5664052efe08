// The page frame's menus in the running program: 报价 → 系统板块 lists the
// block catalogue's categories, each a popup of its blocks; the 页面 button's
// menu lists the user's pages shown in the menus; an outside program of
// 工具 → 外部程序 runs the profile's entry of its own key.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsDark(QRgb c) { return Luminance(c) < 60; }

class QuickMenusTest : public PageStripTest {
protected:
    QuickMenusTest() : PageStripTest("quick-menus-menu-") {}

    // Waits until `count` new windows stand; the newest (rightmost) of them.
    std::optional<XSession::Window> WaitForPopups(Process& program, const std::vector<XSession::Window>& before,
                                                  size_t count)
    {
        const auto deadline = testing_support::DeadlineAfter(10s);
        while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
            std::vector<XSession::Window> added = NewWindows(program, before);
            if (added.size() >= count)
                return *std::max_element(added.begin(), added.end(),
                                         [](const auto& a, const auto& b) { return a.x < b.x; });
            m_x->GrabScreen();
        }
        return std::nullopt;
    }

    // The 页面 button's menu; true once it stands.
    bool OpenPageMenu(Process& program, const XSession::Window& window, int row)
    {
        const std::optional<int> button = PageButtonCentre(m_x->GrabScreen(), row);
        if (!button)
            return false;
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        ClickAt(m_display, window, *button - window.x, row - window.y);
        return WaitForPopups(program, before, 1).has_value();
    }

};

TEST_F(QuickMenusTest, TheSystemBlockPopupsShowTheCataloguesCategoriesAndBlocks)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    // Three blocks in 行业板块, two in 概念板块; the user's own category takes no place.
    root.write("Block/block.def",
               "[自定义板块]\r\n我的板块=1\r\n[行业板块]\r\n银行=1\r\n钢铁=1\r\n煤炭=1\r\n[概念板块]\r\n新能源=1\r\n芯片=1\r\n");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";

    const std::optional<QPoint> title = MenuTitleCentre(m_x->GrabScreen(), 0);
    ASSERT_TRUE(title) << "no menu bar";
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    std::optional<XSession::Window> quotes;
    for (int attempt = 0; attempt < 3 && !quotes; ++attempt) {
        ClickAt(m_display, *window, title->x() - window->x, title->y() - window->y);
        quotes = WaitForPopups(*program, before, 1);
    }
    ASSERT_TRUE(quotes) << "报价 did not open";
    // 动态显示牌, 明细表, then 系统板块.
    for (int i = 0; i < 3; ++i)
        m_x->PressKey(quotes->id, XK_Down);
    m_x->PressKey(quotes->id, XK_Right);
    const std::optional<XSession::Window> categories = WaitForPopups(*program, before, 2);
    ASSERT_TRUE(categories) << "系统板块 did not open";
    // Its first category opens by the keyboard.
    m_x->PressKey(categories->id, XK_Right);
    const std::optional<XSession::Window> blocks = WaitForPopups(*program, before, 3);
    const QImage screen = Save(m_x->GrabScreen(), "quick-menus-system-blocks.png");
    ASSERT_TRUE(blocks) << "the category's popup did not open";
    EXPECT_GT(blocks->x, categories->x) << "the blocks stand right of their category";
    // Two categories after a separator, three blocks: the blocks' popup is
    // the taller, by about one row.
    EXPECT_GT(blocks->height, categories->height) << categories->height << " " << blocks->height;
    // Text stands in the popup: dark ink on the light menu.
    const QRect inside(blocks->x + 4, blocks->y + 4, blocks->width - 8, blocks->height - 8);
    EXPECT_GT(CountIn(screen, inside, &IsDark), 40) << "the blocks' popup shows no text";

    for (int i = 0; i < 3; ++i)
        m_x->PressKey(blocks->id, XK_Escape);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(QuickMenusTest, TheUsersPagesStandInThePageMenu)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::filesystem::create_directories(root.path() / "Setting");
    std::ofstream(root.path() / "Setting" / "AdvanceFile.cfg") << "[Tab设置]\n页面管理是否显示=1\n";
    // Two pages of the user's own, the second kept out of the menus.
    root.write("SelfDir/页面设置.cfg",
               "[我的分析]\r\n页面ID=-1\r\n[我的隐藏]\r\n页面ID=-1\r\n在主菜单里显示=0\r\n");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";
    const std::optional<int> row = StripRow(m_x->GrabScreen());
    ASSERT_TRUE(row) << "no page strip";
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    ASSERT_TRUE(OpenPageMenu(*program, *window, *row));
    const std::optional<XSession::Window> menu = WaitForPopups(*program, before, 1);
    ASSERT_TRUE(menu);
    // 新建, 保存, 另存为, 打开/删除, the one page shown, and the list's end:
    // six rows of text, each row apart from the next by bare menu face.
    const auto textRows = [&](const QImage& screen) {
        int rows = 0;
        bool inRow = false;
        for (int y = menu->y + 2; y < menu->y + menu->height - 2; ++y) {
            const bool ink = CountIn(screen, QRect(menu->x + 4, y, menu->width - 8, 1), &IsDark) > 0;
            rows += ink && !inRow;
            inRow = ink;
        }
        return rows;
    };
    // The popup's window stands before its rows are painted.
    const QImage screen = Save(GrabUntil(*program, [&](const QImage& s) { return textRows(s) == 6; }, 10s),
                               "quick-menus-page-list.png");
    EXPECT_EQ(textRows(screen), 6) << "the page menu does not list the one page shown in the menus";
    m_x->PressKey(window->id, XK_Escape);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(QuickMenusTest, AnOutsideProgramOfTheToolsMenuRuns)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    const std::filesystem::path marker = root.path() / "outside-started";
    root.write("Setting/LumoStar.ini", "[外部程序]\r\n29112=记事;/usr/bin/touch;" + marker.string() + ";;;\r\n");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";

    const std::optional<QPoint> title = MenuTitleCentre(m_x->GrabScreen(), 3);
    ASSERT_TRUE(title) << "no menu bar";
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    std::optional<XSession::Window> tools;
    for (int attempt = 0; attempt < 3 && !tools; ++attempt) {
        ClickAt(m_display, *window, title->x() - window->x, title->y() - window->y);
        tools = WaitForPopups(*program, before, 1);
    }
    ASSERT_TRUE(tools) << "工具 did not open";
    // From the bottom: 字体风格, 色彩方案, then 外部程序.
    for (int i = 0; i < 3; ++i)
        m_x->PressKey(tools->id, XK_Up);
    m_x->PressKey(tools->id, XK_Right);
    const std::optional<XSession::Window> programs = WaitForPopups(*program, before, 2);
    ASSERT_TRUE(programs) << "外部程序 did not open";
    Save(m_x->GrabScreen(), "quick-menus-outside-programs.png");
    // Past 外部程序设置 and the separator under it: the entry.
    m_x->PressKey(programs->id, XK_Down);
    m_x->PressKey(programs->id, XK_Return);
    const auto deadline = testing_support::DeadlineAfter(20s);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the entry of key 29112 did not run";

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
