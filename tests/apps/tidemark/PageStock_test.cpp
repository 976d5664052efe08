// A chart page follows one current stock in all it shows, on the loopback
// quote server: after PgDn and PgUp on the day chart, a code typed on a
// board, and F5 either way, the right bar names the stock the chart shows
// and its quote table shows that stock's quote (its answer, not dashes); the
// 窗口 menu lists the page by its caption, which names the stock. A new
// trading day of the replay starts the minute chart empty again.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

constexpr int kWindowMenu = 5;  // 报价, 分析, 资讯, 工具, 公式, 窗口

bool IsTitleYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100; }

// The right bar's title row: the stock's code in the title's yellow; its
// quote table below.
const QRect kRightTitle(1280 - 226, 60, 226, 120);
const QRect kRightTable(1280 - 226, 120, 226, 400);
// The quote table's ask and bid rows alone (their prices red or green),
// above the small minute chart and the trades below them.
const QRect kQuoteRows(1280 - 226, 140, 226, 180);
int QuoteRowsInk(const QImage& s) { return CountIn(s, kQuoteRows, IsUpOrDown); }

// The code the right bar's title shows; empty while none reads.
std::string RightCode(const QImage& s)
{
    static const std::vector<Glyph> digits =
        Glyphs(Face("DejaVu Sans Mono", 16, true), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    for (int y = kRightTitle.top(); y + kGlyphCellHeight <= kRightTitle.bottom(); ++y) {
        std::string line = ReadLine(s, QRect(kRightTitle.left(), y, kRightTitle.width(), kGlyphCellHeight),
                                    &IsTitleYellow, digits);
        std::erase(line, ' ');
        if (line.size() == 6)
            return line;
    }
    return {};
}

bool IsMenuText(QRgb c) { return Luminance(c) < 90; }

// The rightmost column of the minute chart's white price line in its plot;
// -1 without one.
const QRect kMinutePlot(70, 130, 880, 420);
int PriceLineRight(const QImage& s)
{
    for (int x = kMinutePlot.right(); x >= kMinutePlot.left(); --x)
        if (CountIn(s, QRect(x, kMinutePlot.top(), 1, kMinutePlot.height()),
                    [](QRgb c) { return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220; }) > 0)
            return x;
    return -1;
}

class PageStockTest : public ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        if (!IsSkipped())
            SetGlyphDisplay(m_xvfb->name());
    }
    // The server standing at the opening (no pushes until a test asks, or
    // replaying as the arguments say), the program started and logged in.
    void StartConnected(const std::vector<std::string>& serverArgs = {"--speed", "0"}, int stocks = 60)
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), stocks));
        m_server.emplace(m_root.str(), serverArgs);
        ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
        ASSERT_TRUE(WriteSite(m_root.str(), m_server->port()));
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "no board at the start";
        ASSERT_TRUE(m_server->WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";
    }
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
        }
        ProgramScreenTest::TearDown();
    }

    // The right bar naming a stock other than `not` (any, when empty) and
    // its quote table showing values, waited for (bounded); the last grab.
    QImage RightQuoteOfAnother(const std::string& not_, std::chrono::milliseconds limit = 20s)
    {
        return GrabUntil(*m_program, [&](const QImage& s) { return Quoted(s, not_); }, limit);
    }
    // The digits of the 窗口 menu's rows (its list of the open pages by their
    // captions), read once the menu stands; the menu closed again.
    std::vector<std::string> WindowMenuCodes(const std::string& picture)
    {
        static const std::vector<Glyph> digits =
            Glyphs(Face("AR PL UMing CN", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
        const std::optional<XSession::Window> menu = OpenMenu(*m_program, *m_window, kWindowMenu);
        if (!menu)
            return {};
        const QRect area(menu->x, menu->y, menu->width, menu->height);
        const QImage s = Save(GrabUntil(*m_program, [&](const QImage& g) { return CountIn(g, area, &IsMenuText) > 300; }, 10s),
                              picture);
        std::vector<std::string> codes;
        for (int y = area.top(); y + kGlyphCellHeight <= area.bottom(); ++y) {
            std::string line = ReadLine(s, QRect(area.left(), y, area.width(), kGlyphCellHeight), &IsMenuText, digits);
            std::erase(line, ' ');
            if (line.size() >= 6 && std::find(codes.begin(), codes.end(), line) == codes.end())
                codes.push_back(line);
        }
        m_x->PressKey(m_window->id, XK_Escape);
        return codes;
    }
    static bool Quoted(const QImage& s, const std::string& not_)
    {
        const std::string code = RightCode(s);
        return !code.empty() && code != not_ && QuoteRowsInk(s) > 300;
    }

    testing_support::TempDir m_root;
    std::optional<QuoteServerProcess> m_server;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

// PgDn and PgUp on the day chart: the right bar names the stock the chart
// went to and shows its quote, which then moves with the pushed quotes. The
// stocks lie below the rows the board at the start shows, so no other
// registration than the chart's own brings their pushes.
TEST_F(PageStockTest, PgDnAndPgUpOnTheDayChartBringTheNewStocksLiveQuote)
{
    const std::string start = "600140";
    ASSERT_NO_FATAL_FAILURE(StartConnected({"--speed", "0"}, 130));
    ASSERT_TRUE(m_server->Command("replay 30"));
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, start);
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of " << start;
    const QImage first = RightQuoteOfAnother("");
    ASSERT_EQ(RightCode(first), start) << KeepPicture(first, "page-stock-first.png");

    m_x->PressKey(m_window->id, XK_Next);
    const QImage next = RightQuoteOfAnother(start);
    ASSERT_TRUE(Quoted(next, start)) << "after PgDn the right bar shows no quote of the next stock: "
                                     << KeepPicture(next, "page-stock-pgdn.png");
    const std::string nextCode = RightCode(next);
    // The afternoon's quotes pushed: the next stock's quote table follows.
    ASSERT_TRUE(m_server->Command("replay 150"));
    auto moved = [&](const QImage& s) { return RightCode(s) == nextCode && Differing(next, s, kRightTable) > 200; };
    const QImage pushed = GrabUntil(*m_program, moved, 20s);
    EXPECT_TRUE(moved(pushed)) << "the quote of " << nextCode << " did not move with the pushes: "
                               << KeepPicture(pushed, "page-stock-pgdn-pushed.png");

    m_x->PressKey(m_window->id, XK_Prior);
    const QImage back = RightQuoteOfAnother(nextCode);
    EXPECT_EQ(RightCode(back), start) << KeepPicture(back, "page-stock-pgup.png");
    EXPECT_TRUE(Quoted(back, nextCode)) << "after PgUp the right bar shows no quote of " << start << ": "
                                        << KeepPicture(back, "page-stock-pgup.png");
}

// The 窗口 menu lists the chart page by its caption, which names the stock
// the page went to.
TEST_F(PageStockTest, TheWindowMenuNamesTheStockThePageWentTo)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 600000";
    auto names = [](const std::vector<std::string>& rows, const std::string& code) {
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(code) != std::string::npos; });
    };
    ASSERT_TRUE(names(WindowMenuCodes("page-stock-menu-before.png"), "600000")) << "the 窗口 menu names no 600000";

    m_x->PressKey(m_window->id, XK_Next);
    const QImage next = RightQuoteOfAnother("600000");
    const std::string code = RightCode(next);
    ASSERT_FALSE(code.empty()) << KeepPicture(next, "page-stock-menu-next.png");
    const std::vector<std::string> after = WindowMenuCodes("page-stock-menu-after.png");
    EXPECT_TRUE(names(after, code)) << "the 窗口 menu does not name " << code;
    EXPECT_FALSE(names(after, "600000")) << "the 窗口 menu still names 600000";
}

// The replay going back to the opening is a new trading day: the minute
// chart that showed the day up to the afternoon starts again from its first
// minute instead of drawing the opening onto the old day's last minute.
TEST_F(PageStockTest, ANewTradingDayStartsTheMinuteChartAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 200"));
    ASSERT_TRUE(ChooseInWizard(*m_program, *m_window, "600000"));
    // The page opens on the chart kind it showed last: F5 turns a day chart
    // to the minutes.
    const QImage opened = GrabUntil(*m_program, [](const QImage& s) { return ShowsDayChart(s) || ShowsMinuteChart(s); }, 60s);
    if (!ShowsMinuteChart(opened))
        m_x->PressKey(m_window->id, XK_F5);
    auto afternoon = [](const QImage& s) { return ShowsMinuteChart(s) && PriceLineRight(s) > kMinutePlot.center().x(); };
    const QImage day = Save(GrabUntil(*m_program, afternoon, 60s), "page-stock-minutes-day.png");
    ASSERT_TRUE(afternoon(day)) << "no minute chart of the day so far";

    ASSERT_TRUE(m_server->Command("replay 0"));
    ASSERT_TRUE(m_server->WaitLine("NEWDAY", 10s));
    auto opening = [](const QImage& s) {
        const int right = PriceLineRight(s);
        return ShowsMinuteChart(s) && right < kMinutePlot.left() + kMinutePlot.width() / 10;
    };
    const QImage again = GrabUntil(*m_program, opening, 20s);
    EXPECT_TRUE(opening(again)) << "the minute chart kept the old day: " << KeepPicture(again, "page-stock-minutes-new-day.png");
}

// F5 either way and a code typed on the board: after each, the right bar,
// its quote and the page's caption (as the 窗口 menu lists it) name the
// stock the chart shows.
TEST_F(PageStockTest, EveryRoadToAStockShowsItInTheChartTheRightBarAndTheCaption)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 30"));
    auto names = [](const std::vector<std::string>& rows, const std::string& code) {
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(code) != std::string::npos; });
    };
    auto expectShown = [&](const std::string& code, const std::string& other, const std::string& road) {
        const QImage s = GrabUntil(*m_program, [&](const QImage& g) { return RightCode(g) == code && RightTableInk(g) > 300; }, 20s);
        EXPECT_EQ(RightCode(s), code) << road << ": " << KeepPicture(s, "page-stock-road.png");
        EXPECT_GT(RightTableInk(s), 300) << road << ": no quote of " << code << " in " << KeepPicture(s, "page-stock-road.png");
        const std::vector<std::string> rows = WindowMenuCodes("page-stock-road-menu.png");
        EXPECT_TRUE(names(rows, code)) << road << ": the caption does not name " << code;
        EXPECT_FALSE(names(rows, other)) << road << ": the caption still names " << other;
    };
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "601318");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 601318";
    expectShown("601318", "600036", "the wizard's code");

    m_x->PressKey(m_window->id, XK_F5);
    ASSERT_TRUE(ShowsMinuteChart(GrabUntil(*m_program, &ShowsMinuteChart, 30s))) << "F5 showed no minute chart";
    expectShown("601318", "600036", "F5 to the minutes");
    m_x->PressKey(m_window->id, XK_F5);
    ASSERT_TRUE(ShowsDayChart(GrabUntil(*m_program, &ShowsDayChart, 30s))) << "F5 showed no day chart";
    expectShown("601318", "600036", "F5 back to the days");

    // Esc goes back to the board; a code typed there opens its stock in the chart page.
    m_x->PressKey(m_window->id, XK_Escape);
    const QImage board = GrabUntil(*m_program, &ShowsBoard, 30s);
    ASSERT_TRUE(ShowsBoard(board)) << "Esc did not show the board: " << KeepPicture(board, "page-stock-board.png");
    ASSERT_NO_FATAL_FAILURE(TypeCode(*m_program, *m_window, "600036", "page-stock-board-wizard.png"));
    const QImage typed = GrabUntil(*m_program, [](const QImage& s) { return ShowsDayChart(s) || ShowsMinuteChart(s); }, 30s);
    ASSERT_TRUE(ShowsDayChart(typed) || ShowsMinuteChart(typed)) << KeepPicture(typed, "page-stock-typed.png");
    expectShown("600036", "601318", "a code typed on the board");
}

}  // namespace
