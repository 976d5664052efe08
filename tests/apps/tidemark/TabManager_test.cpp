// The board's tab strip in the running program: 设置 of its class menu opens
// the tab-page manager on the board's market category, listing its tabs.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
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

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
};

TEST_F(TabManagerTest, TheStripsSettingsItemOpensTheTabManagerOnTheBoardsTabs)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    // The delivered tab sets: the Shanghai and Shenzhen class's tabs.
    std::filesystem::create_directories(m_root.path() / "Setting");
    std::ofstream(m_root.path() / "Setting" / "ReportTab.ini")
        << "[1000]\r\n上证A股=82;8100;1101;上证A股\r\n自选股=82;300;;40\r\n";
    std::optional<XSession::Window> window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "the program did not show its board";
    std::optional<XSession::Window> manager;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!manager && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
        Click(*window, kStripButtonX - window->x, kStripButtonY - window->y);
        const std::optional<XSession::Window> menu = WaitForPopup(*m_program, before, 10s);
        if (!menu)
            continue;
        Save(m_x->GrabScreen(), "tab-class-menu.png");
        // 设置 closes the menu.
        m_x->PressKey(menu->id, XK_Up);
        m_x->PressKey(menu->id, XK_Return);
        manager = m_x->WaitForWindowTitled(*m_program, "定义常用TAB页", 10s);
    }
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

}  // namespace
