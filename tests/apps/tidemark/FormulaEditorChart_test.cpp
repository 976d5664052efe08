// 修改指标公式 on the day chart of the running program: a right click on the
// MACD sub-chart brings the indicator's menu, its 修改指标公式 opens the
// formula editor on MACD's text, a new text typed there and saved goes into
// the formula table, and the chart draws the new DIF line at once.

#include <gtest/gtest.h>

#include <QImage>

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
// The editor's 保存 button, in the editor window.
constexpr int kSaveX = 450;
// A column of the newest bars, left of the last bar's stick.
constexpr int kNewestBarX = 930;
constexpr int kSaveY = 123;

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
    m_x->RightClick(m_window->id, kMacdTitleX - m_window->x, kMacdTitleY - m_window->y);
    ASSERT_FALSE(WaitForPopup().empty()) << "no menu on the MACD sub-chart; see "
                                         << KeepPicture(m_x->GrabScreen(), "formula-editor-no-menu.png");
    Save(m_x->GrabScreen(), "formula-editor-menu.png");
    // 复制数据, 删除, then after the separator 指标用法注释, 调整指标参数, 修改指标公式.
    for (int i = 0; i < 5; ++i)
        m_x->PressKey(m_window->id, XK_Down);
    m_x->PressKey(m_window->id, XK_Return);

    const std::optional<XSession::Window> editor = m_x->WaitForWindowTitled(*m_program, "技术指标-MACD", 30s);
    ASSERT_TRUE(editor) << "no formula editor on MACD; see " << KeepPicture(m_x->GrabScreen(), "formula-editor-none.png");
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
    const QRect editorArea(editor->x, editor->y, editor->width, editor->height);
    QImage previous;
    const auto settled = [&](const QImage& s) {
        const bool same = !previous.isNull() && Differing(previous, s, editorArea) == 0;
        previous = s;
        return same;
    };
    Save(GrabUntil(*m_program, settled, 30s), "formula-editor-typed.png");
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

}  // namespace
