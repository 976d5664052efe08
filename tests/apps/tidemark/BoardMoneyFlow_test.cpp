// The board's money-flow columns in the running program: a column set with
// them, chosen from the header's 字段分组选择, makes the board ask the
// server for the money flow of its rows, and the answer's values fill them.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The board's header and its first data row on a 1280 x 1024 screen.
constexpr int kHeaderX = 400;
constexpr int kHeaderY = 115;
constexpr int kFirstRowX = 200;
constexpr int kFirstRowY = 130;

class BoardMoneyFlowTest : public ConnectedScreenTest {};

TEST_F(BoardMoneyFlowTest, MoneyFlowColumnsShowTheServersValues)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    // 序, 现价, then the large orders' inflow and the main net inflow: a
    // column set the program reads when it starts, so it starts again.
    std::ofstream(m_root.path() / "Setting" / "TableColGroup.cfg") << "[资金]\n1=10073\n2=10049\n3=10247\n4=10250\n";
    m_program->Signal(SIGTERM);
    ASSERT_EQ(m_program->Wait(30s).value_or(-1), 0);
    m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                      m_xvfb->name());
    m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
    ASSERT_TRUE(m_window) << "no maximised main window after the restart";
    ASSERT_TRUE(m_server->WaitLine("LOGIN 258", 60s)) << "the program did not log in again";
    ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 60s))) << "no board";

    m_x->RightClick(m_window->id, kHeaderX - m_window->x, kHeaderY - m_window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    const auto menuOpen = [this] {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id != m_window->id && w.width < 400 && w.height > 20)
                return true;
        return false;
    };
    while (!menuOpen() && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    ASSERT_TRUE(menuOpen()) << "no column menu on the header";
    Save(m_x->GrabScreen(), "money-flow-column-menu.png");
    for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Return})
        m_x->PressKey(m_window->id, key);
    ASSERT_TRUE(m_server->WaitLine("MONEYFLOW ", 60s)) << "the board did not ask for the money flow; see "
                                                       << KeepPicture(m_x->GrabScreen(), "money-flow-none.png");

    // The row copied until its last field, the main net inflow, holds a value.
    std::vector<std::string> fields;
    const auto until = testing_support::DeadlineAfter(60s);
    do {
        fields = SplitTabs(CopyBoardRow(*m_program, *m_window, kFirstRowX, kFirstRowY));
    } while ((fields.empty() || fields.back().empty()) && std::chrono::steady_clock::now() < until);
    Save(m_x->GrabScreen(), "money-flow-columns.png");
    ASSERT_GE(fields.size(), 4u) << "no board row copied";
    EXPECT_FALSE(fields.back().empty()) << "the money-flow columns stay empty";
    EXPECT_NE(fields.back().find_first_of("123456789"), std::string::npos) << fields.back();
}

}  // namespace
