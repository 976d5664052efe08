// The program logged in on the loopback quote server, as scripts/run starts
// it: it ends in order on a request from outside, its transfer prompt goes
// when the transfer ends and names the site readably, and a chart page asks
// the server for its right quote table's data at once.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

std::string ReadText(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

bool IsUpOrDown(QRgb c) { return (qRed(c) > 180 && qGreen(c) < 90) || (qGreen(c) > 150 && qRed(c) < 90); }

// Red and green prices in the quote board's first rows.
int BoardInk(const QImage& screen)
{
    int ink = 0;
    for (int y = 128; y < 400 && y < screen.height(); ++y)
        for (int x = 260; x < 900 && x < screen.width(); ++x)
            ink += IsUpOrDown(screen.pixel(x, y));
    return ink;
}

// The right chart bar's quote table, and its yellow title line
// ("600000 浦发银行").
constexpr int kRightLeft = 1280 - 226;
constexpr int kRightTop = 60;
constexpr int kRightBottom = 520;

bool ShowsRightTitle(const QImage& screen)
{
    int yellow = 0;
    for (int y = kRightTop; y < kRightTop + 120; ++y)
        for (int x = kRightLeft; x < screen.width(); ++x) {
            const QRgb c = screen.pixel(x, y);
            yellow += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100;
        }
    return yellow > 40;
}

// Red and green values in the right quote table (without its answer it
// shows only dashes).
int RightTableInk(const QImage& screen)
{
    int ink = 0;
    for (int y = kRightTop; y < kRightBottom && y < screen.height(); ++y)
        for (int x = kRightLeft; x < screen.width(); ++x)
            ink += IsUpOrDown(screen.pixel(x, y));
    return ink;
}

// The keyboard wizard's chosen line: its navy bar inside the wizard's window.
bool ShowsChosenLine(const QImage& screen, const XSession::Window& w)
{
    int navy = 0;
    for (int y = std::max(w.y, 0); y < std::min(w.y + w.height, screen.height()); ++y)
        for (int x = std::max(w.x, 0); x < std::min(w.x + w.width, screen.width()); ++x) {
            const QRgb c = screen.pixel(x, y);
            navy += qBlue(c) > 100 && qBlue(c) < 160 && qRed(c) < 40 && qGreen(c) < 40;
        }
    return navy > 500;
}

class ConnectedProgramTest : public VirtualScreenTest {
protected:
    // A data root shared by the program and a server standing at the
    // opening (no pushes until a test asks), the program started on it and
    // logged in.
    void StartConnected(const std::vector<std::string>& serverArgs = {"--speed", "0"})
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
        m_server.emplace(m_root.str(), serverArgs);
        ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
        Process site(ExecutableFolder() + "tidemark_datagen",
                     {"--root", m_root.str(), "--quote-port", std::to_string(m_server->port()), "--site-only"}, ":0");
        ASSERT_EQ(site.Wait(60s).value_or(-1), 0);
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window) << "no maximised main window";
        ASSERT_TRUE(m_server->WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";
    }

    // The chart page of the stock, typed on the quote board and chosen in
    // the keyboard wizard, until its right bar's title shows.
    void OpenChart(const std::string& code)
    {
        // A key typed while the transfer's prompt is up is lost: typed
        // again until the wizard comes.
        std::optional<XSession::Window> wizard;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!wizard && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            m_x->PressKey(m_window->id, static_cast<unsigned long>(code[0]));
            wizard = m_x->WaitForWindowTitled(*m_program, "键盘精灵", 3s);
        }
        ASSERT_TRUE(wizard) << "no keyboard wizard; see " << Save(m_x->GrabScreen(), "connected-no-wizard.png");
        for (const char key : code.substr(1))
            m_x->PressKey(wizard->id, static_cast<unsigned long>(key));
        const QImage listed = GrabUntil([&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
        ASSERT_TRUE(ShowsChosenLine(listed, *wizard)) << "no line chosen in " << Save(listed, "connected-wizard.png");
        m_x->PressKey(wizard->id, XK_Return);
        const QImage chart = GrabUntil([](const QImage& s) { return ShowsRightTitle(s); }, 30s);
        ASSERT_TRUE(ShowsRightTitle(chart)) << "no right quote table in " << Save(chart, "connected-chart.png");
    }

    template <class Accept>
    QImage GrabUntil(Accept accept, std::chrono::milliseconds limit)
    {
        QImage screen;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            screen = m_x->GrabScreen();
        } while (!accept(screen) && std::chrono::steady_clock::now() < deadline && !m_program->Ended());
        return screen;
    }

    static std::string Save(const QImage& screen, const std::string& name)
    {
        const std::string path = testing_support::PicturePath(name);
        screen.save(QString::fromStdString(path));
        return path;
    }

    testing_support::TempDir m_root;
    std::optional<QuoteServerProcess> m_server;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(ConnectedProgramTest, RequestToEndClosesInOrderWithAServerConnected)
{
    // The server replays the day as scripts/run starts it: pushes arrive.
    StartConnected({"--speed", "60"});
    if (HasFatalFailure())
        return;
    const QImage board = GrabUntil([](const QImage& s) { return BoardInk(s) > 400; }, 30s);
    Save(board, "connected-before-end.png");
    m_program->Signal(SIGTERM);
    const std::optional<int> status = m_program->Wait(30s);
    if (!status) {
        const std::string picture = Save(m_x->GrabScreen(), "connected-end-request.png");
        FAIL() << "the program did not end; see " << picture;
    }
    EXPECT_EQ(*status, 0);
    EXPECT_NE(ReadText(m_root.str() + "Setting/LumoStar.ini").find("除权设置=0"), std::string::npos);
}

// The transfer's please-wait prompt (a window of its own, titled with its
// text) names the site readably and goes when the transfer ends.
TEST_F(ConnectedProgramTest, TheTransferPromptNamesTheSiteAndGoesWhenTheTransferEnds)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    const std::string transferText = "正在传输初始化数据...";
    std::vector<std::string> seen;
    const auto promptShown = [&] {
        bool shown = false;
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.title.find(transferText) != std::string::npos) {
                shown = true;
                if (std::find(seen.begin(), seen.end(), w.title) == seen.end())
                    seen.push_back(w.title);
            }
        return shown;
    };
    // The market tables are asked for in the transfer's batch, with its end.
    ASSERT_TRUE(m_server->WaitLine("MARKET-INIT ", 30s)) << "no initial transfer";
    // The prompt shows a second after the transfer starts unless the
    // transfer has ended by then: gone for good means absent for longer.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    auto absentSince = std::chrono::steady_clock::now();
    QImage screen;
    bool shown = false;
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        screen = m_x->GrabScreen();
        shown = promptShown();
        if (shown)
            absentSince = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - absentSince > 2500ms)
            break;
    }
    const std::string picture = Save(screen, "connected-transfer-done.png");
    EXPECT_FALSE(shown) << "the transfer prompt stays; see " << picture;
    for (const std::string& title : seen)
        EXPECT_EQ(title, "行情本机:" + transferText);
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The server pushes nothing here (its replay stands still): the right
// quote table's values come from the answer to a request. The right bar asks
// on its own first, under a serial the chart's request then outruns; its
// answers from a server arrive late and are dropped as stale, so the table
// fills only because its request goes again with the chart's, under the
// chart's serial (the local data server answers within the send, so there
// the bar's own request already sufficed).
TEST_F(ConnectedProgramTest, AChartPageAsksTheServerForItsRightQuoteTable)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    OpenChart("600000");
    if (HasFatalFailure())
        return;
    const QImage chart = GrabUntil([](const QImage& s) { return RightTableInk(s) > 300; }, 30s);
    const std::string picture = Save(chart, "connected-chart-right-table.png");
    EXPECT_GT(RightTableInk(chart), 300) << "no values in the right quote table in " << picture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0) << "the program did not end with a chart page open";
}

}  // namespace
