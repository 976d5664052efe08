// The boss key in the running program: Ctrl+F11 pressed on the keyboard (an
// X test key event, as a keyboard makes it, not an event sent to a window)
// shows the notice "等待", hides the main window and, pressed again while
// the program shows no window at all, brings the main window back.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include <dlfcn.h>
#include <poll.h>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

// A painted message box: a light face over most of its rectangle on the
// screen, with dark text on it.
bool ShowsPaintedBox(const QImage& screen, const XSession::Window& w)
{
    int dark = 0, light = 0, all = 0;
    for (int y = std::max(w.y, 0); y < std::min(w.y + w.height, screen.height()); ++y)
        for (int x = std::max(w.x, 0); x < std::min(w.x + w.width, screen.width()); ++x) {
            const int grey = qGray(screen.pixel(x, y));
            dark += grey < 80;
            light += grey > 180 && grey < 250;  // the face, not an unpainted white window
            ++all;
        }
    return light > all / 2 && dark > 100;
}

// A keyboard on the X server: keys pressed through the XTEST extension go
// where real key presses go (grabs included). The library is opened at run
// time so the test needs no development files of it.
class Keyboard {
public:
    explicit Keyboard(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        // A window the program destroys while the test looks at it is no
        // fault: without a handler of its own Xlib would end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        m_library = dlopen("libXtst.so.6", RTLD_NOW);
        if (m_library)
            m_fake = reinterpret_cast<FakeKeyFn>(dlsym(m_library, "XTestFakeKeyEvent"));
    }
    ~Keyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
        if (m_library)
            dlclose(m_library);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool ok() const { return m_display && m_fake; }

    // The modifier held while the key goes down and up.
    void Chord(KeySym modifier, KeySym key)
    {
        const unsigned mod = XKeysymToKeycode(m_display, modifier);
        const unsigned code = XKeysymToKeycode(m_display, key);
        m_fake(m_display, mod, True, 0);
        m_fake(m_display, code, True, 0);
        m_fake(m_display, code, False, 0);
        m_fake(m_display, mod, False, 0);
        XFlush(m_display);
    }

    // Waits (bounded, on the X connection's events) until the test holds.
    template <typename Test>
    bool WaitUntil(Process& process, std::chrono::milliseconds limit, Test test)
    {
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        const auto deadline = testing_support::DeadlineAfter(limit);
        for (;;) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
            }
            if (test())
                return true;
            if (process.Ended() || std::chrono::steady_clock::now() > deadline)
                return false;
            pollfd p{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&p, 1, 100);
        }
    }

private:
    using FakeKeyFn = int (*)(Display*, unsigned int, Bool, unsigned long);
    Display* m_display = nullptr;
    void* m_library = nullptr;
    FakeKeyFn m_fake = nullptr;
};

class BossKeyTest : public VirtualScreenTest {};

TEST_F(BossKeyTest, CtrlF11HidesTheProgramAfterItsNoticeAndBringsItBackFromNowhere)
{
    Keyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    ASSERT_TRUE(m_x->WaitForMainWindow(program, 60s, &IsMaximised));

    // Out of the box the notice comes first, counting down in a box titled "等待".
    keyboard.Chord(XK_Control_L, XK_F11);
    std::optional<XSession::Window> notice = m_x->WaitForWindowTitled(program, "等待", 30s);
    ASSERT_TRUE(notice) << "no notice before hiding";
    // The box paints after it maps: look until its text shows.
    QImage screen;
    ASSERT_TRUE(keyboard.WaitUntil(program, 30s, [&] {
        screen = m_x->GrabScreen();
        return ShowsPaintedBox(screen, *notice);
    })) << "the notice shows no text";
    const std::string picture = testing_support::PicturePath("boss-key-notice.png");
    screen.save(QString::fromStdString(picture));
    m_x->PressKey(notice->id, XK_Return);

    const int pid = program.pid();
    ASSERT_TRUE(keyboard.WaitUntil(program, 30s, [&] { return m_x->WindowsOf(pid).empty(); }))
        << "the program still shows a window; see " << picture;

    // Nothing of the program has the keyboard now: only the grab on the
    // whole display can bring it back.
    keyboard.Chord(XK_Control_L, XK_F11);
    std::optional<XSession::Window> back = m_x->WaitForMainWindow(program, 30s, &IsMaximised);
    ASSERT_TRUE(back) << "the main window did not come back";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
