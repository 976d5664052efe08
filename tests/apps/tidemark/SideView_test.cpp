// The day chart with its narrow side view in the running program: 窗口 →
// 右侧分栏 divides the page into the chart, drawn again in the page's width
// less the side view's, and a 180-pixel side view at the page's right; the
// same entry gives the chart the whole page again.

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <csignal>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

constexpr int kWindowMenu = 5;
constexpr int kRightColumnEntry = 8;
constexpr int kSideViewEntry = 9;

// The page's right edge.
constexpr int kPageRight = 1278;

// The side view's column (the splitter's bar left of it) and the chart's
// cell: width - 180 pixels from the page's left edge.
constexpr int kPageLeft = 2;
constexpr int kChartRight = kPageLeft + 1276 - 180;
const QRect kSideColumn(kChartRight + 2, 110, kPageRight - kChartRight - 2, 790);
const QRect kChartPlace(kPageLeft, 110, kChartRight - kPageLeft, 460);

// Anything drawn on the page's black.
int PageInk(const QImage& s, const QRect& r)
{
    return CountIn(s, r, [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) > 30; });
}

// The dark red border of the chart's cell, a line down the page.
int BorderInk(const QImage& s)
{
    return CountIn(s, QRect(kChartRight, 110, 1, 790),
                   [](QRgb c) { return qRed(c) > 100 && qRed(c) < 160 && qGreen(c) < 30 && qBlue(c) < 30; });
}

int CandleInk(const QImage& s, const QRect& r)
{
    return CountIn(s, r, [](QRgb c) { return qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) > 200; });
}

class SideViewTest : public ProgramScreenTest {};

TEST_F(SideViewTest, TheWindowMenuGivesTheChartASideView)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const std::optional<QImage> chart = OpenDayChart(*program, *window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 600000";
    // The right small chart's bar stands over the page's right edge: hidden,
    // the page shows to the window's edge.
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kWindowMenu, kRightColumnEntry)) << "窗口 did not open";
    const QRect barPlace(kPageRight - 226, 110, 226, 460);
    auto wide = [&](const QImage& s) { return CandleInk(s, barPlace) > 0; };
    const QImage before = Save(GrabUntil(*program, wide, 30s), "side-view-before.png");
    ASSERT_TRUE(wide(before)) << "右小图 did not give the chart the bar's place";

    ASSERT_GT(PageInk(before, kSideColumn), 1000) << "the chart does not reach the side view's place";

    // Divided: the chart, drawn again, ends at its border left of the side
    // view; the side view holds the page's block and draws nothing of its
    // own on the page's black.
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kWindowMenu, kSideViewEntry)) << "窗口 did not open";
    auto divided = [&](const QImage& s) {
        return PageInk(s, kSideColumn) == 0 && BorderInk(s) > 500 && CandleInk(s, kChartPlace) > 1000;
    };
    const QImage side = Save(GrabUntil(*program, divided, 30s), "side-view-shown.png");
    EXPECT_EQ(PageInk(side, kSideColumn), 0) << "the side view is not empty: " << KeepPicture(side, "side-view-bad.png");
    EXPECT_GT(BorderInk(side), 500) << "the chart's right border is not at width - 180";
    EXPECT_GT(CandleInk(side, kChartPlace), 1000) << "the chart is not drawn again in its cell";
    EXPECT_LT(BorderInk(before), 100) << "the undivided chart had a border there already";

    // The same entry gives the chart the whole page again.
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kWindowMenu, kSideViewEntry)) << "窗口 did not open";
    auto whole = [&](const QImage& s) { return PageInk(s, kSideColumn) > 1000 && BorderInk(s) < 100; };
    const QImage again = Save(GrabUntil(*program, whole, 30s), "side-view-removed.png");
    EXPECT_TRUE(whole(again)) << "右侧分栏 did not give the chart the whole page again";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
