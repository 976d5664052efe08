// 加入预警 in the running program: on a board row's menu it opens the
// formula library's add-stock-to-alarm dialog on the row's stock; with no
// alarm yet, 新建 closes it and opens the alarm definition holding the
// stock. On the day chart's menu of another stock the dialog lists that
// alarm; a double click on it adds the stock and closes the dialog, and the
// same again finds the stock there and keeps the dialog open.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The first data row of the board (600000), in its name column; the third
// row is 600036.
constexpr int kFirstRowX = 200;
constexpr int kFirstRowY = 130;
constexpr int kRowPitch = 20;

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class AddStockToAlarmTest : public RunningProgramTest {
protected:
    // The add-stock dialog of the stock ("将股票<name>(<code>)加入预警"),
    // painted; its picture kept.
    std::optional<XSession::Window> WaitForAddDialog(const std::string& code, const std::string& picture)
    {
        const std::string tail = "(" + code + ")加入预警";
        std::optional<XSession::Window> dialog = m_x->WaitForWindow(
            *m_program, [&](const XSession::Window& w) { return EndsWith(w.title, tail); }, 30s);
        if (dialog) {
            const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
            Save(GrabUntil(*m_program,
                           [&](const QImage& s) {
                               return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) >
                                      face.width() * face.height() / 3;
                           },
                           10s),
                 picture);
        }
        return dialog;
    }
    // The screen once the message's blue caption stands painted (bounded).
    QImage Painted(const XSession::Window& w)
    {
        const QRect caption(w.x, w.y, w.width, 16);
        return GrabUntil(*m_program,
                         [&](const QImage& s) {
                             return CountIn(s, caption, [](QRgb c) { return qBlue(c) > qRed(c) + 60; }) >
                                    caption.width() * 8;
                         },
                         30s);
    }
    bool IsOpen(const std::string& title)
    {
        const std::vector<XSession::Window> open = m_x->WindowsOf(m_program->pid());
        return std::any_of(open.begin(), open.end(), [&](const XSession::Window& w) { return w.title == title; });
    }
    bool WaitGone(const std::string& title)
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            if (!IsOpen(title))
                return true;
            m_x->GrabScreen();
        }
        return false;
    }
};

TEST_F(AddStockToAlarmTest, TheBoardsAndTheChartsMenusPutTheirStockIntoAnAlarm)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "the program did not show its board";

    // The board's first row, then its menu: 加入预警 follows 批量加入板块.
    Click(*m_window, kFirstRowX - m_window->x, kFirstRowY - m_window->y);
    ASSERT_TRUE(ChooseFromMenu(QPoint(kFirstRowX, kFirstRowY), std::vector<unsigned long>(9, XK_Down),
                               "add-alarm-board-menu.png"))
        << "no menu on a board row";
    m_x->PressKey(m_window->id, XK_Return);
    std::optional<XSession::Window> dialog = WaitForAddDialog("600000", "add-alarm-board.png");
    ASSERT_TRUE(dialog) << "加入预警 opened no dialog on 600000; see "
                        << KeepPicture(m_x->GrabScreen(), "add-alarm-board-none.png");

    // No alarm yet: 新建 closes the dialog first, then the definition opens.
    const DialogScale boardUnits{*dialog, 330, 170};
    QPoint at = boardUnits.At(265 + 29, 56 + 7);
    Click(*dialog, at.x(), at.y());
    std::optional<XSession::Window> definition = m_x->WaitForWindowTitled(*m_program, "选股条件设定", 30s);
    ASSERT_TRUE(definition) << "新建 opened no alarm definition; see "
                            << KeepPicture(m_x->GrabScreen(), "add-alarm-no-definition.png");
    EXPECT_FALSE(IsOpen(dialog->title)) << "the dialog stood beside the definition";
    const DialogScale definitionUnits{*definition, 420, 250};
    // The stock list holds the board's stock: dark text on the list's white.
    const QRect face(definition->x, definition->y, definition->width, definition->height);
    const QRect stocks = definitionUnits.OnScreen(164 + 4, 100 + 14, 164 + 150, 100 + 24);
    const auto ink = [](QRgb c) { return qGray(c) < 80; };
    const auto light = [](QRgb c) { return Luminance(c) > 180; };
    const QImage defining = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return CountIn(s, face, light) > face.width() * face.height() / 3 && CountIn(s, stocks, ink) > 20;
        },
        30s);
    Save(defining, "add-alarm-definition.png");
    EXPECT_GT(CountIn(defining, stocks, ink), 20) << "the definition holds no stock; see "
                                                  << KeepPicture(defining, "add-alarm-definition-empty.png");
    // The picker's first condition, then 确定.
    const QPoint nameTopLeft = definitionUnits.At(208, 83);
    const QPoint nameBottomRight = definitionUnits.At(324, 93);
    const QRect name(definition->x + nameTopLeft.x(), definition->y + nameTopLeft.y(),
                     nameBottomRight.x() - nameTopLeft.x(), nameBottomRight.y() - nameTopLeft.y());
    const auto named = [&](const QImage& s) { return CountIn(s, name, ink) > 40; };
    QImage picked;
    for (int attempt = 0; attempt < 3 && !named(picked); ++attempt) {
        at = definitionUnits.At(7 + 60, 7 + 33);
        Click(*definition, at.x(), at.y());
        picked = GrabUntil(*m_program, named, 10s);
    }
    ASSERT_TRUE(named(picked)) << "no condition chosen; see " << KeepPicture(picked, "add-alarm-no-condition.png");
    at = definitionUnits.At(310 + 25, 229 + 7);
    Click(*definition, at.x(), at.y());
    ASSERT_TRUE(WaitGone("选股条件设定")) << "确定 left the definition open";

    // The day chart of 600036: its menu's 加入预警 (above 所属板块, 加入到板块,
    // 加入到自选板块 and 画线工具 at the foot) lists the new alarm.
    // The board's third row (600036), then Return until its day chart stands.
    m_x->Click(m_window->id, kFirstRowX - m_window->x, kFirstRowY + 2 * kRowPitch - m_window->y);
    QImage chart;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended() && !ShowsDayChart(chart)) {
        m_x->PressKey(m_window->id, XK_Return);
        chart = GrabUntil(*m_program, &ShowsDayChart, 5s);
    }
    ASSERT_TRUE(ShowsDayChart(chart)) << "no day chart of 600036; see " << KeepPicture(chart, "add-alarm-no-chart.png");
    const std::vector<unsigned long> toAlarm{XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Return};
    ASSERT_TRUE(ChooseFromMenu(QPoint(500, 420), toAlarm, "add-alarm-chart-menu.png")) << "no menu on the day chart";
    dialog = WaitForAddDialog("600036", "add-alarm-chart.png");
    ASSERT_TRUE(dialog) << "加入预警 of the chart opened no dialog on 600036; see "
                        << KeepPicture(m_x->GrabScreen(), "add-alarm-chart-none.png");
    const DialogScale chartUnits{*dialog, 330, 170};
    const QRect firstRow = chartUnits.OnScreen(7 + 20, 20 + 14, 7 + 240, 20 + 24);
    const QImage listed = GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, firstRow, ink) > 20; }, 30s);
    ASSERT_GT(CountIn(listed, firstRow, ink), 20) << "the alarm is not listed; see "
                                                  << KeepPicture(listed, "add-alarm-not-listed.png");

    // A double click on the alarm adds the stock: the dialog closes with the news.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const QPoint row = chartUnits.At(7 + 60, 20 + 19);
    mouse.Click(dialog->x + row.x(), dialog->y + row.y(), 2);
    std::optional<XSession::Window> news = m_x->WaitForWindowTitled(*m_program, "提示...", 30s);
    ASSERT_TRUE(news) << "no message after the double click; see " << KeepPicture(m_x->GrabScreen(), "add-alarm-no-news.png");
    Save(Painted(*news), "add-alarm-added.png");
    EXPECT_FALSE(IsOpen(dialog->title)) << "the dialog stayed open after adding";
    m_x->PressKey(news->id, XK_Return);
    ASSERT_TRUE(WaitGone("提示..."));

    // Once more: the alarm holds 600036 now; the dialog stays for another choice.
    ASSERT_TRUE(ChooseFromMenu(QPoint(500, 420), toAlarm, "add-alarm-chart-menu-again.png"));
    dialog = WaitForAddDialog("600036", "add-alarm-chart-again.png");
    ASSERT_TRUE(dialog) << "the second 加入预警 opened no dialog";
    const DialogScale againUnits{*dialog, 330, 170};
    const QRect againRow = againUnits.OnScreen(7 + 20, 20 + 14, 7 + 240, 20 + 24);
    GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, againRow, ink) > 20; }, 30s);
    const QPoint again = againUnits.At(7 + 60, 20 + 19);
    mouse.Click(dialog->x + again.x(), dialog->y + again.y(), 2);
    news = m_x->WaitForWindowTitled(*m_program, "提示...", 30s);
    ASSERT_TRUE(news) << "no message for a stock already in the alarm";
    Save(Painted(*news), "add-alarm-already.png");
    EXPECT_TRUE(IsOpen(dialog->title)) << "the dialog closed although nothing was added";
    m_x->PressKey(news->id, XK_Return);
    ASSERT_TRUE(WaitGone("提示..."));
    EXPECT_TRUE(IsOpen(dialog->title)) << "the dialog closed after the message";
    m_x->PressKey(dialog->id, XK_Escape);
}

}  // namespace
