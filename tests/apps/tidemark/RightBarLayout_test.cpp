// The chart page's right bar keeps its layout while quotes are pushed and
// after a restart: the quote table shows its last row (外盘/内盘) whole and
// the minute chart starts right under it, with nothing in between.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

// The right bar, 226 pixels at the screen's right edge.
constexpr int kBarLeft = 1280 - 226;

// The dark red of the table's and the chart's frame lines.
bool IsFrameRed(QRgb c) { return qRed(c) > 100 && qRed(c) < 200 && qGreen(c) < 40 && qBlue(c) < 40; }

// Where the bar's parts stand on the screen. The minute chart's price box
// begins with a red line that spans the chart but not its axis labels on
// the right (the table's lines span the whole bar); the table's last row
// (外盘/内盘) is the lowest red or green value right of its names between
// the last line of the table and that box.
struct BarLayout {
    int tableLine = -1;  // the table's last line above its last row
    int lastValueRowBottom = -1;
    int chartTop = -1;
};

constexpr int kAxisRight = kBarLeft + 56;  // the table's names end here
constexpr int kLabelsLeft = 1280 - 40;    // the chart's axis labels stand right of here

BarLayout MeasureBar(const QImage& screen)
{
    BarLayout layout;
    const auto redSpan = [&](int y, int from, int to) {
        int red = 0;
        for (int x = from; x < to; ++x)
            red += IsFrameRed(screen.pixel(x, y));
        return red > (to - from) * 3 / 4;
    };
    for (int y = 60; y < screen.height() - 60; ++y) {
        if (!redSpan(y, kBarLeft + 8, kLabelsLeft - 4))
            continue;
        if (IsFrameRed(screen.pixel(screen.width() - 6, y))) {
            layout.tableLine = y;
        } else {
            layout.chartTop = y;
            break;
        }
    }
    if (layout.chartTop < 0 || layout.tableLine < 0)
        return layout;
    // The chart's first value label stands on its top line and reaches
    // half its height above it.
    for (int y = layout.tableLine + 1; y < layout.chartTop - 8; ++y)
        for (int x = kAxisRight; x < screen.width(); ++x)
            if (IsUpOrDown(screen.pixel(x, y)))
                layout.lastValueRowBottom = y;
    return layout;
}

// The bar laid out: the table filled, its last row right over the chart.
// While the page is still being laid out the table may already have ink
// with the chart far below it.
bool Settled(const QImage& screen)
{
    if (RightTableInk(screen) <= 300)
        return false;
    const BarLayout bar = MeasureBar(screen);
    return bar.chartTop > 0 && bar.lastValueRowBottom > 0 && bar.chartTop - bar.lastValueRowBottom < 30 &&
           bar.lastValueRowBottom - bar.tableLine < 24;
}

class RightBarLayoutTest : public VirtualScreenTest {
protected:
    void StartProgram()
    {
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window) << "no maximised main window";
    }

    // The table's last row whole, the chart right under it (its title row
    // between them) and nothing else drawn in between.
    static void ExpectTight(const QImage& screen, const std::string& picture)
    {
        const BarLayout bar = MeasureBar(screen);
        ASSERT_GT(bar.chartTop, 0) << "no minute chart under the table in " << picture;
        ASSERT_GT(bar.lastValueRowBottom, 0) << "no last row over the minute chart in " << picture;
        EXPECT_LT(bar.chartTop - bar.lastValueRowBottom, 30) << "a gap over the minute chart in " << picture;
        EXPECT_LT(bar.lastValueRowBottom - bar.tableLine, 24) << "a row under the last row in " << picture;
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(RightBarLayoutTest, TheQuoteTableAndTheMinuteChartKeepTheirPlacesAsQuotesArriveAndAfterARestart)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    QuoteServerProcess server(m_root.str(), {"--speed", "0"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(server.Command("replay 119"));
    ASSERT_TRUE(server.WaitLine("REPLAY 119 ", 30s));
    ASSERT_TRUE(WriteSite(m_root.str(), server.port()));
    StartProgram();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";
    OpenChart(*m_program, *m_window, "600000", "bar-");
    if (HasFatalFailure())
        return;
    const QImage opened = GrabUntil(*m_program, &Settled, 30s);
    const std::string openedPicture = KeepPicture(opened, "bar-opened.png");
    ExpectTight(opened, openedPicture);
    const BarLayout before = MeasureBar(opened);

    // Pushed quotes change the table's cells; the chart stays where it was.
    ASSERT_TRUE(server.Command("replay 159"));
    ASSERT_TRUE(server.WaitLine("REPLAY 159 ", 30s));
    const QImage pushed = GrabUntil(*m_program, [&](const QImage& s) { return MeasureBar(s).chartTop != before.chartTop; }, 5s);
    const std::string pushedPicture = KeepPicture(pushed, "bar-pushed.png");
    ExpectTight(pushed, pushedPicture);
    EXPECT_EQ(MeasureBar(pushed).chartTop, before.chartTop) << "the chart moved in " << pushedPicture;
    EXPECT_EQ(MeasureBar(pushed).lastValueRowBottom, before.lastValueRowBottom) << pushedPicture;

    // A restart shows the chart page again with the same layout.
    m_program->Signal(SIGTERM);
    ASSERT_EQ(m_program->Wait(30s).value_or(-1), 0);
    StartProgram();
    if (HasFatalFailure())
        return;
    // The chart page kept, or the board to open it from.
    QImage restarted = GrabUntil(
        *m_program, [](const QImage& s) { return (ShowsRightTitle(s) && Settled(s)) || ShowsBoard(s); }, 30s);
    if (!ShowsRightTitle(restarted) || !Settled(restarted)) {
        OpenChart(*m_program, *m_window, "600000", "bar-");
        if (HasFatalFailure())
            return;
        restarted = GrabUntil(*m_program, &Settled, 30s);
    }
    const std::string restartedPicture = KeepPicture(restarted, "bar-restarted.png");
    ExpectTight(restarted, restartedPicture);
    EXPECT_EQ(MeasureBar(restarted).chartTop, before.chartTop) << restartedPicture;
    EXPECT_EQ(MeasureBar(restarted).lastValueRowBottom, before.lastValueRowBottom) << restartedPicture;
}

}  // namespace
