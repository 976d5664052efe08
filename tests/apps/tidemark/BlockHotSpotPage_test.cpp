// The block hot-spot page in the running program: 分析 → 板块热点追踪 on the
// quote board opens the page of four linked block cells, whose left cells
// show their reports (the generated data root holds no block indices, so
// the reports stay without rows).

#include <gtest/gtest.h>

#include <QColor>

#include <csignal>
#include <optional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Last: the X headers define names that Qt's headers use.
#include <X11/Xlib.h>

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }


// The rows of menu text in a popup: bands of dark pixels, top to bottom.
std::vector<int> TextRows(const QImage& s, const QRect& popup)
{
    std::vector<int> rows;
    bool inText = false;
    int start = 0;
    for (int y = popup.top() + 2; y < popup.bottom() - 1; ++y) {
        int dark = 0;
        for (int x = popup.left() + 20; x < popup.right() - 4; ++x)
            dark += Luminance(s.pixel(x, y)) < 160;  // black or greyed text
        const bool text = dark > 2;
        if (text && !inText)
            start = y;
        if (!text && inText)
            rows.push_back((start + y) / 2);
        inText = text;
    }
    return rows;
}

// The left column of the page: bands of light header text (代码 名称 开盘 ...)
// across it, one per report cell. Text is sparse: the tab strip's buttons
// and the page's border light whole runs and are not counted.
int ReportHeaders(const QImage& s)
{
    int headers = 0;
    int height = 0;
    int most = 0;
    for (int y = 100; y < s.height() - 60; ++y) {
        int light = 0;
        for (int x = 60; x < 360; ++x)
            light += Luminance(s.pixel(x, y)) > 150;
        if (light > 15) {
            ++height;
            most = std::max(most, light);
            continue;
        }
        headers += height >= 6 && most <= 120;
        height = most = 0;
    }
    return headers;
}
bool ShowsTwoReports(const QImage& s) { return !ShowsBoard(s) && ReportHeaders(s) >= 2; }

class BlockHotSpotPageTest : public ProgramScreenTest {};

TEST_F(BlockHotSpotPageTest, TheAnalysisMenuOpensTheBlockHotSpotPage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));

    // 分析, the second title: its sixth entry, after 套利分析.
    std::optional<XSession::Window> popup = OpenMenu(program, *window, 1);
    ASSERT_TRUE(popup) << "no 分析 menu";
    // The popup window comes before its entries are drawn.
    const QRect box(popup->x, popup->y, popup->width, popup->height);
    QImage screen;
    std::vector<int> rows;
    const auto deadline = testing_support::DeadlineAfter(10s);
    do {
        screen = m_x->GrabScreen();
        rows = TextRows(screen, box);
    } while (rows.size() < 8 && std::chrono::steady_clock::now() < deadline);
    screen.save(QString::fromStdString(testing_support::PicturePath("analysis-menu.png")));
    ASSERT_GE(rows.size(), 6u) << "the menu's entries";
    ClickAt(m_display, *popup, popup->width / 2, rows[5] - popup->y);

    screen = GrabUntil(program, &ShowsTwoReports, 30s);
    screen.save(QString::fromStdString(testing_support::PicturePath("block-hot-spot.png")));
    EXPECT_FALSE(ShowsBoard(screen)) << "the board is still in front";
    EXPECT_EQ(ReportHeaders(screen), 2) << "the block indices' and the members' reports in the left cells";
    ASSERT_FALSE(program.Ended()) << "the program ended";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
