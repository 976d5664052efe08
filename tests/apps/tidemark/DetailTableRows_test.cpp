// The rows of the detail tables of the day so far, read off the screen of
// the running program and checked against the demo data root the loopback
// quote server answers from, the market standing at noon: F1 on a stock's
// minute chart lists its trades (the newest last, with its bid, ask and
// lots), and F1 on the index's minute chart the index's minutes
// (the newest with its cumulative volume and the minute's); F2 lists every
// price the stock traded at so far, from the day's low to its high, each
// with the lots traded there.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "tests/apps/tidemark/GridFigures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"

namespace {

using namespace e2e;

// The page below the menu band, left of the scroll bar.
const QRect kPage(0, 110, 1262, 820);
// The minute index the market stands at.
constexpr int kNoon = 119;
constexpr int kTick = 24;

bool ShowsTable(const QImage& s) { return !ShowsDayChart(s) && CountIn(s, kPage, &IsUpOrDown) > 1000; }

class DetailTableRowsTest : public ConnectedScreenTest {
protected:
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(30s);
        }
    }
    // The market at noon and 600000's chart on its minutes.
    void OpenMinuteChartAtNoon()
    {
        ASSERT_NO_FATAL_FAILURE(StartConnected());
        SetGlyphDisplay(m_xvfb->name());
        ASSERT_TRUE(m_server->Command("replay " + std::to_string(kNoon))) << "the quote server took no command";
        ASSERT_TRUE(m_server->WaitLine("REPLAY " + std::to_string(kNoon) + " ", 30s)) << "the market stands at noon";
        ASSERT_NO_FATAL_FAILURE(OpenChart(*m_program, *m_window, "600000", "detail-rows-"));
        if (ShowsDayChart(m_x->GrabScreen())) {
            m_x->PressKey(m_window->id, XK_F5);
            const QImage minutes = GrabUntil(*m_program, [](const QImage& s) { return !ShowsDayChart(s); }, 30s);
            ASSERT_FALSE(ShowsDayChart(minutes)) << "F5 left the day chart; see "
                                                 << KeepPicture(minutes, "detail-rows-f5.png");
        }
    }
    // The table that the key brings, once a line holds the text (bounded).
    // (`newest`: the text is looked for from the bottom up) in the area.
    QImage TableWith(unsigned long key, const std::string& text, const std::string& picture, bool newest,
                     const QRect& area = kPage)
    {
        m_x->PressKey(m_window->id, key);
        QImage screen = GrabUntil(*m_program, &ShowsTable, 60s);
        if (LineHolding(screen, area, text, nullptr, newest).empty())
            screen = GrabUntil(
                *m_program, [&](const QImage& s) { return !LineHolding(s, area, text, nullptr, newest).empty(); }, 20s);
        Save(screen, picture);
        return screen;
    }
    std::string TickFile(const std::string& market, const std::string& code) const
    {
        return ReadFileBytes(m_root / "data" / market / "TICK" / (code + ".tik"));
    }
};

TEST_F(DetailTableRowsTest, TheTradesAreTheDaysTicksSoFar)
{
    ASSERT_NO_FATAL_FAILURE(OpenMinuteChartAtNoon());
    // The demo's ticks of the day (24 bytes: minute index, second, price,
    // the day's volume in shares, bid, ask); the server sends those up to noon.
    const std::string db = TickFile("国内股票-上证证券", "600000");
    int stored = 0;
    const int32_t at = NewestDayOffset(db, &stored);
    ASSERT_GT(at, 0) << "no ticks in the data root";
    int last = -1;
    for (int k = 0; k < stored; ++k) {
        const size_t tick = static_cast<size_t>(at) + static_cast<size_t>(k) * kTick;
        if (At<uint16_t>(db, tick) > kNoon)
            break;
        last = k;
    }
    ASSERT_GT(last, 0) << "no ticks before noon";
    const size_t newest = static_cast<size_t>(at) + static_cast<size_t>(last) * kTick;
    const size_t previous = newest - kTick;
    // Bid, ask and the lots of the newest trade.
    const std::string trade = PriceText(At<int32_t>(db, newest + 12)) + PriceText(At<int32_t>(db, newest + 16)) +
                              std::to_string((At<int32_t>(db, newest + 8) - At<int32_t>(db, previous + 8)) / 100);

    const QImage trades = TableWith(XK_F1, trade, "detail-rows-trades.png", true);
    EXPECT_FALSE(LineHolding(trades, kPage, trade, nullptr, true).empty())
        << "no trade with bid, ask and lots " << trade << "; see " << KeepPicture(trades, "detail-rows-trades.png");
}

TEST_F(DetailTableRowsTest, ThePriceTableHasARowForEachPriceTradedWithItsLots)
{
    ASSERT_NO_FATAL_FAILURE(OpenMinuteChartAtNoon());
    // The lots traded at each price up to noon, from the demo's ticks (the
    // day's cumulative shares, 100 a lot, at +8).
    const std::string db = TickFile("国内股票-上证证券", "600000");
    int stored = 0;
    const int32_t at = NewestDayOffset(db, &stored);
    ASSERT_GT(at, 0) << "no ticks in the data root";
    std::map<int32_t, int64_t> lotsAt;
    int32_t shares = 0;
    for (int k = 0; k < stored; ++k) {
        const size_t tick = static_cast<size_t>(at) + static_cast<size_t>(k) * kTick;
        if (At<uint16_t>(db, tick) > kNoon)
            break;
        lotsAt[At<int32_t>(db, tick + 4)] += (At<int32_t>(db, tick + 8) - shares) / 100;
        shares = At<int32_t>(db, tick + 8);
    }
    ASSERT_GT(lotsAt.size(), 2u) << "too few prices traded by noon";
    // No price between the day's low and high so far is left out.
    for (int32_t price = lotsAt.begin()->first; price <= lotsAt.rbegin()->first; price += 10)
        EXPECT_TRUE(lotsAt.count(price)) << "the demo never trades at " << PriceText(price);

    const int32_t top = lotsAt.rbegin()->first;
    const QImage table = TableWith(XK_F2, PriceText(top), "detail-rows-prices.png", false);
    const std::string picture = KeepPicture(table, "detail-rows-prices.png");
    for (const auto& [price, lots] : lotsAt) {
        const std::string line = LineHolding(table, kPage, PriceText(price));
        EXPECT_FALSE(line.empty()) << "no row for " << PriceText(price) << "; see " << picture;
        EXPECT_NE(line.find(std::to_string(lots)), std::string::npos)
            << "the row of " << PriceText(price) << " reads " << line << ", not its " << lots << " lots; see "
            << picture;
    }
}

TEST_F(DetailTableRowsTest, TheIndexsMinutesAreItsDaySoFar)
{
    ASSERT_NO_FATAL_FAILURE(OpenMinuteChartAtNoon());
    // The demo index's minutes (16 bytes: value, volume, turnover, rising
    // and falling stocks); the server sends those up to noon.
    const std::string db = TickFile("国内股票-上证证券", "1A0001");
    int stored = 0;
    const int32_t at = NewestDayOffset(db, &stored);
    ASSERT_GT(stored, kNoon) << "no minutes of the index in the data root";
    // Its cumulative volume and the minute's, in hundreds, end the row.
    const size_t newest = static_cast<size_t>(at) + kNoon * 16;
    const int32_t total = At<int32_t>(db, newest + 4);
    const std::string counts =
        std::to_string((total + 50) / 100) + std::to_string((total - At<int32_t>(db, newest - 12) + 50) / 100);

    m_x->PressKey(m_window->id, XK_F3);
    const QImage chart = GrabUntil(*m_program, [](const QImage& s) { return !ShowsDayChart(s); }, 30s);
    ASSERT_FALSE(ShowsDayChart(chart)) << "F3 left no minute chart";
    const QImage minutes = TableWith(XK_F1, counts, "detail-rows-index.png", true);
    const std::string row = LineHolding(minutes, kPage, counts, nullptr, true);
    EXPECT_FALSE(row.empty()) << "no minute with the volumes " << counts << "; see "
                              << KeepPicture(minutes, "detail-rows-index.png");
}

}  // namespace
