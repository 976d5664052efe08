// The day chart's interval in the running program: the right button
// dragged over the bars brings the interval menu, whose 阶段统计 opens the
// statistics of the dragged bars; a right click without a drag still
// brings the page's own menu.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

class IntervalMenuTest : public ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "the program did not show its board";
        const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
        ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 600000";
    }
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(30s);
        }
        ProgramScreenTest::TearDown();
    }
    // The popup that stands after the gesture; nullopt when none came.
    std::optional<XSession::Window> WaitForMenu()
    {
        const auto deadline = std::chrono::steady_clock::now() + testing_support::WaitBound(30s);
        while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline &&
               !m_program->Ended())
            m_x->GrabScreen();
        const std::vector<XSession::Window> popups = Popups(*m_program, m_window->id);
        if (popups.empty())
            return std::nullopt;
        return popups.front();
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(IntervalMenuTest, ARightDragOverTheBarsOffersTheIntervalStatistics)
{
    m_x->Drag(m_window->id, 300 - m_window->x, 350 - m_window->y, 700 - m_window->x, 350 - m_window->y, 3);
    const std::optional<XSession::Window> menu = WaitForMenu();
    ASSERT_TRUE(menu) << "no menu after the right drag; see " << KeepPicture(m_x->GrabScreen(), "interval-none.png");
    Save(m_x->GrabScreen(), "interval-menu.png");
    // 放大, 阶段统计, 区间数据复制: three rows, where the page's menu has many.
    EXPECT_LT(menu->height, 100) << "the page's menu came instead of the interval menu";
    for (unsigned long key : {XK_Down, XK_Down, XK_Return})
        m_x->PressKey(m_window->id, key);
    // The dialog names the stock in its caption.
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "浦发银行 区间统计", 30s);
    ASSERT_TRUE(dialog) << "阶段统计 opened no statistics; see "
                        << KeepPicture(m_x->GrabScreen(), "interval-no-statistics.png");
    // The values stand right of their labels, 起始价 down to 换手率.
    const QRect values(dialog->x + dialog->width * 40 / 100, dialog->y + dialog->height * 30 / 100,
                       dialog->width * 55 / 100, dialog->height * 50 / 100);
    // The light face first: the black chart behind the dialog has dark pixels too.
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    const auto filled = [&](const QImage& s) {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2 &&
               CountIn(s, values, [](QRgb c) { return Luminance(c) < 100; }) > 100;
    };
    const QImage screen = Save(GrabUntil(*m_program, filled, 30s), "interval-statistics.png");
    EXPECT_TRUE(filled(screen)) << "the statistics show no values";
    m_x->PressKey(dialog->id, XK_Escape);
}

TEST_F(IntervalMenuTest, ARightClickWithoutADragStillBringsThePagesMenu)
{
    m_x->RightClick(m_window->id, 500 - m_window->x, 420 - m_window->y);
    const std::optional<XSession::Window> menu = WaitForMenu();
    ASSERT_TRUE(menu) << "no menu on the day chart; see " << KeepPicture(m_x->GrabScreen(), "interval-click-none.png");
    Save(m_x->GrabScreen(), "interval-click-menu.png");
    EXPECT_GT(menu->height, 200) << "a plain right click did not bring the page's menu";
    m_x->PressKey(m_window->id, XK_Escape);
}

}  // namespace
