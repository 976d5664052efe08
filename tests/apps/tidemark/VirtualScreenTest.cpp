// The screen fixtures' own steps: grabbing until a screen is accepted,
// keeping pictures, driving the keyboard wizard and starting a connected
// program. Kept apart from the program-under-test support, which the start-up
// benchmark also builds without the test framework.

#include "tests/apps/tidemark/ProgramUnderTest.h"
// Before Xlib, whose macros the Qt headers it brings cannot stand.
#include "tests/apps/tidemark/ScreenText.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/WaitBound.h"

namespace e2e {

VirtualScreenTest::~VirtualScreenTest() { EndGlyphDisplay(); }

QImage VirtualScreenTest::GrabUntil(Process& program, const std::function<bool(const QImage&)>& accept,
                                    std::chrono::milliseconds limit)
{
    QImage screen;
    const auto deadline = testing_support::DeadlineAfter(limit);
    do {
        screen = m_x->GrabScreen();
    } while (!accept(screen) && std::chrono::steady_clock::now() < deadline && !program.Ended());
    return screen;
}

bool VirtualScreenTest::WaitForProfile(Process& program, const std::filesystem::path& root, const std::string& text)
{
    const std::filesystem::path profile = root / "Setting" / "LumoStar.ini";
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (ReadFile(profile).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           !program.Ended())
        m_x->GrabScreen();
    return ReadFile(profile).find(text) != std::string::npos;
}

QImage VirtualScreenTest::Save(const QImage& screen, const std::string& name)
{
    screen.save(QString::fromStdString(testing_support::PicturePath(name)));
    return screen;
}

std::string VirtualScreenTest::KeepPicture(const QImage& screen, const std::string& name)
{
    const std::string path = testing_support::PicturePath(name);
    screen.save(QString::fromStdString(path));
    return path;
}

std::optional<XSession::Window> VirtualScreenTest::TypeIntoWizard(Process& program, const XSession::Window& window,
                                                                  const std::string& code)
{
    std::optional<XSession::Window> wizard;
    const auto deadline = testing_support::DeadlineAfter(90s);
    while (!wizard && std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        m_x->PressKey(window.id, static_cast<unsigned long>(code[0]));
        // Under the sanitizers on a loaded machine the wizard takes well
        // over ten seconds; a key pressed again before it comes spoils its text.
        wizard = m_x->WaitForWindowTitled(program, "键盘精灵", 30s);
    }
    if (wizard)
        for (const char key : code.substr(1))
            m_x->PressKey(wizard->id, static_cast<unsigned long>(key));
    return wizard;
}

void VirtualScreenTest::TypeCode(Process& program, const XSession::Window& window, const std::string& code,
                                 const std::string& picture)
{
    // The first key again while no wizard comes: one typed while a prompt
    // of the start (the transfer's) still stands is lost.
    std::optional<XSession::Window> wizard = TypeIntoWizard(program, window, code);
    ASSERT_TRUE(wizard) << "no keyboard wizard after a typed digit";
    const QImage listed = GrabUntil(program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    if (!picture.empty())
        Save(listed, picture);
    m_x->PressKey(wizard->id, XK_Return);
}

std::optional<XSession::Window> VirtualScreenTest::WizardWithChosenLine(Process& program,
                                                                        const XSession::Window& window,
                                                                        const std::string& code)
{
    // A first key pressed again while a slow wizard was still coming lands
    // in it as well, and no line matches that text: the wizard goes and the
    // code is typed anew.
    const auto deadline = testing_support::DeadlineAfter(240s);
    while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        const std::optional<XSession::Window> wizard = TypeIntoWizard(program, window, code);
        if (!wizard)
            return std::nullopt;
        if (ShowsChosenLine(GrabUntil(program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 45s),
                            *wizard))
            return wizard;
        m_x->PressKey(wizard->id, XK_Escape);
        while (std::chrono::steady_clock::now() < deadline && !program.Ended() &&
               m_x->WaitForWindowTitled(program, "键盘精灵", 100ms))
            m_x->GrabScreen();  // a round trip to the X server between looks
    }
    // The last wizard was sent away: keys for it would reach the page under it.
    return std::nullopt;
}

bool VirtualScreenTest::ChooseInWizard(Process& program, const XSession::Window& window, const std::string& code)
{
    const std::optional<XSession::Window> wizard = WizardWithChosenLine(program, window, code);
    if (!wizard)
        return false;
    m_x->PressKey(wizard->id, XK_Return);
    return true;
}

std::optional<QImage> VirtualScreenTest::OpenDayChart(Process& program, const XSession::Window& window,
                                                      const std::string& code)
{
    if (!ChooseInWizard(program, window, code))
        return std::nullopt;
    // F5 only once the minute chart stands: on a slow program an F5 before
    // the page shows is lost, and one on a day chart still painting turns
    // it to the minutes.
    QImage chart = GrabUntil(program, [](const QImage& s) { return ShowsDayChart(s) || ShowsMinuteChart(s); }, 60s);
    if (!ShowsDayChart(chart) && ShowsMinuteChart(chart)) {
        m_x->PressKey(window.id, XK_F5);
        chart = GrabUntil(program, &ShowsDayChart, 60s);
    }
    return chart;
}

void VirtualScreenTest::OpenChart(Process& program, const XSession::Window& window, const std::string& code,
                                  const std::string& picturePrefix)
{
    const std::optional<XSession::Window> wizard = WizardWithChosenLine(program, window, code);
    ASSERT_TRUE(wizard) << "no keyboard wizard; see " << KeepPicture(m_x->GrabScreen(), picturePrefix + "no-wizard.png");
    const QImage listed = m_x->GrabScreen();
    ASSERT_TRUE(ShowsChosenLine(listed, *wizard)) << "no line chosen in " << KeepPicture(listed, picturePrefix + "wizard.png");
    m_x->PressKey(wizard->id, XK_Return);
    // The page opens on a slow program (the sanitizers, a loaded machine)
    // well after the wizard goes.
    const QImage chart = GrabUntil(program, &ShowsRightTitle, 90s);
    ASSERT_TRUE(ShowsRightTitle(chart)) << "no right bar title in " << KeepPicture(chart, picturePrefix + "chart.png");
}

void VirtualScreenTest::OpenFirstRowChart(Process& program, const XSession::Window& window,
                                          const std::string& picture)
{
    m_x->Click(window.id, 200 - window.x, 137 - window.y);
    QImage chart;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        m_x->PressKey(window.id, XK_Return);
        chart = GrabUntil(program, &ShowsDayChart, 5s);
        if (ShowsDayChart(chart))
            break;
    }
    ASSERT_TRUE(ShowsDayChart(chart)) << "no day chart; see " << KeepPicture(chart, picture);
}

bool WriteSite(const std::string& root, int quotePort)
{
    Process site(ExecutableFolder() + "tidemark_datagen",
                 {"--root", root, "--quote-port", std::to_string(quotePort), "--site-only"}, ":0");
    return site.Wait(60s).value_or(-1) == 0;
}

void ConnectedScreenTest::StartConnected(const std::vector<std::string>& serverArgs,
                                         const std::vector<std::string>& rootArgs,
                                         const std::function<void(const std::string& root)>& prepare)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60, rootArgs));
    if (prepare)
        prepare(m_root.str());
    m_server.emplace(m_root.str(), serverArgs);
    ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(m_root.str(), m_server->port()));
    m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                      m_xvfb->name());
    m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
    ASSERT_TRUE(m_window) << "no maximised main window";
    ASSERT_TRUE(m_server->WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";
}

std::string VirtualScreenTest::CopyBoardRow(Process& program, const XSession::Window& window, int x, int y)
{
    // Clicks far apart in time, so a repeated one is never a double click
    // (which would open the row's chart).
    Display* clicks = XOpenDisplay(m_xvfb->name().c_str());
    if (!clicks)
        return {};
    std::string text;
    const auto deadline = testing_support::DeadlineAfter(30s);
    // The click reaches the board before the key only once the board has
    // the focus, and a busy board may still be refilling its rows under the
    // click: row and key are given again until the clipboard holds a row.
    while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        ClickAt(clicks, window, x - window.x, y - window.y);
        // Ctrl stays down until the program has taken the key.
        m_x->PressKeyWith(window.id, XK_Control_L, 'c');
        text = ReadClipboard(m_xvfb->name(), 3s);
        m_x->ReleaseModifier(window.id, XK_Control_L);
        if (text.find('\t') != std::string::npos)
            break;
    }
    XCloseDisplay(clicks);
    return text;
}

void ConnectedScreenTest::ReplayThenMinuteChart(int minute)
{
    ASSERT_TRUE(m_server->Command("replay " + std::to_string(minute)));
    ASSERT_TRUE(m_server->WaitLine("REPLAY " + std::to_string(minute) + " ", 30s));
    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "600000");
    ASSERT_TRUE(wizard) << "no keyboard wizard";
    GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    m_x->PressKey(wizard->id, XK_Return);
    GrabUntil(*m_program, [](const QImage& s) { return ShowsRightTitle(s) && ShowsCandles(s); }, 30s);
    m_x->PressKey(m_window->id, XK_F5);
}

}  // namespace e2e
