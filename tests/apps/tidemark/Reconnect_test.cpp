// The quote server lost and back on the same port while the program shows
// the board: the status bar's connection icon shows the loss meanwhile, and
// once the server is back the program logs in again by itself and the
// board's prices move with the pushed quotes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

// Where the status bar's connection icon stands: left of the clock at the
// bar's right end. Its light is green while connected, red while not.
constexpr QRect kStatusBarEnd{1280 - 200, 1024 - 90, 200, 90};
constexpr QRect kBoardPrices{260, 128, 640, 272};

enum class Light { Green, Red, None };

Light ConnectionLight(const QImage& s)
{
    int green = 0, red = 0;
    for (int y = kStatusBarEnd.top(); y <= kStatusBarEnd.bottom() && y < s.height(); ++y) {
        for (int x = kStatusBarEnd.left(); x <= kStatusBarEnd.right() && x < s.width(); ++x) {
            const QRgb c = s.pixel(x, y);
            green += qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100;
            red += qRed(c) > 150 && qGreen(c) < 60 && qBlue(c) < 60;
        }
    }
    if (green > 30 && red == 0)
        return Light::Green;
    if (red > 30 && green == 0)
        return Light::Red;
    return Light::None;
}

int Ink(const QImage& screen, const QRect& a)
{
    int ink = 0;
    for (int y = a.top(); y <= a.bottom() && y < screen.height(); ++y)
        for (int x = a.left(); x <= a.right() && x < screen.width(); ++x)
            ink += IsUpOrDown(screen.pixel(x, y));
    return ink;
}

class ReconnectTest : public VirtualScreenTest {
protected:
    std::string Keep(const QImage& screen, const std::string& name) { return KeepPicture(screen, name); }
};

TEST_F(ReconnectTest, TheProgramComesBackWithItsServerAndShowsTheLossMeanwhile)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<QuoteServerProcess> server;
    server.emplace(root.str(), std::vector<std::string>{"--speed", "0"});
    const int port = server->port();
    ASSERT_GT(port, 0) << "the loopback server did not start";
    ASSERT_TRUE(server->Command("replay 0"));
    ASSERT_TRUE(server->WaitLine("REPLAY 0 ", 30s));
    ASSERT_TRUE(WriteSite(root.str(), port));

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(server->WaitLine("LOGIN 258", 60s)) << "the program logged in on the quote channel";
    const QImage opening = GrabUntil(program, [](const QImage& s) { return Ink(s, kBoardPrices) > 300; }, 30s);
    ASSERT_GT(Ink(opening, kBoardPrices), 300) << "no prices in " << Keep(opening, "reconnect-opening.png");
    const QImage connected = GrabUntil(program, [](const QImage& s) { return ConnectionLight(s) == Light::Green; }, 30s);
    ASSERT_EQ(ConnectionLight(connected), Light::Green)
        << "no connection shown in " << Keep(connected, "reconnect-connected.png");

    // The server goes away: the icon shows it.
    server.reset();
    const QImage lost = GrabUntil(program, [](const QImage& s) { return ConnectionLight(s) == Light::Red; }, 30s);
    ASSERT_EQ(ConnectionLight(lost), Light::Red) << "the loss is not shown in " << Keep(lost, "reconnect-lost.png");

    // Back on the same port, with the market at noon.
    server.emplace(root.str(), std::vector<std::string>{"--speed", "0", "--port", std::to_string(port)});
    ASSERT_EQ(server->port(), port) << "the server did not come back on its port";
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(server->Command("replay 119"));
    // A lost channel is tried every few seconds: back within 11 s of its server.
    ASSERT_TRUE(server->WaitLine("LOGIN 258", 11s)) << "the program did not log in again within 11 s";
    const auto loggedIn = std::chrono::steady_clock::now();
    const QImage noon =
        GrabUntil(program, [&](const QImage& s) { return Differing(opening, s, kBoardPrices) > 1500; }, 30s);
    const auto moved = std::chrono::steady_clock::now();
    EXPECT_GT(Differing(opening, noon, kBoardPrices), 1500)
        << "the board did not move in " << Keep(noon, "reconnect-noon.png");
    const QImage shown = GrabUntil(program, [](const QImage& s) { return ConnectionLight(s) == Light::Green; }, 30s);
    EXPECT_EQ(ConnectionLight(shown), Light::Green)
        << "the connection is not shown again in " << Keep(shown, "reconnect-back.png");
    using std::chrono::duration_cast, std::chrono::milliseconds;
    std::printf("server back -> login %lld ms, -> board moving %lld ms\n",
                static_cast<long long>(duration_cast<milliseconds>(loggedIn - back).count()),
                static_cast<long long>(duration_cast<milliseconds>(moved - back).count()));
}

}  // namespace
