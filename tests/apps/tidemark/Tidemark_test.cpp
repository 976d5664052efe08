// The program as a user runs it: started on a generated data root under a
// virtual X server, its main window found and grabbed, closed as a window
// manager closes it; and the one-copy-per-data-root rule.

#include <gtest/gtest.h>

#include <QColor>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

// The menu bar: a band near the top whose left part holds dark text (the
// menu titles) on a light background.
bool ShowsMenuBar(const QImage& screen, int* bandTop)
{
    for (int top = 0; top < 80; ++top) {
        int dark = 0, light = 0;
        for (int y = top; y < top + 20; ++y)
            for (int x = 0; x < 400; ++x) {
                const int l = Luminance(screen.pixel(x, y));
                dark += l < 90;
                light += l > 200;
            }
        if (dark > 150 && light > 4000) {
            *bandTop = top;
            return true;
        }
    }
    return false;
}

// The start page: the quote board filling the area below the menu bar, its
// stock codes and names in the grids' light grey on black.
bool ShowsStartPage(const QImage& screen, int bandTop)
{
    int text = 0;
    int black = 0;
    for (int y = bandTop + 40; y < bandTop + 300 && y < screen.height(); ++y)
        for (int x = 100; x < 240 && x < screen.width(); ++x) {
            const QRgb c = screen.pixel(x, y);
            text += IsBoardText(c);
            black += Luminance(c) < 20;
        }
    return text > 300 && black > 140 * 260 / 2;
}

// The status bar along the bottom of the main window: a light band across
// nearly the whole width within its last 24 rows, above which the MDI
// area's grey lies.
bool ShowsStatusBar(const QImage& screen, const XSession::Window& w)
{
    const int bottom = std::min(w.y + w.height, screen.height());
    const int left = std::max(w.x, 0);
    const int right = std::min(w.x + w.width, screen.width());
    for (int y = bottom - 24; y < bottom; ++y) {
        int light = 0;
        for (int x = left; x < right; ++x)
            light += Luminance(screen.pixel(x, y)) > 170;
        if (light > (right - left) * 3 / 5)
            return true;
    }
    return false;
}

bool IsTipText(QRgb c) { return Luminance(c) < 90; }

class ProgramTest : public VirtualScreenTest {};

TEST_F(ProgramTest, StartsMaximisedWithItsMenuBarAndQuitsCleanlyKeepingItsSettings)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));

    Process program(ProgramPath(), {"--root", root.str()}, m_xvfb->name());
    ASSERT_TRUE(program.started());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window) << "no maximised main window; exit status " << program.Wait(0ms).value_or(-1);
    EXPECT_EQ(window->title, "星桥财富终端");
    // Out of the box the tip of the day shows at start; Escape closes it.
    std::optional<XSession::Window> tip = m_x->WaitForWindowTitled(program, "每日提示", 30s);
    ASSERT_TRUE(tip) << "no tip of the day";
    // The root's tips file is read: "下一个" shows the next tip (with the
    // file missing the box says "Oops!" and the button is disabled).
    const QRect body(tip->x + tip->width / 4, tip->y + tip->height / 6, tip->width * 2 / 3, tip->height / 2);
    const QImage first = GrabUntil(program, [&](const QImage& s) { return CountIn(s, body, &IsTipText) > 100; }, 30s);
    ASSERT_GT(CountIn(first, body, &IsTipText), 100) << "no tip in " << KeepPicture(first, "daily-tip.png");
    m_x->Click(tip->id, tip->width * 2 / 3, tip->height * 11 / 12);
    const QImage next = GrabUntil(program, [&](const QImage& s) { return Differing(s, first, body) > 100; }, 30s);
    EXPECT_GT(Differing(next, first, body), 100)
        << "下一个 showed no next tip; see " << KeepPicture(first, "daily-tip.png") << " and "
        << KeepPicture(next, "daily-tip-next.png");
    m_x->PressKey(tip->id, XK_Escape);

    // The frame paints after it maps: look until the menu bar shows.
    QImage screen;
    int bandTop = -1;
    const auto deadline = testing_support::DeadlineAfter(30s);
    do {
        screen = m_x->GrabScreen();
    } while (!(ShowsMenuBar(screen, &bandTop) && ShowsStartPage(screen, bandTop)) &&
             std::chrono::steady_clock::now() < deadline && !program.Ended());
    const std::string picture = testing_support::PicturePath("main-frame.png");
    screen.save(QString::fromStdString(picture));
    ASSERT_GE(bandTop, 0) << "no menu bar in " << picture;
    EXPECT_TRUE(ShowsStartPage(screen, bandTop)) << "no start page in " << picture;
    EXPECT_TRUE(ShowsStatusBar(screen, *window)) << "no status bar in " << picture;

    // Closing asks first, as the program is set up out of the box; "Y" answers yes.
    m_x->RequestClose(window->id);
    std::optional<XSession::Window> question = m_x->WaitForWindowTitled(program, "提示", 30s);
    ASSERT_TRUE(question) << "no confirmation";
    m_x->PressKey(question->id, 'y');
    const std::optional<int> status = program.Wait(30s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0);
    const std::string profile = ReadFile(root.str() + "Setting/LumoStar.ini");
    EXPECT_NE(profile.find("除权设置=0"), std::string::npos) << profile;
    EXPECT_FALSE(ReadFile(root.str() + "Setting/Lumo.UIstate").empty());
}

// A chart: rising candles red and falling ones cyan or green, on black.
bool ShowsCandles(const QImage& screen, int bandTop)
{
    int red = 0;
    int other = 0;
    for (int y = bandTop + 40; y < screen.height() * 2 / 3; ++y)
        for (int x = 0; x < screen.width() * 3 / 4; ++x) {
            const QRgb c = screen.pixel(x, y);
            red += qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
            other += qGreen(c) > 150 && qRed(c) < 90;
        }
    return red > 200 && other > 200;
}

// The right chart bar beside the chart, filled: in the right 226 pixels its
// quote table's yellow title line ("600000 浦发银行") and the table's values,
// red and green prices (a table without its answer shows only dashes). The
// quote board that was there before has no yellow in that strip, so a bar
// left unpainted fails.
bool ShowsRightQuoteTable(const QImage& screen, int bandTop)
{
    const int left = screen.width() - 226;
    int yellow = 0;
    int values = 0;
    for (int y = bandTop; y < std::min(bandTop + 450, screen.height()); ++y)
        for (int x = left; x < screen.width(); ++x) {
            const QRgb c = screen.pixel(x, y);
            if (y < bandTop + 150)
                yellow += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100;
            values += (qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90) || (qGreen(c) > 150 && qRed(c) < 90);
        }
    return yellow > 40 && values > 300;
}

// The keyboard wizard's list with a line chosen: the chosen line's navy bar
// inside the wizard's window (its blue title alone is far fewer pixels).
bool ShowsWizardLines(const QImage& screen, const XSession::Window& w)
{
    int navy = 0;
    for (int y = std::max(w.y, 0); y < std::min(w.y + w.height, screen.height()); ++y)
        for (int x = std::max(w.x, 0); x < std::min(w.x + w.width, screen.width()); ++x) {
            const QRgb c = screen.pixel(x, y);
            navy += qBlue(c) > 100 && qBlue(c) < 160 && qRed(c) < 40 && qGreen(c) < 40;
        }
    return navy > 500;
}

TEST_F(ProgramTest, TypingACodeOnTheQuoteBoardShowsItsChart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    QImage screen;
    int bandTop = -1;
    auto deadline = testing_support::DeadlineAfter(30s);
    do {
        screen = m_x->GrabScreen();
    } while (!(ShowsMenuBar(screen, &bandTop) && ShowsStartPage(screen, bandTop)) &&
             std::chrono::steady_clock::now() < deadline && !program.Ended());
    ASSERT_TRUE(ShowsStartPage(screen, bandTop));

    // The first digit typed on the board opens the keyboard wizard below the
    // page; the rest of the code and Enter (its first line) go to the wizard.
    m_x->PressKey(window->id, '6');
    std::optional<XSession::Window> wizard = m_x->WaitForWindowTitled(program, "键盘精灵", 30s);
    ASSERT_TRUE(wizard) << "no keyboard wizard after a typed digit";
    for (const char key : std::string("00000"))
        m_x->PressKey(wizard->id, static_cast<unsigned long>(key));
    deadline = testing_support::DeadlineAfter(30s);
    do {
        wizard = m_x->WaitForWindowTitled(program, "键盘精灵", 30s);
        screen = m_x->GrabScreen();
    } while (wizard && !ShowsWizardLines(screen, *wizard) && std::chrono::steady_clock::now() < deadline);
    const std::string wizardPicture = testing_support::PicturePath("typed-code-wizard.png");
    screen.save(QString::fromStdString(wizardPicture));
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(ShowsWizardLines(screen, *wizard)) << "the wizard shows no chosen line in " << wizardPicture;
    EXPECT_GT(wizard->y + wizard->height, bandTop + 300) << "the wizard shows below the page's top";
    m_x->PressKey(wizard->id, XK_Return);
    deadline = testing_support::DeadlineAfter(30s);
    do {
        screen = m_x->GrabScreen();
    } while (!ShowsCandles(screen, bandTop) && std::chrono::steady_clock::now() < deadline && !program.Ended());
    // The page's right chart bar paints its quote table of the stock.
    while (!ShowsRightQuoteTable(screen, bandTop) && std::chrono::steady_clock::now() < deadline && !program.Ended())
        screen = m_x->GrabScreen();
    const std::string picture = testing_support::PicturePath("typed-code-chart.png");
    screen.save(QString::fromStdString(picture));
    EXPECT_TRUE(ShowsCandles(screen, bandTop)) << "no chart in " << picture;
    EXPECT_TRUE(ShowsRightQuoteTable(screen, bandTop)) << "no right quote table in " << picture;

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

TEST_F(ProgramTest, RequestToEndClosesInOrderWithTheSettingsKept)
{
    testing_support::TempDir root;
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    ASSERT_TRUE(m_x->WaitForMainWindow(program, 60s, &IsMaximised));
    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(30s).value_or(-1), 0);
    EXPECT_NE(ReadFile(root.str() + "Setting/LumoStar.ini").find("除权设置=0"), std::string::npos);
}

// A request to end that comes while a message box of the start-up is up
// (no pictures to load, under the first page's creation) ends the box, lets
// the start finish and ends the program cleanly.
TEST_F(ProgramTest, ARequestToEndUnderAMessageBoxOfTheStartEndsTheProgramCleanly)
{
    testing_support::TempDir root;
    testing_support::TempDir resources;  // nothing to load
    const char* given = std::getenv("TIDEMARK_RESOURCES");
    const std::optional<std::string> kept = given ? std::optional<std::string>(given) : std::nullopt;
    ::setenv("TIDEMARK_RESOURCES", resources.str().c_str(), 1);
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    kept ? ::setenv("TIDEMARK_RESOURCES", kept->c_str(), 1) : ::unsetenv("TIDEMARK_RESOURCES");
    // The box, with no caption of its own, bears the program's name.
    const auto box = m_x->WaitForWindow(
        program, [](const XSession::Window& w) { return w.title == "tidemark" && w.width > 100 && w.height > 50; },
        60s);
    ASSERT_TRUE(box) << "no message box at the start; see " << KeepPicture(m_x->GrabScreen(), "start-box.png");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0) << "the program did not end cleanly";
}

TEST_F(ProgramTest, DamagedProfileIsKeptAsideAndTheProgramStartsWithDefaults)
{
    testing_support::TempDir root;
    const std::string garbage("[system]\r\n\x01\x02\0\x03\xFF\xFE", 16);
    root.write("Setting/LumoStar.ini", garbage);

    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    ASSERT_TRUE(m_x->WaitForMainWindow(program, 60s, &IsMaximised));
    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(30s).value_or(-1), 0);
    EXPECT_EQ(ReadFile(root.str() + "Setting/LumoStar.ini.damaged"), garbage);
    EXPECT_NE(ReadFile(root.str() + "Setting/LumoStar.ini").find("除权设置=0"), std::string::npos);
    // The run log names the file set aside as the file system writes it.
    const std::string log = ReadFile(root.str() + "Setting/runlog.dat");
    EXPECT_NE(log.find(root.str() + "Setting/LumoStar.ini.damaged"), std::string::npos) << log;
}

TEST_F(ProgramTest, TheStartSweepsTheTemporariesOfKilledSavesOnceItsWindowIsUp)
{
    testing_support::TempDir root;
    // A writer that ran and has ended, and one that runs (this test).
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string dead = root.write("Setting/.LumoStar.ini." + std::to_string(ended) + ".3.tmp", "half");
    const std::string live = root.write("Setting/.自选股.blk." + std::to_string(::getpid()) + ".1.tmp", "writing");

    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    ASSERT_TRUE(m_x->WaitForMainWindow(program, 60s, &IsMaximised));
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::filesystem::exists(dead) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(std::filesystem::exists(dead)) << "the temporary of an ended writer stayed";
    EXPECT_TRUE(std::filesystem::exists(live)) << "a running writer's temporary went";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

TEST_F(ProgramTest, SecondStartOnTheSameRootEndsTheFirstAndAnotherRootLeavesBothRunning)
{
    testing_support::TempDir rootA;
    testing_support::TempDir rootB;

    Process first(ProgramPath(), {"--root", rootA.str(), "-nologo"}, m_xvfb->name());
    ASSERT_TRUE(m_x->WaitForMainWindow(first, 60s, &IsMaximised));

    Process second(ProgramPath(), {"--root", rootA.str(), "-nologo"}, m_xvfb->name());
    EXPECT_TRUE(first.Wait(30s).has_value()) << "the first copy was not ended";
    std::optional<XSession::Window> secondWindow = m_x->WaitForMainWindow(second, 60s, &IsMaximised);
    ASSERT_TRUE(secondWindow);
    EXPECT_NE(ReadFile(rootA.str() + "Setting/runlog.dat").find("成功关闭 nProcess:" + std::to_string(first.pid())),
              std::string::npos);

    Process other(ProgramPath(), {"--root", rootB.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> otherWindow = m_x->WaitForMainWindow(other, 60s, &IsMaximised);
    ASSERT_TRUE(otherWindow);
    EXPECT_FALSE(second.Ended()) << "a copy on another data root ended the first";

    second.Signal(SIGTERM);
    other.Signal(SIGTERM);
    EXPECT_EQ(second.Wait(30s).value_or(-1), 0);
    EXPECT_EQ(other.Wait(30s).value_or(-1), 0);
}

}  // namespace
