// The browser as a unit of a split page's cell: it shows its home page, and
// its menu there offers 设置关联字串..., which opens the association dialog.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

bool IsLight(QRgb c) { return Luminance(c) > 180; }
// The prompt of the empty cell, centred in the page.
bool ShowsPrompt(const QImage& s) { return CountIn(s, QRect(440, 525, 400, 45), IsLight) > 100; }

bool IsWhite(QRgb c) { return c == qRgb(255, 255, 255); }

class BrowserAssociationTest : public ProgramScreenTest {};

TEST_F(BrowserAssociationTest, TheBrowserUnitOfACellShowsItsHomePageAndOffersTheAssociationDialog)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("SelfDir/页面设置.cfg", "[我的拆分]\r\n页面ID=26043\r\n");
    root.write("SelfDir/我的拆分.qte", "");
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");

    std::optional<Process> program;
    std::optional<XSession::Window> window;
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "assoc-"));
    ASSERT_TRUE(ShowsPrompt(GrabUntil(*program, &ShowsPrompt, 30s))) << "the split page's empty cell does not show";

    // The cell menu's 单元操作 → 插入内容 → 浏览器, the eighth unit.
    m_x->RightClick(window->id, 640 - window->x, 400 - window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    ASSERT_FALSE(Popups(*program, window->id).empty()) << "no cell menu";
    const auto popupsAtLeast = [&](size_t n) {
        const auto until = testing_support::DeadlineAfter(30s);
        while (Popups(*program, window->id).size() < n && std::chrono::steady_clock::now() < until && !program->Ended())
            m_x->GrabScreen();
        return Popups(*program, window->id).size() >= n;
    };
    for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Up, XK_Right})
        m_x->PressKey(window->id, key);
    ASSERT_TRUE(popupsAtLeast(3)) << "no unit menu";
    Save(m_x->GrabScreen(), "assoc-units.png");
    for (int i = 0; i < 7; ++i)
        m_x->PressKey(window->id, XK_Down);
    m_x->PressKey(window->id, XK_Return);
    // The cell's browser shows its home page (blank) across the cell.
    const auto showsHome = [](const QImage& s) { return CountIn(s, QRect(100, 300, 1080, 500), IsWhite) > 500000; };
    const QImage home = Save(GrabUntil(*program, showsHome, 60s), "assoc-home.png");
    ASSERT_TRUE(showsHome(home)) << "the cell's browser shows no page";

    // The page's menu: 返回, 标签顶部显示, 关闭当前页面, then 设置关联字串....
    std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    m_x->RightClick(window->id, 640 - window->x, 500 - window->y);
    const std::optional<XSession::Window> menu = WaitForPopup(*program, before);
    Save(m_x->GrabScreen(), "assoc-context.png");
    ASSERT_TRUE(menu) << "no menu on the cell's browser";
    before = m_x->WindowsOf(program->pid());
    for (int i = 0; i < 4; ++i)
        m_x->PressKey(window->id, XK_Down);
    m_x->PressKey(window->id, XK_Return);
    const std::optional<XSession::Window> dialog = WaitForPopup(*program, before, 30s, 200);
    ASSERT_TRUE(dialog) << "no association dialog";
    Save(m_x->GrabScreen(), "assoc-dialog.png");
    // Esc leaves the association as it was and closes the dialog.
    m_x->PressKey(dialog->id, XK_Escape);
    const auto dialogShown = [&] {
        const auto windows = m_x->WindowsOf(program->pid());
        return std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w.id == dialog->id; });
    };
    const auto closing = testing_support::DeadlineAfter(30s);
    while (dialogShown() && std::chrono::steady_clock::now() < closing && !program->Ended())
        m_x->GrabScreen();
    ASSERT_FALSE(dialogShown()) << "the dialog does not close on Esc";

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
