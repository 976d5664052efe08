// Ctrl+F1 in the running program: pressed over the quote board it shows the
// information tree bar at the left of the pages, pressed again it hides it.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;


// The board's codes and names in the grids' light grey, from the left edge of the page.
bool ShowsBoardAtLeft(const QImage& s) { return CountIn(s, QRect(80, 120, 140, 260), IsBoardText) > 300; }

// The bar's light face down the left of the page area, where the black board stood.
const QRect kBarStrip(10, 300, 60, 300);
bool IsLight(QRgb c) { return qGray(c) > 150; }
bool ShowsBar(const QImage& s) { return CountIn(s, kBarStrip, &IsLight) > kBarStrip.width() * kBarStrip.height() / 2; }
// The pages make room for the bar: the board's codes move right of it.
bool ShowsBoardBesideBar(const QImage& s)
{
    return ShowsBar(s) && CountIn(s, QRect(260, 120, 160, 260), IsBoardText) > 300;
}

class InfoTreeKeyTest : public VirtualScreenTest {};

TEST_F(InfoTreeKeyTest, CtrlF1ShowsAndHidesTheInformationTreeBar)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    const QImage board = Save(GrabUntil(program, &ShowsBoardAtLeft, 30s), "info-tree-key-before.png");
    ASSERT_TRUE(ShowsBoardAtLeft(board));
    ASSERT_FALSE(ShowsBar(board));

    // A key pressed while the start-up prompt is up is lost: pressed again.
    QImage shown;
    for (int attempt = 0; attempt < 3 && !ShowsBar(shown); ++attempt) {
        m_x->PressKeyWith(window->id, XK_Control_L, XK_F1);
        shown = GrabUntil(program, &ShowsBoardBesideBar, 10s);
        m_x->ReleaseModifier(window->id, XK_Control_L);
    }
    Save(shown, "info-tree-key-shown.png");
    EXPECT_TRUE(ShowsBar(shown)) << "Ctrl+F1 did not show the information tree bar";
    EXPECT_TRUE(ShowsBoardBesideBar(shown)) << "the page did not make room for the bar";

    m_x->PressKeyWith(window->id, XK_Control_L, XK_F1);
    const QImage hidden =
        Save(GrabUntil(program, [](const QImage& s) { return !ShowsBar(s); }, 10s), "info-tree-key-hidden.png");
    m_x->ReleaseModifier(window->id, XK_Control_L);
    EXPECT_FALSE(ShowsBar(hidden)) << "Ctrl+F1 again did not hide the bar";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
