// Server-sorted pages of a report table: the 0x0203 request of the current
// page, and its answer filling the page in the server's order.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GridTestSupport.h"
#include "core/FinanceTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "grid/table/QKGridTable.h"
#include "tests/support/MessageLoop.h"

namespace {

// Drives one report table through sorting that a server does: a header click picks column and
// direction, the table builds the binary request for the page on screen, and a hand-built answer
// is fed straight back to it. The fixture installs 96 stocks and lays the table out in pages of 20
// rows, so requests can be checked by byte offset and answers by cell text. The market and finance
// tables live outside the fixture, which is why TearDown frees them.
constexpr int kStocks = 96;

template <typename T>
T At(const std::vector<uint8_t>& packet, size_t offset)
{
    // The copy makes reads at unaligned offsets legal for T. The length is not checked here:
    // offset + sizeof(T) must lie inside the packet.
    T value{};
    std::memcpy(&value, packet.data() + offset, sizeof(T));
    return value;
}

class SortedPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The market tables know the stocks the answers name.
        m_records = grid_test::InstallMarketStocks(kStocks);
        // A header of 27 pixels and 20 rows of 20 pixels: pages of 20.
        ASSERT_TRUE(m_host.CreateHost(800, 27 + 400));
        m_table = std::make_unique<CQKGridTable>();
        // The unique_ptr owns the table. The flag is cleared before the window exists, since an
        // object that deleted itself with its window would be deleted again by the reset in
        // TearDown.
        m_table->m_deleteOnDestroy = 0;
        ASSERT_NE(m_table->Create(CRect(0, 0, 800, 27 + 400), &m_host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
        // Three columns stand before the data columns, so index 3, here 10049, is the first data
        // column. The ranking test relies on this order.
        m_table->SetColumnIDs({10073, 10058, 10047, 10049, 10057, 10126, 10122}, 3);
        ReportRequestParam request;
        request.kind = 0x82;
        // With 0x100 the list is a market board: its request carries the market at offset 20 and
        // no codes.
        request.flags = 0x100;
        request.stock.m_wMarket = 0x1101;
        m_table->SetRequestParam(request);
        m_table->SetServerPaged(true);
        m_table->SetRecords(m_records);
        // The count includes the header row. At 20 a page, 96 records need five pages, the last
        // one holding 16.
        ASSERT_TRUE(m_table->ComputePages(kStocks + 1, 1, 0));
        ASSERT_EQ(m_table->GetPageCount(), 5);
    }
    void TearDown() override
    {
        // The table's window goes while its parent still exists, and the queue is drained before
        // the market tables behind its rows are freed.
        m_table->DestroyWindow();
        m_table.reset();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
        FreeFinanceMap(FALSE);
        FreeAllMarkets();
    }
    void SortBy(int columnId, bool ascending)
    {
        // The last argument sets the direction outright, 1 for ascending and 0 for descending.
        // FindColumnIndex gives -1 for a column that is not shown, so columnId must be one set in
        // SetUp.
        m_table->OnHeaderClick({0, m_table->FindColumnIndex(columnId)}, ascending ? 1 : 0);
    }
    // A 0x0203 answer of the stocks (by index) in order, each with a price.
    static std::vector<uint8_t> Answer(const std::vector<int>& stocks, uint16_t total)
    {
        // The header takes 20 bytes: the type at 0, the number of items at 16 and the total of the
        // whole list at 18. The total may exceed the items, as an answer covers one page.
        std::vector<uint8_t> packet(20, 0);
        const uint16_t type = 0x0203;
        const uint16_t count = static_cast<uint16_t>(stocks.size());
        std::memcpy(packet.data(), &type, 2);
        std::memcpy(packet.data() + 16, &count, 2);
        std::memcpy(packet.data() + 18, &total, 2);
        for (int k : stocks) {
            grid_test::QuoteItem item;
            StockCode code;
            code.Set(0x1101, std::to_string(600000 + k).c_str());
            item.Put(0, code);
            // A price of its own for each stock shows whose quote a row got: stock 95 has 10950,
            // which reads as 10.95.
            item.Quote(grid_test::kPrice, 10000 + 10 * k);
            packet.insert(packet.end(), item.bytes.begin(), item.bytes.end());
        }
        return packet;
    }

    std::vector<const CStockInfo*> m_records;
    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridTable> m_table;
};

TEST_F(SortedPagesTest, RequestOfAMarketBoardPage)
{
    SortBy(10057, false);
    ASSERT_TRUE(m_table->IsServerSorted());
    std::vector<uint8_t> packet = m_table->BuildSortedPageRequest(0xABCD1234, 7);
    // Three units of 8 bytes and 20 more make 44 bytes; the same 3 stands at offset 16.
    ASSERT_EQ(packet.size(), 3u * 8 + 20);
    EXPECT_EQ(At<uint16_t>(packet, 0), 0x0203);
    EXPECT_EQ(packet[2], 7);
    EXPECT_EQ(packet[3], 0) << "nothing follows the body";
    EXPECT_EQ(At<uint32_t>(packet, 4), 0xABCD1234u);
    EXPECT_EQ(At<uint16_t>(packet, 16), 3);
    EXPECT_EQ(At<uint16_t>(packet, 18), 8);
    EXPECT_EQ(At<uint16_t>(packet, 20), 0x1101);
    EXPECT_EQ(At<uint16_t>(packet, 22), 0);
    EXPECT_EQ(At<uint16_t>(packet, 24), 20);
    EXPECT_EQ(packet[26], 1) << "descending";
    EXPECT_EQ(At<int32_t>(packet, 28), 10057);
    EXPECT_EQ(At<uint16_t>(packet, 32), 0);

    // The request follows the page on screen: page index 1 times 20 rows gives start record 20.
    // Sorting by another column afterwards keeps that page.
    m_table->OnPageKey(VK_NEXT);
    SortBy(10126, true);
    packet = m_table->BuildSortedPageRequest(1, 1);
    EXPECT_EQ(At<uint16_t>(packet, 22), 20) << "the second page starts at record 20";
    EXPECT_EQ(packet[26], 0) << "ascending";
    EXPECT_EQ(At<int32_t>(packet, 28), 10059) << "10126 goes as 10059";

    SortBy(10058, true);
    EXPECT_FALSE(m_table->IsServerSorted()) << "codes sort on the client";
    EXPECT_TRUE(m_table->BuildSortedPageRequest(1, 1).empty());
}

TEST_F(SortedPagesTest, CodeListsSendTheirCodesAndTurnoverItsShares)
{
    ReportRequestParam request = m_table->GetRequestParam();
    request.flags = 0x200;
    m_table->SetRequestParam(request);
    ResetFinanceTable();
    FinanceRecord finance{};
    finance.m_nValid = 1;
    // The values are indexed by column id less 11149.
    finance.m_fValues[FINANCE_COL_FLOATING_A_SHARES - 11149] = 5000.0f;
    ASSERT_TRUE(AddFinanceRecord("600001", finance));
    SortBy(10122, false);
    const std::vector<uint8_t> packet = m_table->BuildSortedPageRequest(1, 1);
    const int n = kStocks;
    // The codes take one unit each and the floats behind them half a unit. For 96 stocks this is
    // 96 + 3 + 48 + 1 = 148 units, so 1204 bytes.
    const int units = n + 3 + ((4 * n + 4) >> 3) + 1;
    ASSERT_EQ(packet.size(), static_cast<size_t>(units) * 8 + 20);
    EXPECT_EQ(packet[3], 4) << "codes follow";
    EXPECT_EQ(At<uint16_t>(packet, 20), 0x0800);
    EXPECT_EQ(At<uint16_t>(packet, 32), n);
    // Codes start at offset 36 with 8 bytes each, so this is the second stock.
    EXPECT_EQ(At<StockCode>(packet, 36 + 8).GetCode(), "600001");
    // Building the request changes the table's own parameter: the 0x200 set above reads back as
    // class 0x300.
    EXPECT_EQ(m_table->GetRequestParam().BlockClass(), 0x300) << "a system block goes as a code list";
    const size_t floats = 36 + 8 * static_cast<size_t>(n);
    EXPECT_EQ(At<float>(packet, floats), 0.0f) << "no finance record";
    // The floats run parallel to the codes, so the second one belongs to 600001. Its 5000 goes out
    // multiplied by 100.
    EXPECT_EQ(At<float>(packet, floats + 4), 500000.0f) << "circulating shares";
}

TEST_F(SortedPagesTest, AnswerFillsThePageInTheServersOrder)
{
    SortBy(10057, false);
    // The server's first page: 95, 94, an unknown stock, 93, ...
    std::vector<int> order = {95, 94, 900, 93};
    // Sixteen more, 92 down to 77, fill the page to 20 entries. Stock 900 is not among the 96
    // installed, so 19 rows are filled.
    for (int k = 92; k > 76; --k)
        order.push_back(k);
    EXPECT_EQ(m_table->OnAnswerSortedPage(Answer(order, kStocks).data(), Answer(order, kStocks).size()), 19);
    EXPECT_STREQ(m_table->GetItemText(1, 1).GetString(), "600095");
    EXPECT_STREQ(m_table->GetItemText(3, 1).GetString(), "600093") << "the unknown stock takes no row";
    EXPECT_STREQ(m_table->GetItemText(1, 0).GetString(), "1");
    EXPECT_NE(std::string(m_table->GetItemText(1, 3).GetString()).find("10.95"), std::string::npos)
        << "the row's quote: " << m_table->GetItemText(1, 3).GetString();
    EXPECT_EQ(m_table->GetRowRecord(2)->GetCode(), "600094");
}

TEST_F(SortedPagesTest, AnswerTotalReshapesThePages)
{
    SortBy(10057, false);
    m_table->OnPageKey(VK_NEXT);
    ASSERT_EQ(m_table->GetCurrentPageIndex(), 1);
    std::vector<int> order;
    for (int k = 0; k < 20; ++k)
        order.push_back(k);
    // 150 records at 20 a page need eight pages, although 96 stocks are installed: the answer's
    // total counts. Row 1 of page index 1 gets number 1 * 20 + 1 = 21.
    const auto packet = Answer(order, 150);
    m_table->OnAnswerSortedPage(packet.data(), packet.size());
    EXPECT_EQ(m_table->GetPageCount(), 8) << "150 records";
    EXPECT_EQ(m_table->GetCurrentPageIndex(), 1) << "the page stays";
    EXPECT_STREQ(m_table->GetItemText(1, 0).GetString(), "21") << "numbered from the page's first record";

    const auto empty = Answer({}, 150);
    EXPECT_EQ(m_table->OnAnswerSortedPage(empty.data(), empty.size()), 0) << "an empty answer is dropped";
}

TEST_F(SortedPagesTest, RankingTakesTheFirstDataColumnUntilEscape)
{
    // Column 10122 stood last, at index 6. It moves to index 3 in place of 10049, so seven columns
    // become six, and the sort is set without a header click.
    m_table->EnterRanking(10122);
    EXPECT_EQ(m_table->GetRankingColumn(), 10122);
    EXPECT_EQ(m_table->GetColumnDescriptor(0, 3)->Id(), 10122) << "in the first data column";
    EXPECT_EQ(m_table->FindColumnIndex(10049), -1) << "which it replaces";
    EXPECT_EQ(m_table->GetColumnCount(), 6) << "and leaves its old place";
    EXPECT_EQ(m_table->GetSortColumn(), 3);
    EXPECT_FALSE(m_table->IsSortAscending()) << "highest first";
    const std::vector<uint8_t> packet = m_table->BuildSortedPageRequest(1, 1);
    ASSERT_FALSE(packet.empty());
    EXPECT_EQ(At<int32_t>(packet, 28), 10122);

    // One Escape ends both the ranking and its sort and brings back the earlier columns. The
    // return value tells whether there was anything to end.
    EXPECT_TRUE(m_table->OnEscape());
    EXPECT_EQ(m_table->GetRankingColumn(), -1);
    EXPECT_EQ(m_table->GetSortColumn(), -1);
    EXPECT_EQ(m_table->GetColumnDescriptor(0, 3)->Id(), 10049) << "the columns before the ranking";
    EXPECT_EQ(m_table->GetColumnCount(), 7);
    EXPECT_FALSE(m_table->OnEscape()) << "nothing left to end";
}

}  // namespace
