// A user's board page keeps the columns its report was given: the header's
// 字段分组选择 picks a column set, the page is kept at the program's end,
// and after a restart the page opens with the set's columns.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>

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

class ReportPageColumnsTest : public ProgramScreenTest {};

// The header's captions right of x 380 and the rows' rising and falling
// prices right of x 620: the full board has many; the "简洁" set, whose
// one column past 序 is 现价, ends before them.
int HeaderInk(const QImage& s)
{
    return CountIn(s, QRect(380, 128, 820, 22), [](QRgb c) { return Luminance(c) > 180; });
}
int InkRightOfPrice(const QImage& s) { return CountIn(s, QRect(620, 150, 600, 450), IsUpOrDown); }

TEST_F(ReportPageColumnsTest, TheBoardsColumnSetComesBackWithThePage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    root.write("SelfDir/页面设置.cfg", "[我的报价]\r\n页面ID=26201\r\n");
    root.write("SelfDir/我的报价.qte", "");
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    root.write("Setting/TableColGroup.cfg", "[简洁]\n1=10073\n2=10075\n3=10049\n");

    std::optional<Process> program;
    std::optional<XSession::Window> window;
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "report-columns-"));
    const auto fullBoard = [](const QImage& s) { return InkRightOfPrice(s) > 2000 && HeaderInk(s) > 150; };
    QImage screen = Save(GrabUntil(*program, fullBoard, 30s), "report-columns-board.png");
    ASSERT_TRUE(fullBoard(screen)) << "the page shows no board";

    // The header's menu: 字段分组选择 → 简洁.
    m_x->RightClick(window->id, 400 - window->x, 141 - window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    ASSERT_FALSE(Popups(*program, window->id).empty()) << "no column menu on the header";
    Save(m_x->GrabScreen(), "report-columns-menu.png");
    for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Return})
        m_x->PressKey(window->id, key);
    const auto narrow = [](const QImage& s) { return InkRightOfPrice(s) < 100 && HeaderInk(s) < 10; };
    screen = Save(GrabUntil(*program, narrow, 30s), "report-columns-set.png");
    ASSERT_TRUE(narrow(screen)) << "the set's three columns do not show";

    // Kept at the end; after a restart the page opens with the set.
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(30s).value_or(-1), 0);
    program.reset();
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "report-columns-again-"));
    screen = Save(GrabUntil(*program, narrow, 30s), "report-columns-reopened.png");
    EXPECT_TRUE(narrow(screen)) << "the reopened page lost its columns";

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
