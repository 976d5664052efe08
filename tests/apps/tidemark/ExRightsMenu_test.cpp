// The ex-rights mode in the running program: 前复权 picked from the 分析
// menu is checked there, is written to the profile at exit and is the mode
// the next start shows checked.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

// Text, greyed text and the check mark on the menu's light face.
bool IsInk(QRgb c) { return Luminance(c) < 190; }

// The rows of a menu popup that carry text: bands of dark pixels in the
// text column, at least 6 pixels high (separators are thinner).
std::vector<Span> TextRows(const QImage& s, const XSession::Window& popup)
{
    std::vector<Span> rows;
    int start = -1;
    for (int y = popup.y + 2; y < popup.y + popup.height - 1; ++y) {
        const QRect line(popup.x + 28, y, popup.width - 60, 1);
        const bool ink = CountIn(s, line, &IsInk) > 0;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            if (y - start >= 6)
                rows.push_back({start, y - 1});
            start = -1;
        }
    }
    return rows;
}

// Ink in the check column left of a row's text.
int CheckInk(const QImage& s, const XSession::Window& popup, const Span& row)
{
    return CountIn(s, QRect(popup.x + 2, row.left - 2, 15, row.right - row.left + 5), &IsInk);
}

// The rows from the foot of 分析: 无定义, then 不复权, 后复权 and 前复权 above it.
constexpr size_t kForwardFromFoot = 4;
constexpr size_t kBackwardFromFoot = 3;
constexpr size_t kNoneFromFoot = 2;

class ExRightsMenuTest : public ProgramScreenTest {
protected:
    // Waits (bounded) until the window no longer stands.
    bool WaitGone(Process& program, unsigned long id)
    {
        const auto deadline = testing_support::DeadlineAfter(10s);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<XSession::Window> shown = m_x->WindowsOf(program.pid());
            if (std::none_of(shown.begin(), shown.end(), [&](const XSession::Window& w) { return w.id == id; }))
                return true;
            m_x->GrabScreen();
        }
        return false;
    }

    // 分析 opened; its popup with its text rows, once they stand.
    std::optional<XSession::Window> OpenAnalysis(Process& program, const XSession::Window& window,
                                                 std::vector<Span>& rows, QImage& screen)
    {
        std::optional<XSession::Window> popup;
        for (int attempt = 0; attempt < 3 && !popup; ++attempt)
            popup = OpenMenu(program, window, 1);
        if (!popup)
            return std::nullopt;
        screen = GrabUntil(program, [&](const QImage& s) { return TextRows(s, *popup).size() >= kForwardFromFoot; }, 10s);
        rows = TextRows(screen, *popup);
        return popup;
    }

    static const Span& Row(const std::vector<Span>& rows, size_t fromFoot) { return rows[rows.size() - fromFoot]; }

    // Whether the row's check column carries the mark.
    static bool Checked(const QImage& screen, const XSession::Window& popup, const std::vector<Span>& rows,
                        size_t fromFoot)
    {
        return CheckInk(screen, popup, Row(rows, fromFoot)) > 4;
    }
};

TEST_F(ExRightsMenuTest, ForwardPickedFromTheMenuIsKeptAcrossARestart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const std::vector<std::string> args{"--root", root.str(), "-nologo"};

    {
        std::optional<Process> program;
        std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
        ASSERT_TRUE(window) << "no board at the start";
        std::vector<Span> rows;
        QImage screen;
        std::optional<XSession::Window> popup = OpenAnalysis(*program, *window, rows, screen);
        ASSERT_TRUE(popup) << "分析 did not open";
        KeepPicture(screen, "exrights-menu.png");
        ASSERT_GE(rows.size(), kForwardFromFoot) << "too few rows in 分析";
        EXPECT_TRUE(Checked(screen, *popup, rows, kNoneFromFoot)) << "out of the box no mode is on";
        EXPECT_FALSE(Checked(screen, *popup, rows, kForwardFromFoot));
        Click(*popup, 60, Row(rows, kForwardFromFoot).centre() - popup->y);
        ASSERT_TRUE(WaitGone(*program, popup->id)) << "the menu stayed open";

        // Checked in the menu at once.
        popup = OpenAnalysis(*program, *window, rows, screen);
        ASSERT_TRUE(popup) << "分析 did not open again";
        ASSERT_GE(rows.size(), kForwardFromFoot);
        EXPECT_TRUE(Checked(screen, *popup, rows, kForwardFromFoot))
            << "前复权 is not checked; see " << KeepPicture(screen, "exrights-picked.png");
        EXPECT_FALSE(Checked(screen, *popup, rows, kNoneFromFoot));
        m_x->PressKey(popup->id, XK_Escape);

        program->Signal(SIGTERM);
        ASSERT_EQ(program->Wait(30s).value_or(-1), 0);
    }
    EXPECT_NE(ReadFile(root.str() + "Setting/LumoStar.ini").find("除权设置=-1"), std::string::npos)
        << ReadFile(root.str() + "Setting/LumoStar.ini");

    std::optional<Process> again;
    std::optional<XSession::Window> window = Start(again, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board after the restart";
    std::vector<Span> rows;
    QImage screen;
    std::optional<XSession::Window> popup = OpenAnalysis(*again, *window, rows, screen);
    ASSERT_TRUE(popup) << "分析 did not open after the restart";
    ASSERT_GE(rows.size(), kForwardFromFoot);
    KeepPicture(screen, "exrights-restarted.png");
    EXPECT_TRUE(Checked(screen, *popup, rows, kForwardFromFoot)) << "前复权 is not checked after the restart";
    EXPECT_FALSE(Checked(screen, *popup, rows, kBackwardFromFoot)) << "后复权 is checked after the restart";
    EXPECT_FALSE(Checked(screen, *popup, rows, kNoneFromFoot)) << "不复权 is checked after the restart";
    m_x->PressKey(popup->id, XK_Escape);
    again->Signal(SIGTERM);
    EXPECT_EQ(again->Wait(30s).value_or(-1), 0);
}

}  // namespace
