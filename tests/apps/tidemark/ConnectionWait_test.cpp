// The program's first connection in its please-wait window: while the
// server holds back its login answer the window "请等待..." says the site is
// being tried, and it goes once the connection has brought its first data;
// a server that is not there is told in a box asking for a new login, and
// the login that follows connects once the server is back.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

constexpr const char* kWaitTitle = "请等待...";
constexpr const char* kSite = "行情本机";

bool IsDialogText(QRgb c) { return Luminance(c) < 90; }

// The lines of the window as the dialogs' face (宋体 9 points) draws them,
// read row by row; the first row holding the text, empty when none does.
std::string FindLine(const QImage& s, const XSession::Window& w, const std::string& text)
{
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("AR PL UMing CN", 12),
               {"行", "情", "本", "机", ":", "正", "在", "尝", "试", "连", "接", ".", "登", "陆", "失", "败", "服",
                "务", "器", ","});
    return FindLineWith(s, QRect(w.x, w.y, w.width, w.height), text, &IsDialogText, glyphs);
}

bool ShowsWindowTitled(XSession& x, Process& program, const std::string& title)
{
    for (const XSession::Window& w : x.WindowsOf(program.pid()))
        if (w.title == title)
            return true;
    return false;
}

class ConnectionWaitTest : public VirtualScreenTest {
protected:
    void SetUp() override
    {
        VirtualScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetGlyphDisplay(m_xvfb->name());
        // The held-back login must outlast the test's look at the window.
        ::setenv("RELAYWIRE_LOGIN_TIMEOUT_MS", "300000", 1);
    }
    void TearDown() override { ::unsetenv("RELAYWIRE_LOGIN_TIMEOUT_MS"); }

    // Waits (bounded) until the program no longer shows a window of the title.
    bool WaitGone(Process& program, const std::string& title, std::chrono::milliseconds limit)
    {
        const auto deadline = testing_support::DeadlineAfter(limit);
        while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
            if (!ShowsWindowTitled(*m_x, program, title))
                return true;
            m_x->GrabScreen();  // a round trip to the X server between looks
        }
        return false;
    }
};

TEST_F(ConnectionWaitTest, ThePleaseWaitWindowShowsTheAttemptUntilTheConnectionBringsItsData)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    QuoteServerProcess server(root.str(), {"--speed", "0"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(server.Command("stall"));
    ASSERT_TRUE(server.WaitLine("OK stall", 10s));
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> wait = m_x->WaitForWindowTitled(program, kWaitTitle, 60s);
    ASSERT_TRUE(wait) << "no please-wait window; see " << KeepPicture(m_x->GrabScreen(), "connection-wait-none.png");
    const std::string attempt = std::string(kSite) + ":正在尝试连接...";
    std::string line;
    const QImage shown = GrabUntil(
        program, [&](const QImage& s) { return !(line = FindLine(s, *wait, attempt)).empty(); }, 30s);
    const std::string picture = KeepPicture(shown, "connection-wait-attempt.png");
    EXPECT_EQ(line, attempt) << "see " << picture;

    // The server answers: the login, the transfer, and the window goes.
    ASSERT_TRUE(server.Command("resume"));
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 30s)) << "the held-back login did not come through";
    EXPECT_TRUE(WaitGone(program, kWaitTitle, 30s))
        << "the please-wait window stays; see " << KeepPicture(m_x->GrabScreen(), "connection-wait-stays.png");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

TEST_F(ConnectionWaitTest, AnAbsentServerIsToldAndTheNewLoginConnectsOnceItIsBack)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::optional<QuoteServerProcess> server;
    server.emplace(root.str(), std::vector<std::string>{"--speed", "0"});
    const int port = server->port();
    ASSERT_GT(port, 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), port));
    server.reset();  // nothing listens on the port now

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> box = m_x->WaitForWindowTitled(program, "请重新登录", 60s);
    ASSERT_TRUE(box) << "no refusal box; see " << KeepPicture(m_x->GrabScreen(), "connection-refused-none.png");
    const std::string refusal = std::string("登陆失败,服务器") + kSite + ":";
    std::string line;
    const QImage told = GrabUntil(
        program, [&](const QImage& s) { return !(line = FindLine(s, *box, refusal)).empty(); }, 30s);
    EXPECT_EQ(line.rfind(refusal, 0), 0u) << "see " << KeepPicture(told, "connection-refused-box.png");
    EXPECT_FALSE(ShowsWindowTitled(*m_x, program, kWaitTitle)) << "the please-wait window was not hidden";

    // Back on its port; the box's OK starts the new login.
    server.emplace(root.str(), std::vector<std::string>{"--speed", "0", "--port", std::to_string(port)});
    ASSERT_EQ(server->port(), port) << "the server did not come back on its port";
    m_x->PressKey(box->id, XK_Return);
    EXPECT_TRUE(WaitGone(program, "请重新登录", 30s)) << "the box stays";
    ASSERT_TRUE(server->WaitLine("LOGIN 258", 30s)) << "no login once the server was back";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
