// The history window of the running program: on the day chart of 600000
// the cursor goes back a bar (Left, Left) and Enter opens the window of that
// past day, captioned with its date and weekday: the day's minutes on the
// left; on the right the day's quote page alone, one tab on its strip and
// the quote table above it. PgUp there steps the chart's cursor back a bar
// and shows that day. The day's chart measures its percentages from that
// day's previous close; 自定义 in the window's menu picks a day in the date
// dialog.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <regex>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/apps/tidemark/ScreenText.h"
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

// The centre of the n-th item (from 0) of the window's menu bar, below its
// caption: runs of columns with dark text, apart by wider gaps.
std::optional<QPoint> MenuItemCentre(const QImage& s, const XSession::Window& w, int n)
{
    const int top = w.y + 24, bottom = w.y + 40;
    int runs = 0, start = -1, gap = 0;
    for (int x = w.x + 2; x < w.x + w.width - 2; ++x) {
        const bool dark = CountIn(s, QRect(x, top, 1, bottom - top), [](QRgb c) { return Luminance(c) < 90; }) > 0;
        if (dark) {
            start = start < 0 ? x : start;
            gap = 0;
        } else if (start >= 0 && ++gap > 8) {
            if (runs++ == n)
                return QPoint((start + x - gap) / 2, (top + bottom) / 2);
            start = -1;
        }
    }
    return std::nullopt;
}

class HistoryDayWindowTest : public DayChartScreenTest {
protected:
    // Left, Left and Enter on the day chart: the window of the day before
    // the last, waited for.
    std::optional<XSession::Window> OpenDayBeforeLast()
    {
        m_x->PressKey(m_window->id, XK_Left);
        m_x->PressKey(m_window->id, XK_Left);
        m_x->PressKey(m_window->id, XK_Return);
        return WaitDayWindow([](const XSession::Window&) { return true; });
    }
    // The day's window once its caption passes the test; nullopt when it
    // does not within the time.
    template <class Accept>
    std::optional<XSession::Window> WaitDayWindow(Accept accept)
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            m_x->GrabScreen();
            if (std::optional<XSession::Window> w = DayWindow(*m_x, *m_program, m_window->id); w && accept(*w))
                return w;
        }
        return std::nullopt;
    }
};

TEST_F(HistoryDayWindowTest, EnterOnAPastBarOpensItsDayWithTheQuotePageOnTheRightAndPgUpGoesADayBack)
{
    const std::optional<XSession::Window> history = OpenDayBeforeLast();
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

// YYYYMMDD of a day window's caption ("2024/05/09 四"); 0 when it is not one.
int32_t CaptionDate(const std::string& title)
{
    int y = 0, m = 0, d = 0;
    return std::sscanf(title.c_str(), "%d/%d/%d", &y, &m, &d) == 3 ? y * 10000 + m * 100 + d : 0;
}

// The close of the day before the date in the stock's day bars of the root
// (prices in thousandths); 0 when the file or the day is missing.
int32_t PreviousClose(const std::filesystem::path& dayFile, int32_t date)
{
    const std::string bytes = ReadFile(dayFile);
    std::vector<KLineRecord> bars(bytes.size() / sizeof(KLineRecord));
    std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(KLineRecord));
    for (size_t i = 1; i < bars.size(); ++i)
        if (bars[i].m_nDate == date)
            return bars[i - 1].m_nClose;
    return 0;
}

bool IsReferenceInk(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// The label of an axis drawn in the colour of the reference (white: neither
// up nor down), read in the axis face; a label's whole text is matched as a
// run too, as the face spaces it.
std::string ReferenceLabel(const QImage& s, const QRect& axis, const char* label)
{
    std::vector<Glyph> glyphs =
        Glyphs(Face("Liberation Sans", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "%", "-", "+"});
    glyphs.push_back(Render(Face("Liberation Sans", 12), label));
    for (int y = axis.top(); y <= axis.bottom(); ++y)
        if (CountIn(s, QRect(axis.left(), y, axis.width(), 1), &IsReferenceInk) > 0) {
            std::string best;
            for (int top = y - 6; top <= y + 2; ++top) {
                std::string text = ReadLine(s, QRect(axis.left(), top, axis.width(), kGlyphCellHeight), &IsReferenceInk, glyphs);
                std::erase(text, ' ');
                if (text.size() > best.size())
                    best = text;
            }
            return best;
        }
    return {};
}

// The past day's minute chart marks its previous close, not the stock's
// latest one: the price label in the reference's colour reads the close
// of the day before it, and the percent axis beside it "0.00%".
TEST_F(HistoryDayWindowTest, APastDaysChartMeasuresItsPercentagesFromThatDaysPreviousClose)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> history = OpenDayBeforeLast();
    ASSERT_TRUE(history) << "Enter opened no day's window: " << KeepPicture(m_x->GrabScreen(), "history-reference-none.png");
    const XSession::Window w = *history;
    const int32_t date = CaptionDate(w.title);
    const int32_t close = PreviousClose(m_root.path() / "data/国内股票-上证证券/day/600000.day", date);
    ASSERT_GT(close, 0) << "no day before " << w.title << " in the root's day bars";
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", close / 1000.0);

    // Inside the window's frame: the price labels left of the plot, the
    // percentages right of it, left of the right cell.
    const QRect prices(w.x + 8, w.y + 50, 62, 260);
    const QRect percents(w.x + w.width - 254, w.y + 50, 50, 260);
    auto marked = [&](const QImage& s) {
        return ReferenceLabel(s, prices, expected) == expected && ReferenceLabel(s, percents, "0.00%") == "0.00%";
    };
    const QImage s = GrabUntil(*m_program, marked, 30s);
    const std::string picture = KeepPicture(s, "history-reference.png");
    EXPECT_EQ(ReferenceLabel(s, prices, expected), expected) << "the 0% line is not at the previous close of " << w.title << ": " << picture;
    EXPECT_EQ(ReferenceLabel(s, percents, "0.00%"), "0.00%") << picture;
}

// 自定义 in the window's menu opens the date dialog on the day shown; the
// day before picked there (Right, Right to the day, Down) and OK show that day.
TEST_F(HistoryDayWindowTest, TheCustomMenuItemPicksTheDayInTheDateDialog)
{
    const std::optional<XSession::Window> history = OpenDayBeforeLast();
    ASSERT_TRUE(history) << "Enter opened no day's window: " << KeepPicture(m_x->GrabScreen(), "history-pick-none.png");
    const XSession::Window w = *history;
    const QImage s = GrabUntil(*m_program, [&](const QImage& g) { return MenuItemCentre(g, w, 2).has_value(); }, 30s);
    const std::optional<QPoint> item = MenuItemCentre(s, w, 2);
    ASSERT_TRUE(item) << "no third item on the window's menu bar: " << KeepPicture(s, "history-pick-menu.png");
    m_x->Click(w.id, item->x() - w.x, item->y() - w.y);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "选择日期", 30s);
    ASSERT_TRUE(dialog) << "自定义 opened no date dialog: " << KeepPicture(m_x->GrabScreen(), "history-pick-no-dialog.png");
    // The dialog drawn: its face with the picker's white field on it.
    const QRect box(dialog->x, dialog->y, dialog->width, dialog->height);
    const QImage shownDialog =
        GrabUntil(*m_program, [&](const QImage& g) { return CountIn(g, box, [](QRgb c) { return qGray(c) > 250; }) > 400; }, 30s);
    KeepPicture(shownDialog, "history-pick-dialog.png");
    m_x->PressKey(dialog->id, XK_Right);
    m_x->PressKey(dialog->id, XK_Right);
    m_x->PressKey(dialog->id, XK_Down);
    m_x->PressKey(dialog->id, XK_Return);

    const int32_t shown = CaptionDate(w.title);
    const std::optional<XSession::Window> picked =
        WaitDayWindow([&](const XSession::Window& v) { return CaptionDate(v.title) != shown; });
    ASSERT_TRUE(picked) << "the picked day did not show: " << KeepPicture(m_x->GrabScreen(), "history-pick-after.png");
    KeepPicture(m_x->GrabScreen(), "history-picked.png");
    EXPECT_EQ(CaptionDate(picked->title), shown - 1) << picked->title << " after " << w.title;
}

}  // namespace
