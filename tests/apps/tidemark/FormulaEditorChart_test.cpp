// 修改指标公式 on the day chart of the running program: a right click on the
// MACD sub-chart brings the indicator's menu, its 修改指标公式 opens the
// formula editor on MACD's text and parameters; a new text typed there, or a
// new default typed into the parameter grid, saved, goes into the formula
// table and the chart draws the new DIF line at once. The editor has its
// menu bar, and a password typed in the editor is asked again.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <optional>

#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The MACD sub-chart at the bottom of the day chart.
const QRect kMacd(80, 760, 900, 150);
// The MACD sub-chart's title text ("MACD(12,26,9) DIF:..."), where a right
// click brings the indicator's menu.
constexpr int kMacdTitleX = 40;
constexpr int kMacdTitleY = 746;
// Points of the editor window (its own coordinates, title bar included).
// 保存:
constexpr int kSaveX = 450;
constexpr int kSaveY = 143;
// The current value of the grid's first parameter (MACD's SHORT, 12):
constexpr int kShortValueX = 163;
constexpr int kShortValueY = 116;
// The menu bar's 编辑(&E):
constexpr int kEditMenuX = 85;
constexpr int kMenuBarY = 28;
// The password field and the 密码保护 check box left of it:
constexpr int kPasswordX = 110;
constexpr int kPasswordY = 81;
constexpr int kProtectX = 20;
// A column of the newest bars, left of the last bar's stick.
constexpr int kNewestBarX = 930;

class FormulaEditorChartTest : public DayChartScreenTest {
protected:
    std::vector<XSession::Window> WaitForPopup()
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline &&
               !m_program->Ended())
            m_x->GrabScreen();
        return Popups(*m_program, m_window->id);
    }

    // 修改指标公式 from the MACD sub-chart's menu: the editor on MACD.
    std::optional<XSession::Window> OpenMacdEditor(const std::string& picture)
    {
        m_x->RightClick(m_window->id, kMacdTitleX - m_window->x, kMacdTitleY - m_window->y);
        if (WaitForPopup().empty()) {
            ADD_FAILURE() << "no menu on the MACD sub-chart; see " << KeepPicture(m_x->GrabScreen(), picture + "-no-menu.png");
            return std::nullopt;
        }
        // 复制数据, 删除, then after the separator 指标用法注释, 调整指标参数, 修改指标公式.
        for (int i = 0; i < 5; ++i)
            m_x->PressKey(m_window->id, XK_Down);
        m_x->PressKey(m_window->id, XK_Return);
        std::optional<XSession::Window> editor = m_x->WaitForWindowTitled(*m_program, "技术指标-MACD", 30s);
        if (!editor) {
            ADD_FAILURE() << "no formula editor on MACD; see " << KeepPicture(m_x->GrabScreen(), picture + "-none.png");
            return std::nullopt;
        }
        // Real keys go where the X input focus is: typed before the editor
        // has it, they would reach the chart behind.
        if (!m_x->WaitForFocus(*m_program, editor->id, 30s))
            ADD_FAILURE() << "the editor does not get the keyboard; see "
                          << KeepPicture(m_x->GrabScreen(), picture + "-unfocused.png");
        // A click on a field before the dialog has laid out and painted its
        // controls is lost, and the keys typed after it go to the field
        // that had the focus: wait until the dialog's face is drawn.
        const QRect face(editor->x, editor->y, editor->width, editor->height);
        const auto drawn = [&](const QImage& s) {
            return CountIn(s, face, [](QRgb c) { return Luminance(c) < 235; }) > face.width() * face.height() / 8;
        };
        if (!drawn(GrabUntil(*m_program, drawn, 30s)))
            ADD_FAILURE() << "the editor is not drawn; see " << KeepPicture(m_x->GrabScreen(), picture + "-blank.png");
        return editor;
    }

    // The screen once the area has stayed the same over two grabs.
    QImage Settled(const QRect& area, const std::string& picture)
    {
        QImage previous;
        const auto settled = [&](const QImage& s) {
            const bool same = !previous.isNull() && Differing(previous, s, area) == 0;
            previous = s;
            return same;
        };
        return Save(GrabUntil(*m_program, settled, 30s), picture);
    }

    // Whether no window of the program has the title any more.
    bool Gone(const std::string& title)
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        for (;;) {
            bool found = false;
            for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                found = found || w.title == title;
            if (!found)
                return true;
            if (std::chrono::steady_clock::now() >= deadline || m_program->Ended())
                return false;
            m_x->GrabScreen();
        }
    }
};

// The rows of a column where the pixels are DIF's line colour (white).
std::vector<int> LineRows(const QImage& s, int x)
{
    std::vector<int> rows;
    for (int y = kMacd.top(); y <= kMacd.bottom(); ++y)
        if (Luminance(s.pixel(x, y)) > 200)
            rows.push_back(y);
    return rows;
}

TEST_F(FormulaEditorChartTest, AMacdTextChangedInTheEditorFromTheChartsMenuRedrawsItsLines)
{
    const QImage before = Save(GrabUntil(*m_program, &ShowsDayChart, 30s), "formula-editor-chart-before.png");
    const std::optional<XSession::Window> editor = OpenMacdEditor("formula-editor");
    ASSERT_TRUE(editor);
    Save(m_x->GrabScreen(), "formula-editor-open.png");
    EXPECT_EQ(Differing(before, m_x->GrabScreen(), kMacd), 0) << "nothing is drawn anew before the save";

    // The whole text replaced by one with DIF of EMA 3 and 8 instead of 12 and 26.
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    m_x->Click(editor->id, editor->width / 2, editor->height * 3 / 4);
    // MACD's text is one line: the new text typed at its start, then the
    // old text deleted key by key behind it.
    const std::string old = "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;";
    m_x->PressKey(editor->id, XK_Home);
    keys.Type("DIF:EMA(CLOSE,3)-EMA(CLOSE,8);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;");
    for (size_t i = 0; i < old.size(); ++i)
        keys.Press(XK_Delete);
    keys.Sync();
    // The keys are all taken once the editor's picture stays as it is.
    Settled(QRect(editor->x, editor->y, editor->width, editor->height), "formula-editor-typed.png");
    // 保存 compiles, stores and closes the editor.
    m_x->Click(editor->id, kSaveX, kSaveY);

    const auto redrawn = [&](const QImage& s) { return Differing(before, s, kMacd) > 500; };
    const QImage after = Save(GrabUntil(*m_program, redrawn, 30s), "formula-editor-chart-after.png");
    ASSERT_TRUE(redrawn(after)) << "the MACD sub-chart did not change; the run log:\n"
                                << ReadFile(m_root.path() / "Setting" / "runlog.dat");
    for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
        EXPECT_NE(w.title, "技术指标-MACD") << "保存 closes the editor";
    // Near the newest bar DIF of EMA 3 and 8 lies elsewhere than DIF of 12
    // and 26, and so it does at most bars.
    const auto differs = [&](int x) {
        const std::vector<int> a = LineRows(before, x);
        const std::vector<int> b = LineRows(after, x);
        return !a.empty() && !b.empty() && a != b;
    };
    EXPECT_TRUE(differs(kNewestBarX)) << "DIF at the newest bar, x " << kNewestBarX;
    int moved = 0;
    for (int x = kMacd.left() + 20; x < kNewestBarX; x += 50)
        moved += differs(x) ? 1 : 0;
    EXPECT_GE(moved, 10) << "DIF moved at " << moved << " of the probed bars";
}

// A second window on the chart (窗口 → 新建窗口) shows MACD too: the text
// saved from the front chart's editor is drawn by the chart behind as well,
// once the 窗口 menu brings it forward.
TEST_F(FormulaEditorChartTest, AMacdSavedFromOneChartIsDrawnAnewByTheOtherChartShowingIt)
{
    constexpr int kWindowMenu = 5;  // 报价, 分析, 资讯, 工具, 公式, 窗口
    const QImage before = Save(GrabUntil(*m_program, &ShowsDayChart, 30s), "formula-two-charts-before.png");
    const auto chooseFromWindowMenu = [&](const std::vector<unsigned long>& keys) {
        const std::optional<XSession::Window> menu = OpenMenu(*m_program, *m_window, kWindowMenu);
        ASSERT_TRUE(menu) << "no 窗口 menu";
        for (unsigned long key : keys)
            m_x->PressKey(m_window->id, key);
        const auto deadline = testing_support::DeadlineAfter(10s);
        while (!Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
    };
    ASSERT_NO_FATAL_FAILURE(chooseFromWindowMenu({XK_Down, XK_Return}));  // 新建窗口
    Settled(kMacd, "formula-two-charts-second.png");
    // The second window on the week bars (F8), so the two pages tell apart.
    const QRect prices(70, 110, 900, 450);
    m_x->PressKey(m_window->id, XK_F8);
    const auto weekly = [&](const QImage& s) { return Differing(before, s, prices) > 2000; };
    ASSERT_TRUE(weekly(GrabUntil(*m_program, weekly, 30s))) << "F8 did not turn the second window to the weeks";
    const QImage weeks = Settled(kMacd, "formula-two-charts-weeks.png");

    const std::optional<XSession::Window> editor = OpenMacdEditor("formula-two-charts");
    ASSERT_TRUE(editor);
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    m_x->Click(editor->id, editor->width / 2, editor->height * 3 / 4);
    const std::string old = "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;";
    m_x->PressKey(editor->id, XK_Home);
    keys.Type("DIF:EMA(CLOSE,3)-EMA(CLOSE,8);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;");
    for (size_t i = 0; i < old.size(); ++i)
        keys.Press(XK_Delete);
    keys.Sync();
    Settled(QRect(editor->x, editor->y, editor->width, editor->height), "formula-two-charts-typed.png");
    m_x->Click(editor->id, kSaveX, kSaveY);
    const auto frontRedrawn = [&](const QImage& s) { return Differing(weeks, s, kMacd) > 500; };
    const QImage front = Save(GrabUntil(*m_program, frontRedrawn, 30s), "formula-two-charts-front.png");
    ASSERT_TRUE(frontRedrawn(front)) << "the front chart's MACD did not change";
    ASSERT_TRUE(Gone("技术指标-MACD")) << "保存 left the editor open";

    // The first window, from the 窗口 menu's list of pages (Up from the top
    // reaches its last entries: the second page, then the first).
    ASSERT_NO_FATAL_FAILURE(chooseFromWindowMenu({XK_Up, XK_Up, XK_Return}));
    const auto dayBars = [&](const QImage& s) { return Differing(before, s, prices) < 200; };
    const QImage behind = Settled(QRect(0, 100, 1280, 820), "formula-two-charts-behind.png");
    ASSERT_TRUE(dayBars(behind)) << "the 窗口 menu did not bring the first window (its day bars) forward";
    EXPECT_GT(Differing(before, behind, kMacd), 500) << "the chart behind still draws the old MACD";
}

TEST_F(FormulaEditorChartTest, AShortPeriodTypedIntoTheEditorsParameterGridRedrawsTheMacdLines)
{
    const QImage before = Save(GrabUntil(*m_program, &ShowsDayChart, 30s), "editor-grid-chart-before.png");
    const std::optional<XSession::Window> editor = OpenMacdEditor("editor-grid");
    ASSERT_TRUE(editor);
    const QRect editorArea(editor->x, editor->y, editor->width, editor->height);
    const QImage opened = Settled(editorArea, "editor-grid-open.png");

    // SHORT's current value 12 becomes 3: the cell chosen, the number typed
    // (it starts the cell's edit), Enter ends it.
    m_x->Click(editor->id, kShortValueX, kShortValueY);
    Settled(editorArea, "editor-grid-cell.png");
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    keys.Type("3");
    keys.Press(XK_Return);
    keys.Sync();
    Settled(editorArea, "editor-grid-typed.png");
    m_x->Click(editor->id, kSaveX, kSaveY);

    const auto redrawn = [&](const QImage& s) { return Differing(before, s, kMacd) > 500; };
    const QImage after = Save(GrabUntil(*m_program, redrawn, 30s), "editor-grid-chart-after.png");
    ASSERT_TRUE(redrawn(after)) << "the MACD sub-chart did not change; the run log:\n"
                                << ReadFile(m_root.path() / "Setting" / "runlog.dat");
    EXPECT_TRUE(Gone("技术指标-MACD")) << "保存 closes the editor";
    // DIF of EMA 3 and 26 lies elsewhere than DIF of 12 and 26 near the newest bar.
    const std::vector<int> a = LineRows(before, kNewestBarX);
    const std::vector<int> b = LineRows(after, kNewestBarX);
    EXPECT_FALSE(a.empty() || b.empty() || a == b) << "DIF at the newest bar, x " << kNewestBarX;

    // Opened again, the grid shows the new default: the cell reads 3 now.
    const std::optional<XSession::Window> again = OpenMacdEditor("editor-grid-again");
    ASSERT_TRUE(again);
    const QImage reopened = Settled(QRect(again->x, again->y, again->width, again->height), "editor-grid-reopened.png");
    // The editor comes back where it was.
    const QRect cell(again->x + kShortValueX - 12, again->y + kShortValueY - 7, 24, 14);
    EXPECT_GT(Differing(opened, reopened, cell), 0) << "the SHORT cell still shows 12";
}

TEST_F(FormulaEditorChartTest, TheEditorsMenuBarStandsOverItsFieldsAndOpensItsMenus)
{
    GrabUntil(*m_program, &ShowsDayChart, 30s);
    const std::optional<XSession::Window> editor = OpenMacdEditor("editor-menu");
    ASSERT_TRUE(editor);
    const QRect editorArea(editor->x, editor->y, editor->width, editor->height);
    const QImage open = Settled(editorArea, "editor-menu-open.png");
    // The bar stands across the top in the face colour, with dark titles.
    int dark = 0;
    for (int x = 4; x < 160; ++x)
        dark += Luminance(open.pixel(editor->x + x, editor->y + kMenuBarY)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 5) << "no menu titles on the editor's bar";

    // 编辑 opens its menu below the title.
    m_x->Click(editor->id, kEditMenuX, kMenuBarY);
    const std::vector<XSession::Window> menus = WaitForPopup();
    ASSERT_FALSE(menus.empty()) << "no 编辑 menu; see " << KeepPicture(m_x->GrabScreen(), "editor-menu-none.png");
    Save(m_x->GrabScreen(), "editor-menu-edit.png");
    EXPECT_GE(menus.front().y, editor->y + kMenuBarY);
    EXPECT_LT(menus.front().x, editor->x + kEditMenuX + 20);
}

// 编辑 > 插入函数 shows the function tree over the right half of the text,
// and a function chosen there with the keys is written into the text.
TEST_F(FormulaEditorChartTest, InsertFunctionFromTheEditorsMenuShowsTheFunctionTreeAndInsertsTheChosenOne)
{
    GrabUntil(*m_program, &ShowsDayChart, 30s);
    const std::optional<XSession::Window> editor = OpenMacdEditor("editor-insert");
    ASSERT_TRUE(editor);
    const QRect editorArea(editor->x, editor->y, editor->width, editor->height);
    Settled(editorArea, "editor-insert-open.png");
    std::vector<unsigned long> before;
    for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
        before.push_back(w.id);

    m_x->Click(editor->id, kEditMenuX, kMenuBarY);
    ASSERT_FALSE(WaitForPopup().empty()) << "no 编辑 menu; see " << KeepPicture(m_x->GrabScreen(), "editor-insert-no-menu.png");
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    // 插入函数 is the menu's first item.
    keys.Press(XK_Down);
    keys.Press(XK_Return);
    keys.Sync();

    // A new window of the program over the editor's right half, which stays.
    const auto treeWindow = [&]() -> std::optional<XSession::Window> {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (std::find(before.begin(), before.end(), w.id) == before.end() && w.width > 100 && w.height > 100 &&
                w.x > editor->x + editor->width / 3 && w.x < editor->x + editor->width)
                return w;
        return std::nullopt;
    };
    std::optional<XSession::Window> tree;
    const QImage shown = GrabUntil(
        *m_program,
        [&](const QImage&) {
            tree = treeWindow();
            return tree.has_value();
        },
        30s);
    ASSERT_TRUE(tree) << "no function tree; see " << KeepPicture(shown, "editor-insert-no-tree.png");
    const QRect treeArea(tree->x, tree->y, tree->width, tree->height);
    const QImage listed = Settled(treeArea, "editor-insert-tree.png");
    // The eleven category rows in dark text on the tree's light ground.
    int dark = 0;
    for (int y = treeArea.top(); y <= treeArea.bottom(); ++y)
        for (int x = treeArea.left(); x <= treeArea.right(); ++x)
            dark += Luminance(listed.pixel(x, y)) < 90 ? 1 : 0;
    EXPECT_GT(dark, 400) << "the tree stands empty; see editor-insert-tree.png";
    ASSERT_TRUE(treeWindow()) << "the tree went again once the menu closed";

    // 所有 opened, its first function chosen: the text gets the function.
    const QRect textArea(editor->x, editor->y + editor->height / 2, editor->width / 2, editor->height / 2);
    const QImage beforeInsert = m_x->GrabScreen();
    keys.Press(XK_Down);
    keys.Press(XK_Right);
    keys.Press(XK_Down);
    keys.Press(XK_Return);
    keys.Sync();
    const QImage inserted = GrabUntil(
        *m_program, [&](const QImage& s) { return Differing(beforeInsert, s, textArea) > 30; }, 30s);
    Save(inserted, "editor-insert-inserted.png");
    EXPECT_GT(Differing(beforeInsert, inserted, textArea), 30) << "nothing was written into the text";
}

TEST_F(FormulaEditorChartTest, APasswordTypedInTheEditorIsAskedAgainAndGuardsTheFormulaOnceSaved)
{
    GrabUntil(*m_program, &ShowsDayChart, 30s);
    const std::optional<XSession::Window> editor = OpenMacdEditor("editor-password");
    ASSERT_TRUE(editor);
    const QRect editorArea(editor->x, editor->y, editor->width, editor->height);
    Settled(editorArea, "editor-password-open.png");
    // 密码保护 ticked, a password typed, then Tab to the next field (the
    // keys come in order, after the characters).
    m_x->Click(editor->id, kProtectX, kPasswordY);
    Settled(editorArea, "editor-password-ticked.png");
    m_x->Click(editor->id, kPasswordX, kPasswordY);
    Settled(editorArea, "editor-password-field.png");
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    keys.Type("abc");
    keys.Press(XK_Tab);
    keys.Sync();
    const std::optional<XSession::Window> confirm = m_x->WaitForWindowTitled(*m_program, "确认密码", 30s);
    ASSERT_TRUE(confirm) << "leaving the field does not ask again; see "
                         << KeepPicture(m_x->GrabScreen(), "editor-password-no-confirm.png");
    // The keys go to the prompt once it has the keyboard.
    ASSERT_TRUE(m_x->WaitForFocus(*m_program, confirm->id, 30s)) << "the prompt does not get the keyboard";
    Settled(QRect(confirm->x, confirm->y, confirm->width, confirm->height), "editor-password-confirm.png");
    m_x->Click(confirm->id, confirm->width / 2, confirm->height / 2);
    keys.Type("abc");
    keys.Press(XK_Return);
    keys.Sync();
    ASSERT_TRUE(Gone("确认密码")) << "see " << KeepPicture(m_x->GrabScreen(), "editor-password-still-asking.png");
    // Saved without being asked again; opened again, the formula wants it.
    m_x->Click(editor->id, kSaveX, kSaveY);
    ASSERT_TRUE(Gone("技术指标-MACD")) << "保存 closes the editor; see "
                                      << KeepPicture(m_x->GrabScreen(), "editor-password-not-saved.png");
    m_x->RightClick(m_window->id, kMacdTitleX - m_window->x, kMacdTitleY - m_window->y);
    ASSERT_FALSE(WaitForPopup().empty());
    for (int i = 0; i < 5; ++i)
        m_x->PressKey(m_window->id, XK_Down);
    m_x->PressKey(m_window->id, XK_Return);
    // A slow program (the sanitizers, a loaded machine) asks late.
    EXPECT_TRUE(m_x->WaitForWindowTitled(*m_program, "请输入公式密码", 90s))
        << "the saved formula opens without its password; see "
        << KeepPicture(m_x->GrabScreen(), "editor-password-reopened.png");
}

}  // namespace
