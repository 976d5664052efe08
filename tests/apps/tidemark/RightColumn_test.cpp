// The day chart's right small chart in the running program: 窗口 → 右小图
// hides it, the chart takes its width, and the same entry brings it back.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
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

constexpr int kWindowMenu = 5;
constexpr int kRightColumnEntry = 8;

// The right bar's title row: code and name in the title's yellow.
int RightTitleInk(const QImage& s)
{
    return CountIn(s, QRect(1280 - 226, 100, 226, 24),
                   [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100; });
}

class RightColumnTest : public ProgramScreenTest {};

TEST_F(RightColumnTest, TheWindowMenuHidesAndShowsTheRightSmallChart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const std::optional<QImage> chart = OpenDayChart(*program, *window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 600000";
    const QImage shown = GrabUntil(*program, [](const QImage& s) { return RightTitleInk(s) > 40; }, 30s);
    ASSERT_GT(RightTitleInk(shown), 40) << "no right bar: " << KeepPicture(shown, "right-column-first.png");

    // Hidden: no title there, and the chart reaches over the bar's place.
    const QRect barPlace(1280 - 226, 100, 226, 600);
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kWindowMenu, kRightColumnEntry)) << "窗口 did not open";
    auto hidden = [&](const QImage& s) { return RightTitleInk(s) == 0 && Differing(shown, s, barPlace) > 20000; };
    const QImage without = Save(GrabUntil(*program, hidden, 30s), "right-column-hidden.png");
    EXPECT_TRUE(hidden(without)) << "右小图 did not hide the right bar";

    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kWindowMenu, kRightColumnEntry)) << "窗口 did not open";
    auto back = [&](const QImage& s) { return RightTitleInk(s) > 40; };
    const QImage again = Save(GrabUntil(*program, back, 30s), "right-column-shown.png");
    EXPECT_TRUE(back(again)) << "右小图 did not bring the right bar back";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
