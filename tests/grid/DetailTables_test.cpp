// The detail tables of one stock: the day's ticks, the price distribution
// and the index minutes, fed the answers and pushes the page hands them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "grid/detail/GridHisBuySellOrder.h"
#include "grid/detail/GridMajorIndexDetail.h"
#include "grid/detail/GridSpread.h"
#include "grid/detail/GridTechDetail.h"
#include "grid/detail/GridTrendDetail.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/control/GridStyle.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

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
public:
    void SetUp() override
    {
        // The price distribution makes its side columns bars in the
        // program-wide catalogue: the other tests get theirs back.
        for (size_t k = 0; k < kSideColumns.size(); ++k)
            if (const int32_t* style = GetColumnStyleWord(kSideColumns[k]))
                m_sideStyles[k] = *style;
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
        for (size_t k = 0; k < kSideColumns.size(); ++k)
            if (int32_t* style = GetColumnStyleWord(kSideColumns[k]))
                *style = m_sideStyles[k];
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
    static constexpr std::array<int, 2> kSideColumns{11068, 11070};
    std::array<int32_t, 2> m_sideStyles{-1, -1};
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

// A 0x0A06 push of the stock's ticks: count of stocks at +16, then the
// stock's 32-byte entry head (its code, its tick count at +28) and the ticks.
std::vector<uint8_t> TickPush(const StockCode& code, const std::vector<TickRecord>& ticks)
{
    std::vector<uint8_t> packet(20 + 32 + 24 * ticks.size(), 0);
    Put<uint16_t>(packet, 0, 0x0A06);
    Put<int32_t>(packet, 16, 1);
    Put(packet, 20, code);
    Put<int32_t>(packet, 48, static_cast<int32_t>(ticks.size()));
    std::memcpy(packet.data() + 52, ticks.data(), 24 * ticks.size());
    return packet;
}

TEST_F(TrendDetailTest, PushedTicksAfterOneThatOpensANewPageAreKept)
{
    // The day's ticks fill the last page exactly; a push of three more opens
    // a new page with its first and must keep the two after it.
    ASSERT_EQ(Dispatch(TicksAnswer({Tick(0, 0, 10000, 100)})), 1);
    const int cap = m_table.GetPanelCount() * m_table.GetRowsPerPanel();
    ASSERT_GT(cap, 1);
    std::vector<TickRecord> day;
    for (int k = 0; k < cap; ++k)
        day.push_back(Tick(static_cast<uint16_t>(k / 2), static_cast<uint8_t>(k % 2 * 30), 10000, 100 * (k + 1)));
    ASSERT_EQ(Dispatch(TicksAnswer(day)), 1);
    ASSERT_EQ(m_table.GetTicks().size(), static_cast<size_t>(cap));
    ASSERT_EQ(m_table.GetPageCount(), 1);

    const auto next = static_cast<uint16_t>(cap);
    ASSERT_EQ(Dispatch(TickPush(m_stocks[0]->m_code,
                                {Tick(next, 0, 10100, 100), Tick(next, 10, 10200, 200), Tick(next, 20, 10300, 300)})),
              1);
    ASSERT_EQ(m_table.GetTicks().size(), static_cast<size_t>(cap + 3));
    EXPECT_EQ(m_table.GetTicks().back()->price, 10300);
    ASSERT_EQ(m_table.GetPageCount(), 2);
    m_table.OnPageKey(VK_END);
    EXPECT_EQ(Cell(3, 11001).substr(1), "10.30");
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

TEST_F(SpreadTest, TheShareColumnIsTwelveCharactersWideAndTheSidesShareTheRestWhileNoColumnResizes)
{
    ASSERT_EQ(Dispatch(TicksAnswer({Tick(0, 0, 10100, 100), Tick(1, 0, 10000, 400)})), 1);
    const int share = m_table.FindColumnIndex(11069);
    CClientDC dc(&m_table);
    CFont* old = dc.SelectObject(m_table.GetCellFont(1, share));
    const int letter = dc.GetTextExtent("A", 1).cx;
    dc.SelectObject(old);
    ASSERT_GT(letter, 0);
    EXPECT_EQ(m_table.GetColumnWidth(share), 12 * letter + 3);
    // The two sides take what the other columns leave, alike.
    CRect client;
    m_table.GetClientRect(&client);
    int others = 0;
    for (int column = 0; column < m_table.GetColumnCount(); ++column)
        if (column != m_table.FindColumnIndex(11070) && column != m_table.FindColumnIndex(11068))
            others += m_table.GetColumnWidth(column);
    EXPECT_EQ(m_table.GetColumnWidth(m_table.FindColumnIndex(11070)), (client.Width() - 2 - others) / 2);
    EXPECT_EQ(m_table.GetColumnWidth(m_table.FindColumnIndex(11068)), (client.Width() - 2 - others) / 2);
    for (int column = 0; column < m_table.GetColumnCount(); ++column)
        EXPECT_FALSE(m_table.CanAdjustColumn(column)) << column;
}

// How far apart two colours are, channel by channel.
int ColourDistance(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

TEST_F(SpreadTest, EachSidesBarIsAGradientGrowingAwayFromTheirCommonBorder)
{
    // A lot at 10.20 midway (the focus row), then 10 lots at 10.10 on the
    // buy side (at the ask) and 6 at 10.00 on the sell side (at the bid):
    // the wider range, 0 to 10 lots, scales both bars.
    ASSERT_EQ(Dispatch(TicksAnswer({Tick(0, 0, 10200, 100, 10150, 10250), Tick(1, 0, 10100, 1100, 10000, 10100),
                                    Tick(2, 0, 10000, 1700, 10000, 10100)})),
              1);
    tidemark::testing::DrainMessages();
    tidemark::testing::SaveWindowPng(m_table.m_hWnd, testing_support::PicturePath("spread-bars.png"), true);
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_table.m_hWnd, true);
    const COLORREF rise = GridColor(kColorRise);
    const COLORREF fall = GridColor(kColorFall);
    constexpr COLORREF kDarkRed = RGB(128, 0, 0);

    CRect outer, inner, outerBelow, innerAbove;
    ASSERT_TRUE(m_table.GetCellRect(2, m_table.FindColumnIndex(11070), &outer));
    ASSERT_TRUE(m_table.GetCellRect(3, m_table.FindColumnIndex(11068), &inner));
    ASSERT_TRUE(m_table.GetCellRect(3, m_table.FindColumnIndex(11070), &outerBelow));
    ASSERT_TRUE(m_table.GetCellRect(2, m_table.FindColumnIndex(11068), &innerAbove));
    ASSERT_GT(outer.Width(), 60);
    ASSERT_GT(outer.Height(), 8);
    // The focus row (the newest, lowest price) has its own background.
    const auto background = [&](int row) {
        return GridColor(row == m_table.GetFocusCell().row ? kColorHighlightBack : kColorBackground);
    };
    // The bar's first and last pixel rows, 3 pixels inside the cell.
    const auto topOf = [](const CRect& r) { return r.top + 3; };
    const auto bottomOf = [](const CRect& r) { return r.bottom - 4; };

    // The buy side: a full bar ending 6 pixels inside the right edge, from
    // the rise colour at its top towards dark red at its bottom.
    const int outerX = outer.right - 8;
    EXPECT_EQ(grab.at(outerX, topOf(outer)), rise);
    EXPECT_LT(ColourDistance(grab.at(outerX, bottomOf(outer)), kDarkRed),
              ColourDistance(grab.at(outerX, topOf(outer)), kDarkRed))
        << "darker towards the bottom";
    EXPECT_NE(grab.at(outer.left + outer.Width() * 2 / 5, outer.CenterPoint().y), background(2))
        << "the full bar reaches the number's part";

    // The sell side grows rightward from its left edge: 6 of 10 lots fill
    // 60 percent of 70 percent of the cell.
    const int innerLeft = inner.left + 6;
    const int span = (inner.Width() - 6) * 7 / 10;
    EXPECT_EQ(grab.at(innerLeft + 1, topOf(inner)), fall);
    EXPECT_LT(ColourDistance(grab.at(innerLeft + 1, bottomOf(inner)), kDarkRed),
              ColourDistance(grab.at(innerLeft + 1, topOf(inner)), kDarkRed));
    EXPECT_NE(grab.at(innerLeft + span / 2, inner.CenterPoint().y), background(3));
    EXPECT_EQ(grab.at(innerLeft + span * 7 / 10, inner.CenterPoint().y), background(3)) << "beyond 6 of 10 lots";

    // Nothing traded on the other side of each price: no bar there.
    EXPECT_EQ(grab.at(outerBelow.right - 8, outerBelow.CenterPoint().y), background(3));
    EXPECT_EQ(grab.at(innerAbove.left + 7, innerAbove.CenterPoint().y), background(2));

    // The grid draws no column lines here: the two sides' outer edges get one
    // down the whole table.
    const COLORREF line = GridColor(kColorVertLine);
    ASSERT_NE(line, GridColor(kColorBackground));
    const int below = grab.height - 3;
    EXPECT_EQ(grab.at(outer.left, below), line);
    EXPECT_EQ(grab.at(inner.right + 1, below), line);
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

TEST_F(IndexDetailTest, BeforeTheFirstAnswerTheIndexAndTurnoverColumnsHoldTenDigitsAndTheTotalsTwelve)
{
    const auto width = [&](int id) { return m_table.GetColumnWidth(m_table.FindColumnIndex(id)); };
    const auto digits = [&](int id, int count) {
        CClientDC dc(&m_table);
        CFont* old = dc.SelectObject(m_table.GetCellFont(1, m_table.FindColumnIndex(id)));
        const int cx = dc.GetTextExtent(std::string(static_cast<size_t>(count), '8').c_str(), count).cx;
        dc.SelectObject(old);
        return cx;
    };
    for (int id : {11041, 11047})
        EXPECT_GT(width(id), digits(id, 10)) << id;
    for (int id : {11046, 11048}) {
        EXPECT_GT(width(id), digits(id, 12)) << id;
        EXPECT_GT(width(id), width(11041)) << id;
    }
}

using TechDetailTest = DetailTableTest<CGridTechDetail>;

KLineRecord Bar(int32_t date, int32_t open, int32_t close, int32_t volume, uint8_t flags = 0)
{
    KLineRecord bar{};
    bar.m_nDate = date;
    bar.m_nOpen = open;
    bar.m_nHigh = std::max(open, close) + 50;
    bar.m_nLow = std::min(open, close) - 50;
    bar.m_nClose = close;
    bar.m_nVolume = volume;
    reinterpret_cast<uint8_t*>(&bar)[33] = flags;
    return bar;
}

TEST_F(TechDetailTest, AsksForAboutThreeScreensOfDayBars)
{
    int flags = 0;
    const std::vector<uint8_t> request = m_table.BuildDataRequest(kOwner, 9, &flags);
    ASSERT_EQ(request.size(), 44u);
    RequestHeader header;
    std::memcpy(&header, request.data(), sizeof header);
    EXPECT_EQ(header.m_wType, 0x0402);
    EXPECT_EQ(header.m_nCount, 3);
    EXPECT_EQ(header.m_dwOwner, kOwner);
    TechDetailRequestBody body;
    std::memcpy(&body, request.data() + 20, sizeof body);
    EXPECT_EQ(body.multiplier, 1);
    EXPECT_EQ(body.baseKind, 16);
    EXPECT_EQ(body.firstOffset, 0);
    EXPECT_TRUE(body.code == m_stocks[0]->m_code);
    // Three screens of the 500-pixel-high table's panels.
    EXPECT_EQ(body.count, 500 * m_table.GetPanelCount() * 3 / m_table.GetDefaultRowHeight());
}

// The 0x0402 answer to the table's request with its bars as the server
// sends them (the first 32 bytes of each).
std::vector<uint8_t> BarsAnswer(DetailTableTest<CGridTechDetail>& test, const std::vector<KLineRecord>& bars)
{
    std::vector<uint8_t> packet = test.Answer(0x0402, 20 + 32 * bars.size());
    Put<int32_t>(packet, 16, static_cast<int32_t>(bars.size()));
    for (size_t k = 0; k < bars.size(); ++k)
        std::memcpy(packet.data() + 20 + 32 * k, &bars[k], 32);
    return packet;
}

TEST_F(TechDetailTest, OverlappingAnswersGiveEachDateOnceAndDropBarsWithoutPrices)
{
    ASSERT_EQ(Dispatch(BarsAnswer(*this, {Bar(20240506, 10000, 10100, 500), Bar(20240507, 10100, 10200, 600)})), 1);
    EXPECT_FALSE(m_table.NeedsMore());
    // Older bars, the 7th again with new values, a bar without a price, and
    // a repeat of the 6th that may not replace it.
    ASSERT_EQ(Dispatch(BarsAnswer(*this, {Bar(20240503, 9900, 10000, 400), Bar(20240507, 10100, 10250, 650),
                                          Bar(20240508, 0, 10300, 700)})),
              1);
    const auto& bars = m_table.GetBars();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].m_nDate, 20240503);
    EXPECT_EQ(bars[2].m_nDate, 20240507);
    EXPECT_EQ(bars[2].m_nClose, 10250);

    KLineRecord kept = Bar(20240503, 9800, 9800, 1, 0x08);
    m_table.MergeBars(&kept, 1);
    KLineRecord later = Bar(20240503, 9700, 9700, 2);
    m_table.MergeBars(&later, 1);
    EXPECT_EQ(m_table.GetBars()[0].m_nClose, 9800);
}

TEST_F(TechDetailTest, RowsShowTheBarAndItsFiveBarAverages)
{
    std::vector<KLineRecord> bars;
    for (int k = 0; k < 6; ++k)
        bars.push_back(Bar(20240501 + k, 10000, 10000 + 100 * k, 100 * (k + 1)));
    ASSERT_EQ(Dispatch(BarsAnswer(*this, bars)), 1);
    const auto& rows = m_table.GetRows();
    ASSERT_EQ(rows.size(), 6u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(rows[static_cast<size_t>(k)].averageClose, rows[static_cast<size_t>(k)].bar.m_nClose) << k;
        EXPECT_EQ(rows[static_cast<size_t>(k)].averageVolume, rows[static_cast<size_t>(k)].bar.m_nVolume) << k;
    }
    EXPECT_EQ(rows[4].averageClose, 10200);  // 10000..10400
    EXPECT_EQ(rows[5].averageVolume, 400);   // 200..600
    // The newest bars show; row 1 is the first bar (one page holds all).
    EXPECT_EQ(Cell(1, 11020), "2024/05/01");
    EXPECT_EQ(Cell(6, 11025).substr(1), "10.50");
    EXPECT_EQ(Cell(6, 11025)[0], '+');
    EXPECT_EQ(Cell(6, 11021).substr(1), "0.50");
    EXPECT_EQ(Cell(6, 11026).substr(1), "600");
}

TEST_F(TechDetailTest, PagingBackToTheStartAsksForOlderBars)
{
    std::vector<KLineRecord> bars;
    for (int k = 0; k < 200; ++k)
        bars.push_back(Bar(20230101 + k, 10000, 10100, 100));
    ASSERT_EQ(Dispatch(BarsAnswer(*this, bars)), 1);
    ASSERT_GT(m_table.GetPageCount(), 2);
    EXPECT_FALSE(m_table.NeedsMore());
    m_table.OnPageKey(VK_PRIOR);
    EXPECT_FALSE(m_table.NeedsMore()) << "a page well inside the bars asks for nothing";
    m_table.OnPageKey(VK_HOME);
    EXPECT_TRUE(m_table.NeedsMore());
    // The next request asks for as many bars as rows are shown.
    const std::vector<uint8_t> request = m_table.BuildDataRequest(kOwner, 10, nullptr);
    TechDetailRequestBody body;
    std::memcpy(&body, request.data() + 20, sizeof body);
    EXPECT_EQ(body.firstOffset, 200);
    const int shown = m_table.GetRowCount() - 1;
    EXPECT_EQ(body.count, shown < 24 ? 50 : shown);
}

using BidAskDetailTest = DetailTableTest<CGridHisBuySellOrder>;

BidAskRecord Snapshot(uint16_t minute, uint32_t total, int32_t price, int32_t bid1)
{
    BidAskRecord r;
    r.minute = minute;
    r.lotSize = 100;
    r.totalVolume = total;
    r.price = price;
    r.previousClose = 10000;
    for (int level = 0; level < 5; ++level) {
        r.bids[level] = {bid1 - 10 * level, 4000 + 100 * level};
        r.asks[level] = {bid1 + 10 * (level + 1), 4500 + 100 * level};
    }
    return r;
}

class BidAskDayTest : public BidAskDetailTest {
protected:
    void SetUp() override
    {
        BidAskDetailTest::SetUp();
        CMarketData* market = GetMarketInfoByType(m_stocks[0]->m_code.m_wMarket);
        ASSERT_NE(market, nullptr);
        market->m_nTradeDate = 20240603;
        m_table.SetRequestParam(m_table.GetRequestParam());
    }
    std::vector<uint8_t> DayAnswer(int32_t date, const std::vector<BidAskRecord>& records)
    {
        std::vector<uint8_t> packet = Answer(0x0602, 28 + 96 * records.size());
        Put<int32_t>(packet, 20, date);
        Put<int32_t>(packet, 24, static_cast<int32_t>(records.size()));
        std::memcpy(packet.data() + 28, records.data(), 96 * records.size());
        return packet;
    }
    static int32_t RequestedDate(const std::vector<uint8_t>& request)
    {
        int32_t date = 0;
        std::memcpy(&date, request.data() + 32, sizeof date);
        return date;
    }
};

TEST_F(BidAskDayTest, AsksForTheWholeDayTodayAsZeroAndAPastDayByItsDate)
{
    std::vector<uint8_t> request = m_table.BuildDataRequest(kOwner, 3, nullptr);
    ASSERT_EQ(request.size(), 36u);
    RequestHeader header;
    std::memcpy(&header, request.data(), sizeof header);
    EXPECT_EQ(header.m_wType, 0x0602);
    EXPECT_EQ(static_cast<uint16_t>(header.m_nCount), 0xFFF0);
    EXPECT_EQ(std::memcmp(request.data() + 20, &m_stocks[0]->m_code, 8), 0);
    EXPECT_EQ(request[28], 0xFF);
    EXPECT_EQ(request[29], 0xFF);
    EXPECT_EQ(RequestedDate(request), 0);
    EXPECT_EQ(m_table.GetDayTitle(), "今日买卖盘明细");

    // Day commands move by calendar days and never past today.
    struct Step {
        UINT command;
        int32_t date;
    };
    for (const Step step : {Step{26235, 20240603}, Step{26234, 20240602}, Step{26234, 20240601}, Step{26234, 20240531},
                            Step{26235, 20240601}}) {
        m_table.SendMessage(WM_COMMAND, step.command, 0);
        EXPECT_EQ(m_table.GetDate(), step.date) << step.command;
    }
    EXPECT_TRUE(m_table.HasLaterDay());
    request = m_table.BuildDataRequest(kOwner, 4, nullptr);
    EXPECT_EQ(RequestedDate(request), 20240601);
    EXPECT_EQ(m_table.GetDayTitle(), "2024年6月1日买卖盘明细");
}

TEST_F(BidAskDayTest, AskingAgainForTheSameStockAndDaySendsNothing)
{
    std::vector<std::vector<uint8_t>> sent;
    CQKGridTable::SetRequestSender([&](const std::vector<uint8_t>& packet, int) { sent.push_back(packet); });
    EXPECT_TRUE(m_table.RequestData());
    EXPECT_FALSE(m_table.RequestData());
    m_table.SendMessage(WM_COMMAND, 26234, 0);
    CQKGridTable::SetRequestSender(nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(RequestedDate(sent[1]), 20240602);
}

TEST_F(BidAskDayTest, RowsShowTheTradeAndTheFiveLevelsLineByLine)
{
    // Minute 1 trades at 10.10 above its bid, minute 2 at its bid 10.05.
    ASSERT_EQ(Dispatch(DayAnswer(20240603, {Snapshot(1, 50000, 10100, 10090), Snapshot(2, 80000, 10050, 10050)})), 1);
    ASSERT_EQ(m_table.GetRecords().size(), 2u);
    EXPECT_EQ(Cell(1, 11082), "09:31\r\n+10.10\r\n?500\r\n+买");
    EXPECT_EQ(Cell(2, 11082), "09:32\r\n+10.05\r\n?300\r\n-卖");
    EXPECT_EQ(Cell(1, 11083), "+10.10\r\n?45\r\n+10.09\r\n?40");
    EXPECT_EQ(Cell(1, 11087), "+10.14\r\n?49\r\n+10.05\r\n?44");

    // A pushed quote identical to the last snapshot adds no row; a new one does.
    grid_test::QuoteItem item;
    item.Put(0, m_stocks[0]->m_code);
    item.MinuteIndex(2);
    item.Common(12, 300);
    item.Quote(grid_test::kPrice, 10050);
    item.Quote(grid_test::kVolume, 80000);
    item.Quote(grid_test::kLotSize, 100);
    const BidAskRecord last = m_table.GetRecords().back();
    for (int level = 0; level < 5; ++level) {
        item.Quote(grid_test::kBid1Price + 8 * level, last.bids[level].price);
        item.Quote(grid_test::kBid1Volume + 8 * level, last.bids[level].volume);
        item.Quote(grid_test::kAsk1Price + 8 * level, last.asks[level].price);
        item.Quote(grid_test::kAsk1Volume + 8 * level, last.asks[level].volume);
    }
    std::vector<uint8_t> push(20 + item.bytes.size(), 0);
    Put<uint16_t>(push, 0, 0x0A01);
    Put<int32_t>(push, 16, 1);
    std::memcpy(push.data() + 20, item.bytes.data(), item.bytes.size());
    ASSERT_EQ(Dispatch(push), 1);
    EXPECT_EQ(m_table.GetRecords().size(), 2u);
    item.MinuteIndex(3);
    item.Quote(grid_test::kVolume, 90000);
    std::memcpy(push.data() + 20, item.bytes.data(), item.bytes.size());
    ASSERT_EQ(Dispatch(push), 1);
    ASSERT_EQ(m_table.GetRecords().size(), 3u);
    EXPECT_EQ(Cell(3, 11082), "09:33\r\n+10.05\r\n?100\r\n-卖");
}

// An index's pushed item carries an 80-byte market part: the snapshot takes
// what lies in it and reads nothing past it, though the item ends the packet.
TEST_F(BidAskDayTest, APushedIndexItemEndingThePacketIsReadOnlyToItsEnd)
{
    auto* stock = const_cast<CStockInfo*>(m_stocks[0]);
    stock->m_code.m_wMarket = 0x1100;
    ReportRequestParam request = m_table.GetRequestParam();
    request.stock = stock->m_code;
    m_table.SetRequestParam(request);
    ASSERT_EQ(QuoteMarketPartSize(stock->m_code), 80u);

    grid_test::QuoteItem item;
    item.Put(0, stock->m_code);
    item.MinuteIndex(4);
    item.Common(12, 300);
    item.Quote(grid_test::kPrice, 10050);
    item.Quote(grid_test::kVolume, 80000);
    item.Quote(grid_test::kBid1Price, 10040);
    item.Quote(grid_test::kAsk1Price, 10060);
    // Exactly the item: the common part and the index's market part.
    std::vector<uint8_t> push(20 + 192 + 80, 0);
    Put<uint16_t>(push, 0, 0x0A01);
    Put<int32_t>(push, 16, 1);
    std::memcpy(push.data() + 20, item.bytes.data(), push.size() - 20);
    ASSERT_EQ(Dispatch(push), 1);
    ASSERT_EQ(m_table.GetRecords().size(), 1u);
    const BidAskRecord& record = m_table.GetRecords().back();
    EXPECT_EQ(record.price, 10050);
    EXPECT_EQ(record.bids[0].price, 10040);
    EXPECT_EQ(record.asks[0].price, 10060);
    EXPECT_EQ(record.asks[2].price, 0) << "read past the market part";
    EXPECT_EQ(record.lotSize, 0) << "read past the market part";
}

}  // namespace
