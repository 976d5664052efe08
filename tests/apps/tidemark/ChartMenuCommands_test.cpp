// The day chart's right-click menu in the running program: 分时走势 offers
// to keep the page as the stock's minute page; a program closed while the
// offer stands ends cleanly (the page went under the offer, which then went
// on with it).

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

class ChartMenuCommandsTest : public VirtualScreenTest {
protected:
    void SetUp() override
    {
        VirtualScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 30));
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window) << "no main window";
        ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 30s))) << "no board at the start";
        const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
        ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 600000";
        Save(*chart, "chart-menu-chart.png");
    }
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
        }
        VirtualScreenTest::TearDown();
    }

    // The popup menu windows the program shows.
    std::vector<XSession::Window> Popups() { return PopupsOf(*m_x, *m_program, m_window->id, 20); }
    // The first popup to stand, waited for (bounded).
    std::optional<XSession::Window> WaitForMenu()
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const QImage s = m_x->GrabScreen();
            for (const XSession::Window& w : Popups())
                if (CountIn(s, QRect(w.x, w.y, w.width, w.height), [](QRgb c) { return Luminance(c) > 180; }) >
                    w.width * w.height / 2)
                    return w;
        }
        return std::nullopt;
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(ChartMenuCommandsTest, TheProgramClosesWhileTheOfferToKeepTheMinutePageStands)
{
    // 返回, then 分时走势.
    m_x->RightClick(m_window->id, 600 - m_window->x, 300 - m_window->y);
    const std::optional<XSession::Window> menu = WaitForMenu();
    ASSERT_TRUE(menu) << "no menu on the chart; see " << KeepPicture(m_x->GrabScreen(), "chart-menu-none.png");
    m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Return);
    // No user page of the stock's minute trend: the program offers to keep
    // the page under that name.
    const std::optional<XSession::Window> offer = m_x->WaitForWindowTitled(*m_program, "新建页面", 30s);
    ASSERT_TRUE(offer) << "no offer of a new page; see " << KeepPicture(m_x->GrabScreen(), "chart-menu-no-offer.png");
    KeepPicture(m_x->GrabScreen(), "chart-menu-offer.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0) << "the program did not end cleanly";
}

}  // namespace
