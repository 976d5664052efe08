// The level-2 quote page in the running program: a page of the user's of
// that kind, opened from the 页面 button's menu, stands with the simple level-2 bar shown on
// its fund-flow tab (龙) beside the right chart bar.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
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


bool IsLight(QRgb c) { return qRed(c) > 190 && qGreen(c) > 190 && qBlue(c) > 190; }
bool IsPanelRed(QRgb c) { return qRed(c) == 128 && qGreen(c) == 0 && qBlue(c) == 0; }
bool IsTabRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// The level-2 bar stands left of the right chart bar, each 226 pixels wide.
constexpr int kLevel2Left = 1280 - 2 * 226;
constexpr int kChartBarLeft = 1280 - 226;

// The level-2 bar's star-rating panel: two dark red labels with white text
// in its top 60 pixels.
bool ShowsLevel2Bar(const QImage& s)
{
    const QRect panel(kLevel2Left, 118, 226, 60);
    return CountIn(s, panel, IsPanelRed) > 1000 && CountIn(s, panel, IsLight) > 100;
}

// The tab strip at the foot of the level-2 bar holding exactly one tab: the
// tab's light face at the strip's left end, and no other face after it.
std::optional<QRect> LoneTab(const QImage& s)
{
    const int x = kLevel2Left + 4;
    int top = -1;
    int bottom = -1;
    for (int y = 880; y < 1000; ++y) {
        if (IsLight(s.pixel(x, y))) {
            if (top < 0)
                top = y;
            bottom = y;
        } else if (top >= 0) {
            break;
        }
    }
    if (top < 0 || bottom - top < 8)
        return std::nullopt;
    const int row = (top + bottom) / 2;
    int right = x;
    while (right + 1 < kChartBarLeft && IsLight(s.pixel(right + 1, top)))
        ++right;
    const QRect tab(x, top, right - x + 1, bottom - top + 1);
    if (tab.width() < 10 || tab.width() > 60)
        return std::nullopt;
    if (CountIn(s, QRect(right + 4, row, kChartBarLeft - 4 - right - 4, 1), IsLight) > 0)
        return std::nullopt;
    return tab;
}

class Level2PageTest : public ProgramScreenTest {};

TEST_F(Level2PageTest, TheLevel2PageShowsTheLevel2BarOnItsFundFlowTab)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    // A page of the user's of the level-2 kind, listed in the page menu.
    root.write("SelfDir/页面设置.cfg", "[我的L2]\r\n页面ID=30112\r\n");
    root.write("SelfDir/我的L2.qte", "");
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");

    std::optional<Process> program;
    std::optional<XSession::Window> window;
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "level2-"));

    // The page stands with the level-2 bar beside the right chart bar.
    const QImage screen = Save(GrabUntil(*program, &ShowsLevel2Bar, 30s), "level2-page.png");
    ASSERT_TRUE(ShowsLevel2Bar(screen)) << "no level-2 bar on the page";
    // Its strip holds one tab, 龙, red on the light tab face, and nothing
    // else: the strip's grey follows the tab.
    const std::optional<QRect> tab = LoneTab(screen);
    ASSERT_TRUE(tab) << "no single tab on the level-2 bar's strip";
    EXPECT_GT(CountIn(screen, *tab, IsTabRed), 10) << "the tab shows no red 龙";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
