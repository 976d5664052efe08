// 报价 → 退出 in the running program: the item is live and ends the program
// through its orderly shut-down (the
// usual question first, then exit status 0).

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

class ExitMenuTest : public ProgramScreenTest {};

TEST_F(ExitMenuTest, TheQuotesMenusExitEndsTheProgram)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window) << "no maximised main window";
    const QImage screen = GrabUntil(program, &ShowsStrip, 30s);
    ASSERT_TRUE(ShowsStrip(screen)) << "the start page does not stand";

    const std::optional<QPoint> title = MenuTitleCentre(screen, 0);
    ASSERT_TRUE(title) << "no menu bar";
    const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
    std::optional<XSession::Window> quotes;
    for (int attempt = 0; attempt < 3 && !quotes; ++attempt) {
        ClickAt(m_display, *window, title->x() - window->x, title->y() - window->y);
        quotes = WaitForPopup(program, before, 20s, 20);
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
