// The history window of the running program: on the day chart of 600000
// the cursor goes back a bar (Left, Left) and Enter opens the window of that
// past day, captioned with its date and weekday: the day's minutes on the
// left; on the right the day's quote page alone, one tab on its strip and
// the quote table above it. PgUp there steps the chart's cursor back a bar
// and shows that day.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <optional>
#include <utility>
#include <regex>
#include <string>

#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/support/Pictures.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

// The program's window captioned with a day, "YYYY/MM/DD" and a weekday.
std::optional<XSession::Window> DayWindow(XSession& x, Process& program, unsigned long mainWindow)
{
    static const std::regex day(R"(^\d{4}/\d{2}/\d{2} .+)");
    for (const XSession::Window& w : x.WindowsOf(program.pid()))
        if (w.id != mainWindow && std::regex_match(w.title, day))
            return w;
    return std::nullopt;
}

bool IsTitleYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100; }
bool IsLight(QRgb c) { return qGray(c) > 150; }

// The right cell of the history window: its right 200 pixels below the
// caption and the menu.
QRect RightCell(const XSession::Window& w) { return QRect(w.x + w.width - 205, w.y + 40, 200, w.height - 45); }
// The strip along the right cell's foot.
QRect RightStrip(const XSession::Window& w)
{
    const QRect cell = RightCell(w);
    return QRect(cell.left(), cell.bottom() - 22, cell.width(), 22);
}

// The columns of the area holding light text; {first, last}, {-1, -1} when none.
std::pair<int, int> LightColumns(const QImage& s, const QRect& area)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        if (CountIn(s, QRect(x, area.top(), 1, area.height()), &IsLight) > 0) {
            first = first < 0 ? x : first;
            last = x;
        }
    return {first, last};
}

class HistoryDayWindowTest : public DayChartScreenTest {};

TEST_F(HistoryDayWindowTest, EnterOnAPastBarOpensItsDayWithTheQuotePageOnTheRightAndPgUpGoesADayBack)
{
    m_x->PressKey(m_window->id, XK_Left);
    m_x->PressKey(m_window->id, XK_Left);
    m_x->PressKey(m_window->id, XK_Return);
    std::optional<XSession::Window> history;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (!history && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        m_x->GrabScreen();
        history = DayWindow(*m_x, *m_program, m_window->id);
    }
    ASSERT_TRUE(history) << "Enter opened no day's window: " << KeepPicture(m_x->GrabScreen(), "history-none.png");
    const XSession::Window w = *history;
    const QRect cell = RightCell(w);
    // The quote page's title (the stock in yellow), the day's trade price
    // in the rising red beside 成交, nothing below the table (no ticks).
    auto title = [&](const QImage& s) { return CountIn(s, QRect(cell.left(), cell.top(), cell.width(), 30), &IsTitleYellow); };
    auto dayPrice = [&](const QImage& s) { return CountIn(s, QRect(cell.left() + 40, w.y + 255, 70, 20), &IsUpOrDown); };
    auto belowTable = [&](const QImage& s) { return CountIn(s, QRect(cell.left(), w.y + 390, cell.width(), 70), &IsLight); };
    // The strip holds the quote page's tab alone, at its left end.
    auto tabs = [&](const QImage& s) { return LightColumns(s, QRect(cell.left(), w.y + w.height - 20, cell.width(), 12)); };
    // The left cell: the day's price line.
    auto dayLine = [&](const QImage& s) {
        return CountIn(s, QRect(w.x + 70, w.y + 55, 260, 250), [](QRgb c) { return qGray(c) > 200 && qBlue(c) > 200; });
    };
    auto shown = [&](const QImage& s) {
        const auto [first, last] = tabs(s);
        return title(s) > 100 && dayPrice(s) > 40 && first >= 0 && last - first < 30 && dayLine(s) > 300;
    };
    const QImage s = GrabUntil(*m_program, shown, 30s);
    const std::string picture = KeepPicture(s, "history-window.png");
    EXPECT_GT(title(s), 100) << "no quote title in the right cell: " << picture;
    EXPECT_GT(dayPrice(s), 40) << "the day's answer did not fill the quote table: " << picture;
    EXPECT_EQ(belowTable(s), 0) << "the right cell shows more than the quote page: " << picture;
    const auto [first, last] = tabs(s);
    EXPECT_GE(first, cell.left()) << "no tab on the right cell's strip: " << picture;
    EXPECT_LT(last - first, 30) << "the strip holds more than the quote page's tab: " << picture;
    EXPECT_GT(dayLine(s), 300) << "no price line of the day on the left: " << picture;

    // PgUp steps the chart's cursor a bar back, and the window shows that day.
    m_x->PressKey(w.id, XK_Prior);
    std::optional<XSession::Window> before;
    const auto stepped = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < stepped && !m_program->Ended()) {
        m_x->GrabScreen();
        before = DayWindow(*m_x, *m_program, m_window->id);
        if (before && before->title < w.title)
            break;
    }
    ASSERT_TRUE(before) << "the day's window went: " << KeepPicture(m_x->GrabScreen(), "history-gone.png");
    EXPECT_LT(before->title, w.title) << "PgUp did not show the day before " << w.title << ": "
                                      << KeepPicture(m_x->GrabScreen(), "history-previous.png");
}

}  // namespace
