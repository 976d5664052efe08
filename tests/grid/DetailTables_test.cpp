// The detail tables of one stock: the day's ticks, the price distribution
// and the index minutes, fed the answers and pushes the page hands them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "grid/detail/GridMajorIndexDetail.h"
#include "grid/detail/GridSpread.h"
#include "grid/detail/GridTrendDetail.h"
#include "tests/support/MessageLoop.h"

namespace {

template <typename T>
void Put(std::vector<uint8_t>& packet, size_t at, T value)
{
    std::memcpy(packet.data() + at, &value, sizeof value);
}

TickRecord Tick(uint16_t minute, uint8_t second, int32_t price, int32_t total, int32_t bid = 0, int32_t ask = 0)
{
    TickRecord t;
    t.minute = minute;
    t.second = second;
    t.price = price;
    t.volume = total;
    t.bid = bid;
    t.ask = ask;
    return t;
}

template <typename Table>
class DetailTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::InstallMarketStocks(3, 10000);
        // Two sessions of the day, 09:30-11:30 and 13:00-15:00, 241 minutes.
        SubMarketInfo* sub = GetSubMarketInfo(0x1101);
        ASSERT_NE(sub, nullptr);
        sub->m_nLastMinute = 240;
        sub->m_sessions[0] = {570, 690};
        sub->m_sessions[1] = {780, 900};
        ASSERT_TRUE(m_host.CreateHost(900, 500));
        m_table.m_deleteOnDestroy = 0;
        ReportRequestParam request;
        request.kind = 97;
        request.stock = m_stocks[0]->m_code;
        ASSERT_NE(m_table.Create(CRect(0, 0, 900, 500), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_table.SetRequestParam(request);
    }
    void TearDown() override
    {
        m_table.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
        FreeAllMarkets();
    }
    // The answer to the table's request, as the server sends it.
    std::vector<uint8_t> Answer(uint16_t type, size_t size, uint32_t owner = kOwner)
    {
        std::vector<uint8_t> packet(size, 0);
        Put(packet, 0, type);
        packet[2] = NextRequestSerial(0);
        Put(packet, 4, owner);
        Put(packet, 8, m_stocks[0]->m_code);
        return packet;
    }
    std::vector<uint8_t> TicksAnswer(const std::vector<TickRecord>& ticks, uint32_t owner = kOwner)
    {
        std::vector<uint8_t> packet = Answer(0x0601, 20 + 24 * ticks.size(), owner);
        Put(packet, 16, static_cast<int32_t>(ticks.size()));
        std::memcpy(packet.data() + 20, ticks.data(), 24 * ticks.size());
        return packet;
    }
    // A pushed quote of the stock (0x0A01): minute, price, cumulative
    // volume, best bid and ask.
    std::vector<uint8_t> QuotePush(uint16_t minute, int32_t price, int32_t total, int32_t bid, int32_t ask)
    {
        grid_test::QuoteItem item;
        item.Put(0, m_stocks[0]->m_code);
        item.MinuteIndex(minute);
        item.Quote(grid_test::kPrice, price);
        item.Quote(grid_test::kVolume, total);
        item.Quote(grid_test::kBid1Price, bid);
        item.Quote(grid_test::kAsk1Price, ask);
        std::vector<uint8_t> packet(20 + item.bytes.size(), 0);
        Put<uint16_t>(packet, 0, 0x0A01);
        Put<int32_t>(packet, 16, 1);
        std::memcpy(packet.data() + 20, item.bytes.data(), item.bytes.size());
        return packet;
    }
    int Dispatch(const std::vector<uint8_t>& packet) { return m_table.DispatchAnswer(packet.data(), packet.size(), kOwner); }
    std::string Cell(int row, int id) { return m_table.GetItemText(row, m_table.FindColumnIndex(id)).GetString(); }

    static constexpr uint32_t kOwner = 0x4321;
    std::vector<const CStockInfo*> m_stocks;
    grid_test::HostWnd m_host;
    Table m_table;
};

using TrendDetailTest = DetailTableTest<CGridTrendDetail>;

TEST_F(TrendDetailTest, AskForTheDaysTicksOfItsStock)
{
    int flags = 0;
    const std::vector<uint8_t> request = m_table.BuildDataRequest(kOwner, 7, &flags);
    ASSERT_EQ(request.size(), 28u);
    RequestHeader header;
    std::memcpy(&header, request.data(), sizeof header);
    EXPECT_EQ(header.m_wType, 0x0601);
    EXPECT_EQ(header.m_bySerial, 7);
    EXPECT_EQ(header.m_dwOwner, kOwner);
    EXPECT_TRUE(header.m_stock == m_stocks[0]->m_code);
    EXPECT_EQ(header.m_nCount, 1);
    EXPECT_EQ(std::memcmp(request.data() + 20, &m_stocks[0]->m_code, 8), 0);
}

TEST_F(TrendDetailTest, TakesTheTicksThatTradedAtLeastOneUnit)
{
    // The volume unit of a Shanghai share is 100.
    struct Case {
        const char* what;
        std::vector<TickRecord> ticks;
        std::vector<int32_t> volumes;  // of the rows kept
    };
    const std::vector<Case> cases = {
        {"each growth a trade of its own", {Tick(0, 0, 10100, 500), Tick(1, 0, 10200, 800)}, {500, 300}},
        {"growth below a unit is no row, the next counts on from it",
         {Tick(0, 0, 10100, 500), Tick(0, 9, 10100, 550), Tick(1, 0, 10200, 700)}, {500, 150}},
        {"same volume and price again is dropped", {Tick(0, 0, 10100, 500), Tick(0, 5, 10100, 500)}, {500}},
        {"a price change without volume counts only at the close",
         {Tick(0, 0, 10100, 500), Tick(3, 0, 10300, 500), Tick(240, 0, 10200, 500)}, {500, 0}},
        {"a first tick without volume is dropped before the close", {Tick(0, 0, 10100, 0), Tick(1, 0, 10100, 300)},
         {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Dispatch(TicksAnswer(c.ticks)), 1);
        std::vector<int32_t> kept;
        for (const auto& tick : m_table.GetTicks())
            kept.push_back(tick->volume);
        EXPECT_EQ(kept, c.volumes);
    }
}

TEST_F(TrendDetailTest, RowsShowTimesPricesAndTheTradesSide)
{
    // Previous close 10.000 (price unit 1000): a buy at the ask, then a sell
    // at the bid within the same minute.
    ASSERT_EQ(Dispatch(TicksAnswer({Tick(1, 0, 10100, 1000, 10090, 10100), Tick(1, 5, 10090, 1500, 10080, 10100),
                                    Tick(2, 0, 9900, 1800, 9890, 9900)})),
              1);
    ASSERT_GE(m_table.GetRowCount(), 4);
    EXPECT_EQ(Cell(1, 11000), "09:31");
    EXPECT_EQ(Cell(2, 11000), "   .05");
    EXPECT_EQ(Cell(3, 11000), "09:32");
    EXPECT_EQ(Cell(1, 11001)[0], '+');
    EXPECT_EQ(Cell(3, 11001)[0], '-');
    EXPECT_EQ(Cell(3, 11002)[0], '-');
    EXPECT_EQ(Cell(1, 11005)[0], ' ');  // the first trade has no side
    EXPECT_EQ(Cell(2, 11005)[0], '-');  // at the bid before it: a sell
    EXPECT_EQ(Cell(2, 11005).substr(1), "5");
}

TEST_F(TrendDetailTest, PushedQuotesAppendTicksAndAnotherOwnersAnswerIsLeft)
{
    ASSERT_EQ(Dispatch(TicksAnswer({Tick(1, 0, 10100, 1000)})), 1);
    EXPECT_EQ(Dispatch(TicksAnswer({Tick(1, 0, 10100, 1000), Tick(2, 0, 10100, 2000)}, kOwner + 1)), 0);
    ASSERT_EQ(m_table.GetTicks().size(), 1u);

    ASSERT_EQ(Dispatch(QuotePush(3, 10200, 1600, 10190, 10200)), 1);
    EXPECT_EQ(Dispatch(QuotePush(3, 10200, 1600, 10190, 10200)), 1);  // no new volume: no tick
    ASSERT_EQ(m_table.GetTicks().size(), 2u);
    EXPECT_EQ(m_table.GetTicks()[1]->volume, 600);
    EXPECT_EQ(m_table.GetRowCount(), 3);
    EXPECT_EQ(Cell(2, 11001)[0], '+');
}

TEST_F(TrendDetailTest, HeaderClicksSortTheTicksAndTurnTheOrder)
{
    ASSERT_EQ(Dispatch(TicksAnswer({Tick(1, 0, 10100, 100), Tick(2, 0, 9900, 300), Tick(3, 0, 10300, 600)})), 1);
    const int priceColumn = m_table.FindColumnIndex(11001);
    m_table.OnHeaderClick({0, priceColumn}, -1);
    EXPECT_EQ(m_table.GetTicks().front()->price, 9900);
    m_table.OnHeaderClick({0, priceColumn}, -1);
    EXPECT_EQ(m_table.GetTicks().front()->price, 10300);
    EXPECT_EQ(Cell(1, 11001).substr(1), "10.30");
}

using SpreadTest = DetailTableTest<CGridSpread>;

TEST_F(SpreadTest, TicksGatherByPriceHighestFirstAndSplitBySide)
{
    // 10.10 twice (at the ask, then 301 lots midway), 10.00 at the bid, then
    // a new highest price.
    ASSERT_EQ(Dispatch(TicksAnswer({Tick(0, 0, 10100, 100, 10000, 10100), Tick(1, 0, 10000, 300, 10000, 10100),
                                    Tick(2, 0, 10100, 601, 10050, 10150), Tick(3, 0, 10200, 700, 10100, 10200)})),
              1);
    const auto& prices = m_table.GetPrices();
    ASSERT_EQ(prices.size(), 3u);
    EXPECT_EQ(prices[0]->price, 10200);
    EXPECT_EQ(prices[1]->price, 10100);
    EXPECT_EQ(prices[2]->price, 10000);
    EXPECT_EQ(prices[1]->volume, 100 + 301);
    // Midway: half each, the odd unit to the buy side.
    EXPECT_EQ(prices[1]->outer, 100 + 151);
    EXPECT_EQ(prices[1]->inner, 150);
    EXPECT_EQ(prices[2]->inner, 200);
    for (const auto& p : prices)
        EXPECT_EQ(p->inner + p->outer, p->volume) << p->price;
    EXPECT_EQ(m_table.GetDayVolume(), 700);

    // A pushed quote adds its new volume at its price.
    ASSERT_EQ(Dispatch(QuotePush(4, 10000, 900, 9990, 10000)), 1);
    EXPECT_EQ(prices[2]->volume, 400);
    EXPECT_EQ(prices[2]->outer, 200);
}

TEST_F(SpreadTest, SharesOfTheRowsSumToTheWhole)
{
    ASSERT_EQ(Dispatch(TicksAnswer({Tick(0, 0, 10100, 100), Tick(1, 0, 10000, 400), Tick(2, 0, 9900, 700)})), 1);
    double sum = 0;
    for (int row = 1; row < m_table.GetRowCount(); ++row)
        sum += std::stod(Cell(row, 11069));
    EXPECT_NEAR(sum, 100.0, 0.02);
}

using IndexDetailTest = DetailTableTest<CGridMajorIndexDetail>;

// A 0x0605 answer of n minutes: value, cumulative volume and turnover grow
// every minute; minutes listed in `idle` have not traded.
std::vector<uint8_t> MinutesBody(int n, const std::vector<int>& idle = {})
{
    std::vector<uint8_t> items(16 * static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const bool traded = std::find(idle.begin(), idle.end(), i) == idle.end();
        Put<int32_t>(items, 16 * i, 3000000 + i);
        Put<int32_t>(items, 16 * i + 4, traded ? 1000 * (i + 1) : 0);
        Put<float>(items, 16 * i + 8, traded ? 1.0e6f * (i + 1) : 0);
        Put<int16_t>(items, 16 * i + 12, 400);
        Put<int16_t>(items, 16 * i + 14, 300);
    }
    return items;
}

TEST_F(IndexDetailTest, OneRowPerTradedMinuteOrEveryFifthInFiveMinuteMode)
{
    for (int kind : {102, 103}) {
        SCOPED_TRACE(kind);
        ReportRequestParam request = m_table.GetRequestParam();
        request.kind = kind;
        m_table.SetRequestParam(request);
        const std::vector<uint8_t> body = MinutesBody(241, {7});
        std::vector<uint8_t> packet = Answer(0x0605, 20 + body.size());
        Put<int16_t>(packet, 16, 241);
        std::memcpy(packet.data() + 20, body.data(), body.size());
        ASSERT_EQ(Dispatch(packet), 1);
        const auto& minutes = m_table.GetMinutes();
        if (kind == 102) {
            ASSERT_EQ(minutes.size(), 240u);  // minute 7 has not traded
            EXPECT_EQ(minutes[7]->minute, 8);
            EXPECT_EQ(minutes[7]->volume, 2000);  // counted from the last kept minute
        } else {
            ASSERT_EQ(minutes.size(), 49u);
            EXPECT_EQ(minutes.back()->minute, 240);
            EXPECT_EQ(minutes[1]->minute, 5);
        }
    }
}

}  // namespace
