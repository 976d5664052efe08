// The money-flow page in the running program: a new page from the page
// strip's 页面 button is a split page; its empty cell's menu 单元操作 → 插入内容
// → Level2 → 沃澜实时监控 puts the money-flow page into it.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsLight(QRgb c) { return Luminance(c) > 180; }
bool IsDark(QRgb c) { return Luminance(c) < 80; }
// The money-flow page's own grey (0x303030).
bool IsPageGrey(QRgb c) { return qRed(c) == 0x30 && qGreen(c) == 0x30 && qBlue(c) == 0x30; }

class MoneyFlowPageTest : public PageStripTest {
protected:
    MoneyFlowPageTest() : PageStripTest("money-flow-menu-") {}
};

TEST_F(MoneyFlowPageTest, ASplitCellsLevel2UnitShowsTheMoneyFlowPage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::filesystem::create_directories(root.path() / "Setting");
    std::ofstream(root.path() / "Setting" / "AdvanceFile.cfg") << "[Tab设置]\n页面管理是否显示=1\n";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";

    // 页面 → 新建: a new page, a split page whose one cell is empty.
    std::optional<XSession::Window> dialog = PageMenu(*program, *window, {XK_Down, XK_Return}, "新建页面");
    ASSERT_TRUE(dialog) << "no new-page dialog from the 页面 button";
    const QRect nameBox(dialog->x + 82, dialog->y + 36, 170, 12), keyBox(dialog->x + 79, dialog->y + 63, 98, 12);
    Type(dialog->id, "money");
    ASSERT_GT(CountIn(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, nameBox, IsDark) > 40; }, 30s),
                      nameBox, IsDark), 40) << "the name does not show";
    Click(*dialog, keyBox.center().x() - dialog->x, keyBox.center().y() - dialog->y);
    ASSERT_GT(CountIn(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, keyBox, IsDark) > 4; }, 30s),
                      keyBox, IsDark), 4) << "no caret in the key edit";
    Type(dialog->id, "mf");
    ASSERT_GT(CountIn(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, keyBox, IsDark) > 30; }, 30s),
                      keyBox, IsDark), 30) << "the key does not show";
    m_x->PressKey(dialog->id, XK_Return);
    const QRect prompt(440, 525, 400, 45);
    QImage screen = GrabUntil(*program, [&](const QImage& s) { return !ShowsBoardUnderStrip(s) && CountIn(s, prompt, IsLight) > 100; },
                              30s);
    ASSERT_GT(CountIn(screen, prompt, IsLight), 100) << "the new page's empty cell shows no prompt";

    // The cell menu: 单元操作 → 插入内容 (its last entry) → Level2 (the tenth
    // unit) → 沃澜实时监控 (its first).
    m_x->RightClick(window->id, 640 - window->x, 400 - window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    ASSERT_FALSE(Popups(*program, window->id).empty()) << "no unit menu";
    // A submenu opens with its first entry chosen.
    std::vector<unsigned long> keys{XK_Down, XK_Down, XK_Right, XK_Up, XK_Right};
    keys.insert(keys.end(), 9, XK_Down);
    keys.insert(keys.end(), {XK_Right, XK_Return});
    for (unsigned long key : keys)
        m_x->PressKey(window->id, key);

    // The money-flow page: its dark grey page with the net-amount chart.
    auto showsMoneyFlow = [&](const QImage& s) {
        return CountIn(s, prompt, IsLight) < 20 && CountIn(s, QRect(0, 140, 1280, 780), IsPageGrey) > 200000;
    };
    screen = Save(GrabUntil(*program, showsMoneyFlow, 30s), "money-flow-page.png");
    EXPECT_TRUE(showsMoneyFlow(screen)) << "the money-flow page does not show";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
