// A quote board of 6,000 stocks that the server sorts, driven through its
// requests and answers as the page frame drives it: a stand-in server
// answers each request from one set of quotes, so sorting by 涨幅%, paging
// to the last record and a live quote on the page are checked against what
// the server holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "grid/table/QKGridTable.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace tt = tidemark::testing;

namespace {

// A multiple of the 20 rows on a page, which gives 300 full pages, and small enough for the 16-bit
// total the sorted answer carries at byte 18.
constexpr int kStocks = 6000;
constexpr uint32_t kOwner = 0x5EED;
// The tests read 10073 as the record's number, 10058 as its code, 10049 as its price and 10057 as
// 涨幅%.
const std::vector<int> kColumns = {10073, 10058, 10047, 10049, 10057};

// Copying the bytes out avoids a misaligned read. There is no bounds check: offset + sizeof(T)
// must lie within the packet.
template <typename T>
T At(const std::vector<uint8_t>& packet, size_t offset)
{
    T value{};
    std::memcpy(&value, packet.data() + offset, sizeof(T));
    return value;
}

// Overwrites in place and never grows the packet. The type of the argument sets how many bytes are
// written, which is why kStocks, an int, needs Put<uint16_t>.
template <typename T>
void Put(std::vector<uint8_t>& packet, size_t at, T value)
{
    std::memcpy(packet.data() + at, &value, sizeof value);
}

// The server's side: a price per stock (previous close 10.00) and the
// answers to the board's quote (0x0201) and sorted page (0x0203) requests.
class BoardServer {
public:
    BoardServer() : m_prices(kStocks)
    {
        // 737 and 2001 share no factor, so prices run from 9000 to 11000 and repeat after 2001
        // stocks: stocks 0, 2001 and 4002 cost 9000. The sorts therefore meet ties.
        for (int k = 0; k < kStocks; ++k)
            m_prices[static_cast<size_t>(k)] = 9000 + (k * 737) % 2001;
    }
    int32_t Price(int stock) const { return m_prices[static_cast<size_t>(stock)]; }
    void SetPrice(int stock, int32_t price) { m_prices[static_cast<size_t>(stock)] = price; }
    // Stocks by price, highest first (by index among equals).
    std::vector<int> Order(bool descending) const
    {
        std::vector<int> order(kStocks);
        std::iota(order.begin(), order.end(), 0);
        // Ties keep ascending index both ways, so one order is not the other reversed: stock 0
        // leads the ascending order, while the descending one ends with 4002.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return descending ? Price(a) > Price(b) : Price(a) < Price(b);
        });
        return order;
    }
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& request) const
    {
        const auto type = At<uint16_t>(request, 0);
        std::vector<int> stocks;
        if (type == 0x0203) {
            EXPECT_EQ(At<int32_t>(request, 28), 10057) << "sorted by 涨幅%";
            const std::vector<int> order = Order(request[26] != 0);
            const size_t first = At<uint16_t>(request, 22);
            const size_t count = At<uint16_t>(request, 24);
            // Clamped to the board: 20 records asked from 5,990 on give the 10 that are left.
            for (size_t k = first; k < std::min<size_t>(first + count, order.size()); ++k)
                stocks.push_back(order[k]);
        } else {
            // Codes take 8 bytes each from byte 20; a shorter rest is ignored, an empty code is
            // skipped, and "600007" becomes stock 7.
            for (size_t at = 20; at + 8 <= request.size(); at += 8) {
                const std::string code = At<StockCode>(request, at).GetCode().GetString();
                if (!code.empty())
                    stocks.push_back(std::atoi(code.c_str()) - 600000);
            }
        }
        std::vector<uint8_t> answer = Quotes(type, stocks, request[2]);
        Put(answer, 4, At<uint32_t>(request, 4));
        if (type == 0x0203)
            Put<uint16_t>(answer, 18, kStocks);
        return answer;
    }
    // Quote items of the stocks: the common part with the code, then the price.
    std::vector<uint8_t> Quotes(uint16_t type, const std::vector<int>& stocks, uint8_t serial) const
    {
        std::vector<uint8_t> packet(20, 0);
        Put(packet, 0, type);
        packet[2] = serial;
        // A push carries a 32-bit count, the other answers a 16-bit one, which leaves bytes 18 and
        // 19 free for the total that Answer puts there.
        if (type == 0x0A01)
            Put(packet, 16, static_cast<int32_t>(stocks.size()));
        else
            Put(packet, 16, static_cast<uint16_t>(stocks.size()));
        for (int k : stocks) {
            grid_test::QuoteItem item;
            StockCode code;
            code.Set(0x1101, std::to_string(600000 + k).c_str());
            item.Put(0, code);
            item.Quote(grid_test::kPrice, Price(k));
            packet.insert(packet.end(), item.bytes.begin(), item.bytes.end());
        }
        return packet;
    }

private:
    std::vector<int32_t> m_prices;
};

// Joins a table window to BoardServer without a network: SetUp builds the paged table, Round
// carries one request and its answer, and the helpers read back what the cells show. Clicks and
// keys are direct calls to the table's handlers, so a test calls Round itself before it looks at a
// new page.
class ServerSortedBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<const CStockInfo*> records = grid_test::InstallMarketStocks(kStocks);
        // A header of 27 pixels and 20 rows of 20 pixels: pages of 20.
        ASSERT_TRUE(m_host.CreateHost(800, 27 + 400));
        m_table = std::make_unique<CQKGridTable>();
        // The unique_ptr owns the table and TearDown resets it after DestroyWindow, so the end of
        // the window must not delete the object as well.
        m_table->m_deleteOnDestroy = 0;
        ASSERT_NE(m_table->Create(CRect(0, 0, 800, 27 + 400), &m_host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
        m_table->SetColumnIDs(kColumns, 3);
        ReportRequestParam request;
        request.kind = 0x82;
        request.flags = 0x100;
        request.stock.m_wMarket = 0x1101;
        m_table->SetRequestParam(request);
        m_table->SetServerPaged(true);
        m_table->SetRecords(records);
        // One row more than the stocks, for the header: 6,000 data rows at 20 to a page make 300
        // pages.
        ASSERT_TRUE(m_table->ComputePages(kStocks + 1, 1, 0));
        ASSERT_EQ(m_table->GetPageCount(), kStocks / 20);
    }
    void TearDown() override
    {
        // The window goes first, then the table, its host and the queued messages; the markets
        // come last because the table was given pointers to the installed stock records.
        m_table->DestroyWindow();
        m_table.reset();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
        FreeAllMarkets();
    }
    // What the page frame does for the board: send its request, hand it the answer.
    int Round()
    {
        // Stays 0 when the table has nothing to ask for; the tests expect 1 for quotes of the rows
        // on screen and 2 for a sorted page.
        int flags = 0;
        const std::vector<uint8_t> request = m_table->BuildDataRequest(kOwner, NextRequestSerial(1), &flags);
        if (request.empty())
            return 0;
        const std::vector<uint8_t> answer = m_server.Answer(request);
        EXPECT_EQ(m_table->DispatchAnswer(answer.data(), answer.size(), kOwner), 1);
        return flags;
    }
    int Column(int id) { return m_table->FindColumnIndex(id); }
    std::string Text(int row, int id) { return m_table->GetItemText(row, Column(id)).GetString(); }
    int StockAt(int row) { return std::atoi(Text(row, 10058).c_str()) - 600000; }
    // The 涨幅% of each data row, as shown.
    std::vector<double> Percents()
    {
        std::vector<double> values;
        for (int row = 1; row < m_table->GetRowCount(); ++row)
            values.push_back(std::strtod(Text(row, 10057).c_str(), nullptr));
        return values;
    }
    // 10000 is the previous close and 100 is one percent of it, so 10474 gives 4.74.
    static double PercentOf(int32_t price) { return (price - 10000) / 100.0; }

    tt::ManualTimerClock m_clock;
    BoardServer m_server;
    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridTable> m_table;
};

TEST_F(ServerSortedBoardTest, SortsByPercentOnTheServerAndPagesToTheLastRecord)
{
    EXPECT_EQ(Round(), 1) << "unsorted: the quotes of the rows on screen";
    char price[32];
    std::snprintf(price, sizeof price, "%c%.2f", m_server.Price(0) > 10000 ? '+' : '-', m_server.Price(0) / 1000.0);
    EXPECT_EQ(Text(1, 10049), price) << "the first stock's price";

    m_table->OnHeaderClick({0, Column(10057)}, 0);
    ASSERT_TRUE(m_table->IsServerSorted());
    EXPECT_EQ(Round(), 2) << "sorted: the server's page";
    const std::vector<int> order = m_server.Order(true);
    EXPECT_EQ(StockAt(1), order[0]);
    EXPECT_EQ(Text(1, 10073), "1");
    std::vector<double> page = Percents();
    EXPECT_DOUBLE_EQ(page.front(), PercentOf(m_server.Price(order[0])));
    // Read from the back, a page that runs highest first is ascending, and equal neighbours pass.
    EXPECT_TRUE(std::is_sorted(page.rbegin(), page.rend())) << "highest first";

    int presses = 0;
    // The bound on presses ends the loop if paging gets stuck; 300 pages take 299 presses.
    while (m_table->GetCurrentPageIndex() < m_table->GetPageCount() - 1 && presses < kStocks) {
        m_table->OnPageKey(VK_NEXT);
        Round();
        ++presses;
    }
    EXPECT_EQ(presses, kStocks / 20 - 1) << "one page a press";
    const int last = m_table->GetRowCount() - 1;
    EXPECT_EQ(Text(last, 10073), std::to_string(kStocks)) << "the last record";
    EXPECT_EQ(StockAt(last), order.back());
    page = Percents();
    EXPECT_DOUBLE_EQ(page.back(), PercentOf(m_server.Price(order.back()))) << "the lowest of all";
    EXPECT_TRUE(std::is_sorted(page.rbegin(), page.rend()));
    tt::DrainMessages();
    tt::SaveWindowPng(m_table->m_hWnd, testing_support::PicturePath("server-sorted-last-page.png"), true);

    m_table->OnPageKey(VK_NEXT);
    Round();
    EXPECT_EQ(m_table->GetCurrentPageIndex(), 0) << "past the last page: the first";
    EXPECT_EQ(StockAt(1), order[0]);

    // Paging wrapped to page 0 above, so row 1 now shows the lowest of the whole board: stock 0,
    // first of the three at 9000.
    m_table->OnHeaderClick({0, Column(10057)}, 1);
    Round();
    page = Percents();
    EXPECT_TRUE(std::is_sorted(page.begin(), page.end())) << "lowest first";
    EXPECT_EQ(StockAt(1), m_server.Order(false)[0]);
}

TEST_F(ServerSortedBoardTest, ALiveQuoteMovesItsRowWithinTheSortedPage)
{
    m_table->OnHeaderClick({0, Column(10057)}, 0);
    m_table->OnPageKey(VK_NEXT);  // the second page: records 21 to 40
    // One round serves both the click and the page key, so the request already asks for the second
    // page in sorted order.
    Round();
    ASSERT_EQ(Text(1, 10073), "21");
    m_table->SetFocusCell(3, Column(10049));
    m_table->SetRowsSelected(3, 3, true);
    const int moved = StockAt(10);
    const int top = StockAt(1);

    // The stock of the tenth row rises past the page's first.
    m_server.SetPrice(moved, m_server.Price(top) + 5);
    // SetPrice changed the server alone; the table learns of it through this push, which no
    // request preceded. Three stocks share each of the top prices, so record 21 stands at 10994
    // and record 30, the tenth row, at 10991. The rise to 10999 would earn a place on the first
    // page of the whole board, yet the table reorders just the page it shows.
    const std::vector<uint8_t> push = m_server.Quotes(0x0A01, {moved}, 0);
    EXPECT_EQ(m_table->DispatchAnswer(push.data(), push.size(), kOwner), 1);
    EXPECT_EQ(StockAt(1), moved) << "the page is in order again";
    EXPECT_EQ(StockAt(2), top);
    EXPECT_EQ(Text(1, 10073), "21") << "numbered from the page's first record";
    EXPECT_EQ(Text(20, 10073), "40");
    std::vector<double> page = Percents();
    EXPECT_TRUE(std::is_sorted(page.rbegin(), page.rend()));
    EXPECT_NE(m_table->GetCellFlash(1, Column(10049)), nullptr) << "its new price flashes in its new row";
    EXPECT_EQ(m_table->GetFocusCell().row, 3) << "the selection stays on its row";

    tt::DrainMessages();
    tt::SaveWindowPng(m_table->m_hWnd, testing_support::PicturePath("server-sorted-live.png"), true);
}

}  // namespace
