// The day chart opened from the board, used with the keys and the tab strip
// below it: Esc first takes the cursor away and then brings the board back;
// a click on the strip's KDJ tab puts KDJ where the volume figure was; the
// minute chart's menu item 星空图 turns the page into the star field.

#include <gtest/gtest.h>

#include <QColor>

#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }
bool IsCyan(QRgb c) { return qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200; }

// The cross cursor's vertical line: a white column through the price and
// the lower figures (no candle or average line stands that tall).
bool ShowsCursorLine(const QImage& s)
{
    for (int x = 70; x < 1040; ++x)
        if (CountIn(s, QRect(x, 110, 1, 800), IsWhite) > 600)
            return true;
    return false;
}

// The volume figure under the price chart draws filled cyan bars; KDJ
// draws lines only.
int VolumeBarInk(const QImage& s) { return CountIn(s, QRect(70, 620, 930, 110), IsCyan); }

class ChartPageKeysAndTabsTest : public VirtualScreenTest {
protected:
    // The program on a fresh root with the day chart of the board's first row.
    void OpenChart()
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window);
        ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 30s))) << "no board";
        OpenFirstRowChart(*m_program, *m_window, "keys-tabs-no-chart.png");
    }

    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
        }
        VirtualScreenTest::TearDown();
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(ChartPageKeysAndTabsTest, EscTakesTheCursorAwayThenBringsTheBoardBack)
{
    OpenChart();
    m_x->PressKey(m_window->id, XK_Left);
    QImage screen = GrabUntil(*m_program, &ShowsCursorLine, 30s);
    ASSERT_TRUE(ShowsCursorLine(screen)) << "no cursor after Left; see " << KeepPicture(screen, "esc-cursor.png");

    m_x->PressKey(m_window->id, XK_Escape);
    auto cursorGone = [](const QImage& s) { return ShowsDayChart(s) && !ShowsCursorLine(s); };
    screen = GrabUntil(*m_program, cursorGone, 30s);
    ASSERT_TRUE(cursorGone(screen)) << "the first Esc leaves the chart as it was; see "
                                    << KeepPicture(screen, "esc-first.png");

    m_x->PressKey(m_window->id, XK_Escape);
    screen = GrabUntil(*m_program, &ShowsBoard, 30s);
    EXPECT_TRUE(ShowsBoard(screen)) << "the second Esc does not bring the board back; see "
                                    << KeepPicture(screen, "esc-second.png");
}

TEST_F(ChartPageKeysAndTabsTest, TheKdjTabReplacesTheVolumeFigureWithKdj)
{
    OpenChart();
    QImage screen = GrabUntil(*m_program, [](const QImage& s) { return VolumeBarInk(s) > 1500; }, 30s);
    ASSERT_GT(VolumeBarInk(screen), 1500) << "no volume bars under the price chart; see "
                                          << KeepPicture(screen, "kdj-tab-before.png");
    // The strip: 指标, 模板, then the tabs MACD, KDJ, ...
    m_x->Click(m_window->id, 141 - m_window->x, 963 - m_window->y);
    auto showsKdj = [](const QImage& s) { return ShowsDayChart(s) && VolumeBarInk(s) < 100; };
    screen = GrabUntil(*m_program, showsKdj, 30s);
    EXPECT_TRUE(showsKdj(screen)) << "the KDJ tab leaves the volume figure; see "
                                  << KeepPicture(screen, "kdj-tab-after.png");
    // KDJ's lines stand where the bars were.
    EXPECT_GT(CountIn(screen, QRect(70, 625, 930, 100), [](QRgb c) { return Luminance(c) > 100; }), 500)
        << "nothing drawn in the figure; see " << KeepPicture(screen, "kdj-tab-after.png");
}

TEST_F(ChartPageKeysAndTabsTest, StarFieldFromTheMinuteChartsMenu)
{
    OpenChart();
    // F5 turns the day chart into the minute chart (no candles any more).
    m_x->PressKey(m_window->id, XK_F5);
    auto minute = [](const QImage& s) { return !ShowsDayChart(s) && CountIn(s, QRect(60, 110, 960, 540), IsWhite) > 300; };
    QImage screen = GrabUntil(*m_program, minute, 30s);
    ASSERT_TRUE(minute(screen)) << "no minute chart after F5; see " << KeepPicture(screen, "star-minute.png");

    // The chart's menu: 返回, 技术分析, 个股资料, then TICK图 and 星空图.
    m_x->RightClick(m_window->id, 500 - m_window->x, 400 - m_window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    auto popups = [&] {
        int n = 0;
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            n += w.id != m_window->id && w.width < 400 && w.height > 40;
        return n;
    };
    while (popups() == 0 && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        m_x->GrabScreen();
    ASSERT_GT(popups(), 0) << "no menu on the minute chart";
    for (unsigned long key : {XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Return})
        m_x->PressKey(m_window->id, key);
    // The star field's title "星空图" in yellow at the chart's top left, its
    // red grid, and no minute line.
    auto starField = [](const QImage& s) {
        return CountIn(s, QRect(60, 112, 50, 16), [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }) > 20 &&
               CountIn(s, QRect(60, 110, 960, 540), IsWhite) < 100;
    };
    screen = GrabUntil(*m_program, starField, 30s);
    EXPECT_TRUE(starField(screen)) << "no star field after 星空图; see " << KeepPicture(screen, "star-field.png");
}

}  // namespace
