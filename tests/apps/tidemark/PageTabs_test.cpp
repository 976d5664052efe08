// Pages and page tabs in the running program: the page strip's 页面 button
// makes a second page through the new-page dialog, the tabs bring either
// page forward with the mouse, and a page kept at the program's end opens
// again from the 打开页面 dialog after a restart, the same page with its tab.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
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
bool IsRed(QRgb c) { return qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40; }

class PageTabsTest : public PageStripTest {
protected:
    PageTabsTest() : PageStripTest("page-tabs-menu-") {}
};

TEST_F(PageTabsTest, ASecondPageFromThePageDialogSwitchesByItsTabAndOpensAgainAfterARestart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::filesystem::create_directories(root.path() / "Setting");
    std::ofstream(root.path() / "Setting" / "AdvanceFile.cfg") << "[Tab设置]\n页面管理是否显示=1\n";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";
    QImage screen = Save(m_x->GrabScreen(), "page-tabs-start.png");
    const std::optional<int> row = StripRow(screen);
    ASSERT_TRUE(row) << "no page strip above the pages";
    // The start page's tab: its text at the strip's left end.
    const std::optional<Span> boardTab = InkSpan(screen, *row);
    ASSERT_TRUE(boardTab) << "no tab for the start page";

    // 页面 → 新建 names the new page.
    std::optional<XSession::Window> dialog = PageMenu(*program, *window, {XK_Down, XK_Return}, "新建页面");
    ASSERT_TRUE(dialog) << "no new-page dialog from the 页面 button" << (program->Ended() ? " (the program ended)" : "");
    Save(m_x->GrabScreen(), "page-tabs-new-page-dialog.png");
    // The name goes into the name box, which has the focus and writes
    // capitals (the page is "MYPAGE"); Latin letters propose no
    // keyboard-wizard key, so one is typed into its edit below.
    // Each key waits for its text on the screen: a change of the name
    // rewrites the key field.
    const QRect nameBox(dialog->x + 82, dialog->y + 36, 170, 12), keyBox(dialog->x + 79, dialog->y + 63, 98, 12);
    Type(dialog->id, "mypage");
    ASSERT_GT(CountIn(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, nameBox, IsDark) > 40; }, 30s),
                      nameBox, IsDark), 40) << "the name does not show";
    // Keys go where the focus is when they arrive: the caret in the key
    // edit shows the click has been taken.
    Click(*dialog, keyBox.center().x() - dialog->x, keyBox.center().y() - dialog->y);
    ASSERT_GT(CountIn(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, keyBox, IsDark) > 4; }, 30s),
                      keyBox, IsDark), 4) << "no caret in the key edit";
    Type(dialog->id, "mp");
    screen = Save(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, keyBox, IsDark) > 30; }, 30s),
                  "page-tabs-new-page-named.png");
    ASSERT_GT(CountIn(screen, keyBox, IsDark), 30) << "the key does not show";
    m_x->PressKey(dialog->id, XK_Return);

    // The new page in front, its tab (right of the board's) current.
    auto secondInFront = [&](const QImage& s) {
        const std::optional<Span> current = CurrentTab(s, *row);
        return current && current->left > boardTab->right - 4 && !ShowsBoardUnderStrip(s);
    };
    screen = Save(GrabUntil(*program, secondInFront, 30s), "page-tabs-second-page.png");
    ASSERT_TRUE(secondInFront(screen)) << "the new page is not in front with its tab current";
    const Span secondTab = *CurrentTab(screen, *row);

    // Its empty cell asks for a unit with the right button: the cell menu's
    // 单元操作 → 插入内容 (its last entry) → 走势图 (the second unit) fills it
    // with the minute chart.
    const QRect prompt(440, 525, 400, 45);
    ASSERT_GT(CountIn(screen, prompt, IsLight), 100) << "the empty cell shows no prompt";
    m_x->RightClick(window->id, 640 - window->x, 400 - window->y);
    auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    Save(m_x->GrabScreen(), "page-tabs-unit-menu.png");
    ASSERT_FALSE(Popups(*program, window->id).empty()) << "no unit menu";
    for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Up, XK_Right, XK_Down, XK_Return})
        m_x->PressKey(window->id, key);
    // The minute chart with its data: the frame's lines and the volume bars.
    auto showsUnit = [&](const QImage& s) {
        return CountIn(s, QRect(0, 140, 1280, 800), IsRed) > 2000 && CountIn(s, QRect(0, 680, 1280, 250), IsVolumeStick) > 200;
    };
    const QImage secondPage = Save(GrabUntil(*program, showsUnit, 30s), "page-tabs-second-page-unit.png");
    ASSERT_TRUE(showsUnit(secondPage)) << "the chosen unit does not show";

    // The first tab brings the board forward, the second the new page.
    Click(*window, boardTab->centre() - window->x, *row - window->y);
    auto boardInFront = [&](const QImage& s) {
        const std::optional<Span> current = CurrentTab(s, *row);
        return ShowsBoardUnderStrip(s) && current && current->right < secondTab.left;
    };
    screen = Save(GrabUntil(*program, boardInFront, 30s), "page-tabs-board-again.png");
    EXPECT_TRUE(boardInFront(screen)) << "the board's tab does not bring the board forward";
    Click(*window, secondTab.centre() - window->x, *row - window->y);
    screen = Save(GrabUntil(*program, secondInFront, 30s), "page-tabs-second-again.png");
    EXPECT_TRUE(secondInFront(screen)) << "the new page's tab does not bring it forward";

    // At the end the page is kept: its settings section and its page file.
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(30s).value_or(-1), 0);
    program.reset();
    const std::filesystem::path pageFile = root.path() / "SelfDir" / "MYPAGE.qte";
    ASSERT_TRUE(std::filesystem::exists(pageFile)) << "the page was not saved";
    const std::string savedBytes = ReadFile(pageFile);
    EXPECT_NE(ReadFile(root.path() / "SelfDir" / "页面设置.cfg").find("[MYPAGE]"), std::string::npos);

    // After a restart the 打开页面 dialog lists it first; OK opens it.
    window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board after the restart";
    dialog = PageMenu(*program, *window, {XK_Down, XK_Down, XK_Down, XK_Down, XK_Return}, "打开页面");
    ASSERT_TRUE(dialog) << "no 打开页面 dialog from the 页面 button";
    Save(m_x->GrabScreen(), "page-tabs-open-dialog.png");
    m_x->PressKey(dialog->id, XK_Return);
    screen = Save(GrabUntil(*program, [&](const QImage& s) { return secondInFront(s) && showsUnit(s); }, 30s),
                  "page-tabs-reopened.png");
    ASSERT_TRUE(secondInFront(screen)) << "the kept page did not open with its tab";
    EXPECT_TRUE(showsUnit(screen)) << "the kept page lost its unit";
    // The same page: its area looks as it did before the restart (the
    // status bar's clock below it aside).
    const QRect area(0, *row + 12, screen.width(), screen.height() - *row - 80);
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            differing += screen.pixel(x, y) != secondPage.pixel(x, y);
    EXPECT_LT(differing, area.width() * area.height() / 100) << "the reopened page looks different";

    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(30s).value_or(-1), 0);
    EXPECT_EQ(ReadFile(pageFile), savedBytes) << "saving the reopened page changed its file";
}

}  // namespace

namespace {

// The status bar's ticker: a right click on it opens the index bar
// settings; OK keeps them in the ticker file, which begins with the
// program's archive header.
TEST_F(PageTabsTest, ARightClickOnTheTickerOpensTheIndexBarSettings)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";

    // The ticker's first field, at the left end of the status bar.
    const int y = window->y + window->height - 14;
    m_x->RightClick(window->id, 60, y - window->y);
    std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "指数条设置", 30s);
    ASSERT_TRUE(dialog) << "no index bar settings";
    const QRect box(dialog->x, dialog->y, dialog->width, dialog->height);
    const QImage screen =
        Save(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, box, IsLight) > box.width() * box.height() / 2; },
                       30s),
             "index-bar-settings.png");
    EXPECT_GT(CountIn(screen, box, IsLight), box.width() * box.height() / 2) << "the dialog is not painted";
    m_x->PressKey(dialog->id, XK_Return);

    const std::filesystem::path tickerFile = root.path() / "UserDefineIndex" / "UserDefineIndex.dat";
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (ReadFile(tickerFile).size() < 20 && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    const std::string bytes = ReadFile(tickerFile);
    ASSERT_GE(bytes.size(), 20u) << "OK keeps no ticker file";
    EXPECT_EQ(bytes.substr(0, 16), std::string("\0\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0", 16));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace

namespace {

// A split page's cell holds two units under its own tab strip: a click on a
// tab brings its unit forward, a real double click on a tab closes that
// unit (the strip goes with the second unit).
class CellTabsTest : public ProgramScreenTest {
protected:
    // The cell's tab strip: the lowest band of the strips' grey above the
    // status bar (its rows, top to bottom).
    static std::optional<std::pair<int, int>> CellStrip(const QImage& s)
    {
        const auto grey = [&](int y) { return CountIn(s, QRect(300, y, 600, 1), IsStripGrey) > 590; };
        int bottom = s.height() - 40;
        while (bottom > s.height() - 200 && !grey(bottom))
            --bottom;
        if (!grey(bottom))
            return std::nullopt;
        int top = bottom;
        while (grey(top - 1))
            --top;
        return std::pair{top, bottom};
    }
    // The strip's current tab: the columns with its light face (its text
    // covers all but a pixel or two of some columns).
    static std::optional<Span> CellCurrentTab(const QImage& s)
    {
        const std::optional<std::pair<int, int>> strip = CellStrip(s);
        if (!strip)
            return std::nullopt;
        std::optional<Span> tab;
        for (int x = 0; x < s.width() / 2; ++x) {
            if (CountIn(s, QRect(x, strip->first, 1, strip->second - strip->first + 1), IsFace) == 0)
                continue;
            if (tab && tab->right == x - 1)
                tab->right = x;
            else if (!tab || tab->right - tab->left < 20)
                tab = Span{x, x};
        }
        if (!tab || tab->right - tab->left < 20)
            return std::nullopt;
        return tab;
    }

    // A right click on the cell, waited for its menu; then each group of
    // keys but the last opens a submenu, waited for before the next group
    // (keys that come before a submenu stands go to the menu behind it).
    void CellMenu(Process& program, const XSession::Window& window,
                  const std::vector<std::vector<unsigned long>>& groups)
    {
        m_x->RightClick(window.id, 640 - window.x, 400 - window.y);
        size_t shown = 0;
        for (const std::vector<unsigned long>& keys : groups) {
            const auto deadline = testing_support::DeadlineAfter(30s);
            while (Popups(program, window.id).size() <= shown && std::chrono::steady_clock::now() < deadline &&
                   !program.Ended())
                m_x->GrabScreen();
            ASSERT_GT(Popups(program, window.id).size(), shown) << "menu " << shown << " did not open";
            ++shown;
            for (unsigned long key : keys)
                m_x->PressKey(window.id, key);
        }
    }
};

TEST_F(CellTabsTest, AClickOnAUnitsTabSwitchesToItAndADoubleClickClosesIt)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateSplitPageRoot(root, 40));
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok()) << "no XTEST extension";

    std::optional<Process> program;
    std::optional<XSession::Window> window;
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "cell-tabs-"));
    const QRect prompt(440, 525, 400, 45);
    auto showsPrompt = [&](const QImage& s) { return CountIn(s, prompt, IsLight) > 100; };
    ASSERT_TRUE(showsPrompt(GrabUntil(*program, showsPrompt, 30s))) << "the page's empty cell does not show";

    // The empty cell's 单元操作 → 插入内容 → 个股资料 (the sixth unit).
    ASSERT_NO_FATAL_FAILURE(CellMenu(*program, *window,
                                     {{XK_Down, XK_Down, XK_Right}, {XK_Up, XK_Right},
                                      {XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Return}}));
    QImage screen = Save(GrabUntil(*program, [&](const QImage& s) { return !showsPrompt(s); }, 30s), "cell-tabs-info.png");
    ASSERT_FALSE(showsPrompt(screen)) << "个股资料 did not fill the cell";
    // The text's menu ends with 插入内容: 走势图 (the second unit) chosen
    // with Ctrl held joins it under a second tab.
    ASSERT_NO_FATAL_FAILURE(CellMenu(*program, *window, {{XK_Up, XK_Right}, {XK_Down}}));
    m_x->PressKeyWith(window->id, XK_Control_L, XK_Return);
    const auto twoTabs = [](const QImage& s) { return CellCurrentTab(s) && CellCurrentTab(s)->left > 40; };
    screen = Save(GrabUntil(*program, twoTabs, 30s), "cell-tabs-two.png");
    m_x->ReleaseModifier(window->id, XK_Control_L);
    ASSERT_TRUE(twoTabs(screen)) << "no second tab under the cell after 走势图 with Ctrl";
    const int tabsRow = (CellStrip(screen)->first + CellStrip(screen)->second) / 2;
    const Span chartTab = *CellCurrentTab(screen);

    // A click on the first tab brings 个股资料 forward; both tabs stay.
    mouse.Click(chartTab.left / 2, tabsRow);
    const auto firstCurrent = [&](const QImage& s) {
        const std::optional<Span> current = CellCurrentTab(s);
        return current && current->right < chartTab.left;
    };
    screen = Save(GrabUntil(*program, firstCurrent, 30s), "cell-tabs-first.png");
    ASSERT_TRUE(firstCurrent(screen)) << "a click on the first tab did not bring it forward";

    // A double click on 走势图's tab closes it: 个股资料 alone fills the
    // cell, without the strip.
    mouse.Click(chartTab.centre(), tabsRow, 2);
    const auto oneUnit = [](const QImage& s) { return !CellStrip(s); };
    screen = Save(GrabUntil(*program, oneUnit, 30s), "cell-tabs-closed.png");
    EXPECT_TRUE(oneUnit(screen)) << "a double click on the tab did not close its unit";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
