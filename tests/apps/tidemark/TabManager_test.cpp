// The board's tab strip in the running program: 设置 of its class menu opens
// the tab-page manager on the board's market category, listing its tabs;
// TAB属性 there edits a tab's definition and 新建 starts a new category,
// both kept in the user's tab file.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The strip's 设置 button, at the right end of the strip under the board.
constexpr int kStripButtonX = 1118;
constexpr int kStripButtonY = 961;

class TabManagerTest : public ProgramScreenTest {
protected:
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(30s);
        }
        ProgramScreenTest::TearDown();
    }

    std::optional<XSession::Window> OpenManager(const XSession::Window& window);
    static QPoint ManagerPoint(const XSession::Window& manager, int unitsX, int unitsFromBottom);
    bool WaitForFileWith(const std::filesystem::path& file, const std::string& text);
    bool WaitGone(unsigned long id);

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
};

// 设置 of the strip's class menu; the manager's window, or none.
std::optional<XSession::Window> TabManagerTest::OpenManager(const XSession::Window& window)
{
    std::optional<XSession::Window> manager;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!manager && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
        Click(window, kStripButtonX - window.x, kStripButtonY - window.y);
        const std::optional<XSession::Window> menu = WaitForPopup(*m_program, before, 10s);
        if (!menu)
            continue;
        Save(m_x->GrabScreen(), "tab-class-menu.png");
        // 设置 closes the menu.
        m_x->PressKey(menu->id, XK_Up);
        m_x->PressKey(menu->id, XK_Return);
        manager = m_x->WaitForWindowTitled(*m_program, "定义常用TAB页", 10s);
    }
    return manager;
}

// The manager's template is 330 x 220 units of 1.5 pixels; its controls are
// found from the window's bottom-left corner, below a caption of any height.
QPoint TabManagerTest::ManagerPoint(const XSession::Window& manager, int unitsX, int unitsFromBottom)
{
    return {static_cast<int>(unitsX * 1.5), manager.height - static_cast<int>(unitsFromBottom * 1.5)};
}

bool TabManagerTest::WaitForFileWith(const std::filesystem::path& file, const std::string& text)
{
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.find(text) != std::string::npos)
            return true;
        m_x->GrabScreen();
    }
    return false;
}

bool TabManagerTest::WaitGone(unsigned long id)
{
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        const std::vector<XSession::Window> windows = m_x->WindowsOf(m_program->pid());
        if (std::none_of(windows.begin(), windows.end(), [id](const XSession::Window& w) { return w.id == id; }))
            return true;
        m_x->GrabScreen();
    }
    return false;
}

TEST_F(TabManagerTest, TheStripsSettingsItemOpensTheTabManagerOnTheBoardsTabs)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    // The delivered tab sets: the Shanghai and Shenzhen class's tabs.
    std::filesystem::create_directories(m_root.path() / "Setting");
    std::ofstream(m_root.path() / "Setting" / "ReportTab.ini")
        << "[1000]\r\n上证A股=82;8100;1101;上证A股\r\n自选股=82;300;;40\r\n";
    std::optional<XSession::Window> window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "the program did not show its board";
    std::optional<XSession::Window> manager = OpenManager(*window);
    ASSERT_TRUE(manager) << "设置 opened no tab manager; see "
                         << KeepPicture(m_x->GrabScreen(), "tab-manager-none.png");
    // The chosen tabs' list, right of the tree: the category's tabs.
    const QRect list(manager->x + manager->width * 62 / 100, manager->y + 40, manager->width * 30 / 100, 60);
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    const auto light = [](QRgb c) { return Luminance(c) > 200; };
    const auto listed = [&](const QImage& s) {
        return CountIn(s, list, light) > list.width() * list.height() / 2 && CountIn(s, list, dark) > 40;
    };
    const QImage shown = GrabUntil(*m_program, listed, 30s);
    Save(shown, "tab-manager.png");
    EXPECT_TRUE(listed(shown)) << "the tab manager lists none of the board's tabs";
    m_x->PressKey(manager->id, XK_Escape);
}

// TAB属性 opens 设置Tab属性 on the chosen line's definition, and its OK
// composes the definition the manager's OK keeps; 新建 asks for a category
// name and the manager's OK keeps that category, empty, in the user's file.
TEST_F(TabManagerTest, TabPropertiesAndANewCategoryAreKeptInTheUsersTabFile)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    const std::filesystem::path setting = m_root.path() / "Setting";
    std::filesystem::create_directories(setting);
    std::ofstream(setting / "ReportTab.ini") << "[1000]\r\n上证A股=82;8100;1101;上证A股;80\r\n";
    std::optional<XSession::Window> window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "the program did not show its board";
    std::optional<XSession::Window> manager = OpenManager(*window);
    ASSERT_TRUE(manager) << "设置 opened no tab manager; see " << KeepPicture(m_x->GrabScreen(), "tab-manager-none.png");

    // The list's first line (template 201..323 across, from 7 down), then TAB属性.
    const QPoint firstLine(static_cast<int>(240 * 1.5), manager->height - static_cast<int>((220 - 12) * 1.5));
    Click(*manager, firstLine.x(), firstLine.y());
    const QPoint properties = ManagerPoint(*manager, 304, 220 - 188);
    Click(*manager, properties.x(), properties.y());
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "上证A股属性设置", 30s);
    ASSERT_TRUE(dialog) << "TAB属性 opened no property dialog; see "
                        << KeepPicture(m_x->GrabScreen(), "tab-properties-none.png");
    // Page tag 分类股, market 上证A股 and menu 排名 as the definition gives them.
    const QImage shown = GrabUntil(*m_program, [&](const QImage& s) {
        return CountIn(s, QRect(dialog->x + 80, dialog->y + 25, dialog->width - 100, dialog->height - 60),
                       [](QRgb c) { return Luminance(c) < 100; }) > 150;
    }, 30s);
    Save(shown, "tab-properties.png");
    m_x->PressKey(dialog->id, XK_Return);
    ASSERT_TRUE(WaitGone(dialog->id)) << "确认 did not close the property dialog";
    m_x->PressKey(manager->id, XK_Return);
    const std::filesystem::path user = setting / "ReportTabUsr.ini";
    EXPECT_TRUE(WaitForFileWith(user, "上证A股=82;8100;1101;上证A股;80;"))
        << "the composed definition was not kept: " << ReadFile(user);

    manager = OpenManager(*window);
    ASSERT_TRUE(manager) << "设置 opened no tab manager again";
    const QPoint newCategory = ManagerPoint(*manager, 164, 220 - 155);
    Click(*manager, newCategory.x(), newCategory.y());
    const std::optional<XSession::Window> name = m_x->WaitForWindowTitled(*m_program, "输入", 30s);
    ASSERT_TRUE(name) << "新建 asked for no name; see " << KeepPicture(m_x->GrabScreen(), "tab-new-none.png");
    Type(name->id, "mine");
    m_x->PressKey(name->id, XK_Return);
    ASSERT_TRUE(WaitGone(name->id)) << "确认 did not close the name dialog";
    Save(m_x->GrabScreen(), "tab-new-category.png");
    m_x->PressKey(manager->id, XK_Return);
    EXPECT_TRUE(WaitForFileWith(user, "[mine]")) << "the new category was not kept: " << ReadFile(user);
    EXPECT_TRUE(WaitForFileWith(user, "上证A股=82;8100;1101;上证A股;80;")) << "the other category changed";
}

}  // namespace
