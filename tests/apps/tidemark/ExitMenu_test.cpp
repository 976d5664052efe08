// 报价 → 退出 in the running program: the item is live and ends the program
// through its orderly shut-down (the
// usual question first, then exit status 0).

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsStripGrey(QRgb c) { return qRed(c) == 72 && qGreen(c) == 72 && qBlue(c) == 72; }

bool ShowsStrip(const QImage& s)
{
    for (int y = 40; y < 200; ++y) {
        int n = 0;
        for (int x = 300; x < 900 && x < s.width() && y < s.height(); ++x)
            n += IsStripGrey(s.pixel(x, y));
        if (n > 590)
            return true;
    }
    return false;
}

class ExitMenuTest : public VirtualScreenTest {
protected:
    void SetUp() override
    {
        VirtualScreenTest::SetUp();
        if (IsSkipped())
            return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        m_display = XOpenDisplay(m_xvfb->name().c_str());
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    Display* m_display = nullptr;
};

TEST_F(ExitMenuTest, TheQuotesMenusExitEndsTheProgram)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window) << "no maximised main window";
    QImage screen;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    do {
        screen = m_x->GrabScreen();
    } while (!ShowsStrip(screen) && std::chrono::steady_clock::now() < deadline && !program.Ended());
    ASSERT_TRUE(ShowsStrip(screen)) << "the start page does not stand";

    const std::optional<QPoint> title = MenuTitleCentre(screen, 0);
    ASSERT_TRUE(title) << "no menu bar";
    const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
    std::optional<XSession::Window> quotes;
    for (int attempt = 0; attempt < 3 && !quotes; ++attempt) {
        ClickAt(m_display, *window, title->x() - window->x, title->y() - window->y);
        const auto menuDeadline = std::chrono::steady_clock::now() + 20s;
        while (!quotes && std::chrono::steady_clock::now() < menuDeadline && !program.Ended()) {
            for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
                if (w.width >= 20 &&
                    std::none_of(before.begin(), before.end(), [&](const auto& b) { return b.id == w.id; }))
                    quotes = w;
            m_x->GrabScreen();
        }
    }
    ASSERT_TRUE(quotes) << "报价 did not open";
    // The foot of the menu is 退出.
    m_x->PressKey(quotes->id, XK_Up);
    m_x->GrabScreen().save(QString::fromStdString(testing_support::PicturePath("exit-menu.png")));
    m_x->PressKey(quotes->id, XK_Return);
    // Out of the box the program asks before it ends; "Y" answers yes.
    std::optional<XSession::Window> question = m_x->WaitForWindowTitled(program, "提示", 30s);
    ASSERT_TRUE(question) << "退出 did not start the program's end";
    m_x->PressKey(question->id, 'y');
    const std::optional<int> status = program.Wait(30s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0);
}

}  // namespace
