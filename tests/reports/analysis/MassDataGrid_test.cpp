// The big-order grid of the "大单" window: the market's big-order list the
// server answers (0x0901) and the large trades of the quote pushes (0x0A01),
// both reaching it as every window of the program-wide data list gets them;
// the request it sends for the active page's market.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "frames/DataWindowList.h"
#include "reports/analysis/GridMassData.h"
#include "tests/grid/GridTestSupport.h"
#include "tests/support/MessageLoop.h"

namespace {

// Writes the value's raw bytes at a byte offset, so T sets how many bytes are written. Calls with
// a bare literal therefore name T, while owner or an item's fields bring their own width. The
// packet isn't grown: the offset plus the size must already lie inside it.
template <typename T>
void Put(std::vector<uint8_t>& packet, size_t at, T value)
{
    std::memcpy(packet.data() + at, &value, sizeof value);
}

// Describes an item of either packet. Push reads lots as shares, ignores trades and needs a real
// stock index; -1 works in ListAnswer alone.
struct ListItem {
    int32_t minute;
    int stock;  // index into the test's stocks; -1 an unknown code
    int32_t price;
    int32_t lots;
    int32_t trades;
};

// Puts the grid in a host window over four installed stocks whose previous close is 10.000. The
// tests build packets by hand, broadcast them and compare the grid's cell texts.
class MassDataGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::InstallMarketStocks(4, 10000);
        SubMarketInfo* sub = GetSubMarketInfo(0x1101);
        ASSERT_NE(sub, nullptr);
        // Two sessions of 120 minutes each, held as minutes of the day, turn a minute index into a
        // clock time. Index 30 is 570 + 30 = 600, shown as 10:00; index 150 is 30 past the first
        // session, 780 + 30 = 810, shown as 13:30.
        sub->m_nLastMinute = 240;
        sub->m_sessions[0] = {570, 690};
        sub->m_sessions[1] = {780, 900};
        ASSERT_TRUE(m_host.CreateHost(400, 600));
        ASSERT_NE(m_grid.Create(CRect(0, 0, 400, 600), &m_host, 10312, WS_CHILD | WS_VISIBLE), 0u);
    }
    void TearDown() override
    {
        // The windows and their queued messages go before the markets, so no late message meets a
        // grid whose stocks are already freed.
        m_grid.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
        FreeAllMarkets();
    }

    // The key an answer must carry at offset 4 for this grid to take it: the low 32 bits of its
    // window handle, so it has a meaning only once the grid is created.
    uint32_t Owner() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_grid.m_hWnd)); }

    // Builds a 148-byte head followed by 24 bytes per item. A count of -1 writes the true number
    // of items; another value lets the head disagree with what follows.
    std::vector<uint8_t> ListAnswer(const std::vector<ListItem>& items, uint32_t owner, int32_t count = -1)
    {
        std::vector<uint8_t> packet(148 + 24 * items.size(), 0);
        Put<uint16_t>(packet, 0, 0x0901);
        Put(packet, 4, owner);
        packet[16] = 0x5A;  // the statistics block goes back with the next request
        Put<int32_t>(packet, 144, count < 0 ? static_cast<int32_t>(items.size()) : count);
        for (size_t i = 0; i < items.size(); ++i) {
            const size_t at = 148 + 24 * i;
            StockCode code{};
            if (items[i].stock >= 0)
                code = m_stocks[static_cast<size_t>(items[i].stock)]->m_code;
            else
                code.Set(0x1101, "699999");
            Put(packet, at, items[i].minute);
            Put(packet, at + 4, code);
            Put(packet, at + 12, items[i].price);
            Put(packet, at + 16, items[i].lots);
            Put(packet, at + 20, items[i].trades);
        }
        return packet;
    }

    // A push of one item per trade: stock index, minute, the last trade's
    // shares and the newest price.
    std::vector<uint8_t> Push(const std::vector<ListItem>& trades, uint32_t owner = 0x0A01)
    {
        // Only the head is sized here; the items are appended behind it, with their number at
        // offset 16.
        std::vector<uint8_t> packet(20, 0);
        Put<uint16_t>(packet, 0, 0x0A01);
        Put(packet, 4, owner);
        Put<uint32_t>(packet, 16, static_cast<uint32_t>(trades.size()));
        for (const ListItem& t : trades) {
            grid_test::QuoteItem item;
            item.Put(0, m_stocks[static_cast<size_t>(t.stock)]->m_code);
            item.MinuteIndex(static_cast<uint16_t>(t.minute));
            item.Common(12, t.lots);
            item.Quote(grid_test::kPrice, t.price);
            packet.insert(packet.end(), item.bytes.begin(), item.bytes.end());
        }
        return packet;
    }

    // As the page frame hands every received packet to the data windows.
    void Deliver(std::vector<uint8_t> packet)
    {
        // The event points into the by-value copy of the packet, so it holds good for the length
        // of this call. Received equals total, which presents the packet as whole.
        CommEvent event;
        event.m_nState = 4;
        event.m_nTotal = static_cast<int32_t>(packet.size());
        event.m_nReceived = event.m_nTotal;
        event.m_pData = packet.data();
        BroadcastCommData(0, reinterpret_cast<LPARAM>(&event));
    }

    // Each row: time, name, price, lots, trades.
    std::vector<std::vector<std::string>> Rows()
    {
        std::vector<std::vector<std::string>> rows;
        for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(); ++row) {
            std::vector<std::string> cells;
            // Columns are found by id, so the expected texts don't depend on the order in which
            // the grid lays them out.
            for (int id : {11000, 10047, 10049, 10052, 11006})
                cells.push_back(std::string(m_grid.GetItemText(row, m_grid.FindColumnIndex(id)).GetString()));
            rows.push_back(cells);
        }
        return rows;
    }

    // Pointers to the installed markets' stocks, invalid after FreeAllMarkets.
    std::vector<const CStockInfo*> m_stocks;
    grid_test::HostWnd m_host;
    CGridMassData m_grid;
};

using Table = std::vector<std::vector<std::string>>;

TEST_F(MassDataGridTest, TheListKeepsTheTradesOfTheClassNewestFirst)
{
    // The class counts in hundreds of lots and excludes its end: 4 to 8 keeps 400 to 799 lots.
    // Below, 399 and 800 fall out as the nearest misses, and the unknown code is dropped although
    // its 500 lots fit.
    ASSERT_EQ(m_grid.GetClassBegin(), 4);
    ASSERT_EQ(m_grid.GetClassEnd(), 8);
    // Prices in thousandths against the previous close 10.000.
    Deliver(ListAnswer({{0, 0, 10500, 399, 3},
                        {30, 1, 9800, 400, 2},
                        {150, 2, 10000, 799, 0},
                        {60, 3, 10100, 800, 4},
                        {90, -1, 10100, 500, 1},
                        {121, 1, 10200, 450, 999999}},
                       Owner()));
    // Rows are ordered by time, not arrival: index 150 came before 121 and still stands on top.
    // Trade counts of 0 and 999999 show as empty cells.
    EXPECT_EQ(Rows(), (Table{{"13:30", "股票2", " 10.00", "+799", ""},
                            {"11:31", "股票1", "+10.20", "+450", ""},
                            {"10:00", "股票1", "-9.80", "+400", "2"}}));
    // Stock 1 has two rows but is listed once, at the place of its newest.
    EXPECT_EQ(m_grid.ShownStocks(), (std::vector<const CStockInfo*>{m_stocks[2], m_stocks[1]}));
}

TEST_F(MassDataGridTest, AnswersItDoesNotReadLeaveTheRowsAsTheyWere)
{
    Deliver(ListAnswer({{30, 1, 9800, 400, 2}}, Owner()));
    ASSERT_EQ(Rows().size(), 1u);
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
    };
    // Each packet with an item carries 500 lots, inside the class, so the stated defect alone
    // keeps its row out. A count too high rejects the whole list, including the one item present.
    const Case cases[] = {
        {"another window's list", ListAnswer({{40, 2, 9800, 500, 2}}, Owner() + 1)},
        {"a count beyond its items", ListAnswer({{40, 2, 9800, 500, 2}}, Owner(), 2)},
        {"no items", ListAnswer({}, Owner())},
        {"a push under another owner", Push({{40, 2, 9800, 50000, 0}}, 0x0201)},
    };
    for (const Case& c : cases) {
        Deliver(c.packet);
        EXPECT_EQ(Rows().size(), 1u) << c.what;
    }
    std::vector<uint8_t> cut = Push({{40, 2, 9800, 50000, 0}});
    cut.resize(cut.size() - 1);
    Deliver(cut);
    EXPECT_EQ(Rows().size(), 1u) << "a push cut short";
}

TEST_F(MassDataGridTest, PushedTradesOfTheClassAreAddedInLotsWithTheirPricesMark)
{
    Deliver(ListAnswer({{30, 1, 9800, 400, 2}}, Owner()));
    // 40,000 shares are 400 lots; 39,999 shares stay below the class.
    Deliver(Push({{45, 0, 10300, 40000, 0}, {46, 2, 10300, 39999, 0}, {47, 3, 9900, 79999, 0}}));
    // Pushed lots take the sign of the price against the previous close: 79999 shares at 9.90
    // become -799, the odd 99 shares dropped. The listed row keeps +400 at 9.80.
    EXPECT_EQ(Rows(), (Table{{"10:17", "股票3", "-9.90", "-799", ""},
                            {"10:15", "股票0", "+10.30", "+400", ""},
                            {"10:00", "股票1", "-9.80", "+400", "2"}}));
}

TEST_F(MassDataGridTest, TheRequestAsksForTheStocksMarketWithTheClassAndTheLastStatistics)
{
    Deliver(ListAnswer({{30, 1, 9800, 400, 2}}, Owner()));
    // Differs from the default 4 to 8, so the values at offsets 20 and 22 must come from this
    // call.
    m_grid.SetClass(5, 20);
    std::vector<uint8_t> request = m_grid.BuildMassRequest(m_stocks[0], 0x1234, 7, true);
    ASSERT_EQ(request.size(), CGridMassData::kRequestSize);
    // The second argument only supplies the type to read; its value is overwritten.
    auto at = [&](size_t offset, auto value) {
        std::memcpy(&value, request.data() + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(at(0, uint16_t{}), 0x0901);
    EXPECT_EQ(request[2], 7);
    EXPECT_EQ(at(4, uint32_t{}), 0x1234u);
    EXPECT_EQ(at(8, StockCode{}), m_stocks[0]->m_code);
    EXPECT_EQ(at(16, uint16_t{}), 18);
    EXPECT_EQ(at(20, int16_t{}), 5);
    EXPECT_EQ(at(22, int16_t{}), 20);
    // The list answer had put 0x5A in its statistics, so a zero here shows they were dropped.
    EXPECT_EQ(request[24], 0) << "a new request starts from empty statistics";
    EXPECT_EQ(at(152, int32_t{}), 1);
    EXPECT_EQ(at(156, uint16_t{}), 0x1101);
    EXPECT_TRUE(Rows().empty()) << "a new request clears the rows";
    // The same market again is asked for only when forced.
    EXPECT_TRUE(m_grid.BuildMassRequest(m_stocks[1], 0x1234, 8, false).empty());
    EXPECT_FALSE(m_grid.BuildMassRequest(m_stocks[1], 0x1234, 8, true).empty());
    m_grid.SetClass(0, 8);
    EXPECT_TRUE(m_grid.BuildMassRequest(m_stocks[1], 0x1234, 9, true).empty()) << "no class, no request";
}

TEST(MassDataRequest, SubMarketsZeroThreeAndFourAskAsTheFirst)
{
    // Only the request's market: a stock of sub-market 0, 3 or 4 asks as 1.
    grid_test::InstallMarketStocks(1, 10000);
    CGridMassData grid;
    for (const auto& [type, asked] : std::vector<std::pair<uint16_t, uint16_t>>{
             {0x1100, 0x1101}, {0x1103, 0x1101}, {0x1104, 0x1101}, {0x1102, 0x1102}, {0x1205, 0x1205}}) {
        CStockInfo stock;
        stock.m_code.Set(type, "000001");
        // Forced, because several of these types ask for 0x1101 in turn and an unforced repeat of
        // a market yields an empty request.
        const std::vector<uint8_t> request = grid.BuildMassRequest(&stock, 1, 1, true);
        ASSERT_EQ(request.size(), CGridMassData::kRequestSize);
        uint16_t market = 0;
        std::memcpy(&market, request.data() + 156, 2);
        EXPECT_EQ(market, asked) << std::hex << type;
    }
    FreeAllMarkets();
}

}  // namespace
