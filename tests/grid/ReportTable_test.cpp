// The report table's columns, sorting and quote requests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "GridTestSupport.h"
#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "platform/base/PathMap.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/base/Profile.h"
#include "grid/control/GridStyle.h"
#include "grid/table/QKGridTable.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"

namespace {

// Exercises the report table in windows of its own: which rows its quote requests name, how it
// sorts, and how its columns are inserted, dragged, sized and exported. A second group feeds it
// binary quote answers and reads the cells back. ReportTableTest builds a table on demand through
// Make, while QuoteAnswerTest starts with 3000 stocks and a fixed price format; both own the
// stocks and hand the table plain pointers to them. The column catalogue and the request sender
// are shared between tables, so several tests restore what they change there.
class ReportTableTest : public ::testing::Test {
protected:
    void Make(int stocks, std::vector<int> columns = {10058, 10047, 10049, 10057})
    {
        // Assigning m_stocks frees the stocks of an earlier call, to which an earlier table would
        // still point. A second Make in one test therefore needs a TearDown before it.
        m_stocks = grid_test::MakeStocks(stocks);
        ASSERT_TRUE(m_host.CreateHost(600, 400));
        m_table = std::make_unique<CQKGridTable>();
        m_table->m_deleteOnDestroy = 0;
        ASSERT_NE(m_table->Create(CRect(0, 0, 600, 400), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_table->SetColumnIDs(columns, 2);
        m_table->SetRecords(grid_test::Pointers(m_stocks));
    }
    void TearDown() override
    {
        // A test may already have called TearDown itself, as the column width test does after each
        // case, so a table or host that is gone is passed over.
        if (m_table)
            m_table->DestroyWindow();
        m_table.reset();
        if (m_host.GetSafeHwnd())
            m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    static RequestHeader Header(const std::vector<uint8_t>& packet)
    {
        RequestHeader header{};
        std::memcpy(&header, packet.data(), sizeof(header));
        return header;
    }
    static std::string SlotCode(const std::vector<uint8_t>& packet, int slot)
    {
        // A slot whose market is 0 holds no stock and reads as an empty string. That is how the
        // header row's slot is told from a row's code.
        StockCode code{};
        std::memcpy(&code, packet.data() + sizeof(RequestHeader) + 8 * slot, 8);
        return code.m_wMarket ? code.GetCode().GetString() : "";
    }

    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridTable> m_table;
};

TEST_F(ReportTableTest, FirstScreenAsksForItsRows)
{
    Make(100);
    GridCellRange visible;
    m_table->GetVisibleNonFixedCellRange(&visible);
    const int count = visible.maxRow - visible.minRow + 1;
    const std::vector<uint8_t> packet = m_table->BuildQuoteRequest(0x1234);
    // Each visible row takes a slot of 8 bytes, the header row takes one more, and 28 bytes come
    // on top. Ten visible rows would give 11 * 8 + 28 = 116 bytes.
    ASSERT_EQ(packet.size(), static_cast<size_t>((count + 1) * 8 + 28));
    const RequestHeader header = Header(packet);
    EXPECT_EQ(header.m_wType, 0x0201);
    EXPECT_EQ(header.m_dwOwner, 0x1234u);
    EXPECT_EQ(header.m_nCount, count + 1);
    EXPECT_EQ(std::string(header.m_stock.GetCode().GetString()), "600000");
    EXPECT_EQ(SlotCode(packet, 0), "") << "the header row's slot";
    EXPECT_EQ(SlotCode(packet, 1), "600000");
    EXPECT_EQ(SlotCode(packet, count), m_table->GetItemText(visible.maxRow, 0).GetString());
}

TEST_F(ReportTableTest, ScrolledTableAsksForTheRowsItShows)
{
    Make(3000);
    m_table->SetFocusCell(1, 2);
    m_table->OnKeyDown(VK_END, 1, 0);
    GridCellRange visible;
    m_table->GetVisibleNonFixedCellRange(&visible);
    // Proves that the End key really scrolled. Without it the loop below could pass on the first
    // screen and show nothing new.
    ASSERT_GT(visible.minRow, 2000);
    const std::vector<uint8_t> packet = m_table->BuildQuoteRequest(1);
    const int count = visible.maxRow - visible.minRow + 1;
    ASSERT_EQ(Header(packet).m_nCount, count + 1);
    // Slot 0 is the header row's, so slot k belongs to visible row minRow + k - 1, and the first
    // visible row sits in slot 1.
    for (int k = 1; k <= count; ++k)
        EXPECT_EQ(SlotCode(packet, k), m_table->GetItemText(visible.minRow + k - 1, 0).GetString()) << "slot " << k;
    EXPECT_EQ(std::string(Header(packet).m_stock.GetCode().GetString()),
              m_table->GetItemText(visible.minRow, 0).GetString());
}

// A code list sorted on the server mixes markets that different channels
// serve: one quote request per channel, each led by its own first code.
TEST_F(ReportTableTest, CodeListAsksEachMarketChannelApart)
{
    Make(6);
    // Rows: A share, Hong Kong, A share, futures, Hong Kong, A share.
    const std::pair<int, uint16_t> markets[] = {{1, 0x2001}, {3, 0x4101}, {4, 0x2001}};
    // The table holds pointers to these stocks, so a market changed here reaches its rows without
    // another SetRecords. The code text stays as it was.
    for (auto [index, market] : markets)
        m_stocks[index]->m_code.Set(market, m_stocks[index]->GetCode().GetString());
    ReportRequestParam request;
    request.flags = 0x300;
    m_table->SetRequestParam(request);

    std::vector<std::vector<uint8_t>> others;
    // The packet of the last channel is the return value and those before it go to others, so a
    // caller has to send both. Here channels 1 and 2 land in others and channel 5 is returned.
    const std::vector<uint8_t> last = m_table->BuildQuoteRequest(0x77, &others);
    ASSERT_EQ(others.size(), 2u);
    struct Expected {
        const std::vector<uint8_t>* packet;
        std::vector<std::string> codes;
        int channel;
    } const expected[] = {
        {&others[0], {"600000", "600002", "600005"}, 1},
        {&others[1], {"600003"}, 2},
        {&last, {"600001", "600004"}, 5},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.channel);
        const std::vector<uint8_t>& packet = *e.packet;
        // Three codes give 3 * 8 + 36 = 60 bytes. The count is still one more than the codes, but
        // the codes begin in slot 0, with no empty slot for the header row in front.
        ASSERT_EQ(packet.size(), e.codes.size() * 8 + 36);
        const RequestHeader header = Header(packet);
        EXPECT_EQ(header.m_wType, 0x0201);
        EXPECT_EQ(header.m_dwOwner, 0x77u);
        EXPECT_EQ(header.m_nCount, static_cast<int>(e.codes.size()) + 1);
        for (size_t k = 0; k < e.codes.size(); ++k)
            EXPECT_EQ(SlotCode(packet, static_cast<int>(k)), e.codes[k]);
        EXPECT_EQ(GetRequestChannel(packet.data(), static_cast<int>(packet.size())), e.channel)
            << "the packet goes to its codes' channel";
    }

    request.flags = 0x200;
    m_table->SetRequestParam(request);
    others.clear();
    // The same mixed markets stay in one packet when the flags are 0x200: six rows and the header
    // slot make 7.
    EXPECT_EQ(Header(m_table->BuildQuoteRequest(0x77, &others)).m_nCount, 7) << "a plain list asks once";
    EXPECT_TRUE(others.empty());
}

// Money-flow columns are asked for with the quotes, in the same slots; the
// columns shown also mark the quote request's option word.
TEST_F(ReportTableTest, MoneyFlowColumnsAskForTheMoneyFlow)
{
    Make(4, {10058, 10047, 10049, 10238, 10250});
    EXPECT_TRUE(m_table->ShowsMoneyFlowColumns());
    // A money-flow column on show adds 0x40 to the plain 8. Once those columns are taken away at
    // the end of the test, the word is 8 again.
    EXPECT_EQ(Header(m_table->BuildQuoteRequest(1)).m_wOption, 8 | 0x40);
    struct Case {
        int flag;
        uint16_t type;
    } const cases[] = {{0, 0x0B07}, {1, 0x0B0C}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> flow = m_table->BuildMoneyFlowRequest(0x55, 9, c.flag);
        // Same size rule as the quote request: four rows and the header slot are 5 * 8 + 28 = 68
        // bytes. The flag changes the type alone, so both cases share the checks below.
        ASSERT_EQ(flow.size(), 4u * 8 + 36) << "four rows on screen";
        const RequestHeader header = Header(flow);
        EXPECT_EQ(header.m_wType, c.type);
        EXPECT_EQ(header.m_bySerial, 9);
        EXPECT_EQ(header.m_dwOwner, 0x55u);
        EXPECT_EQ(header.m_nCount, 5);
        EXPECT_EQ(std::string(header.m_stock.GetCode().GetString()), "600000");
        EXPECT_EQ(SlotCode(flow, 0), "");
        EXPECT_EQ(SlotCode(flow, 4), "600003");
    }

    std::vector<std::pair<uint16_t, int>> sent;
    // The sender is static and the lambda refers to the local vector, so it is taken out again
    // before the vector goes out of scope.
    CQKGridTable::SetRequestSender([&](const std::vector<uint8_t>& packet, int flags) {
        sent.emplace_back(Header(packet).m_wType, flags);
    });
    EXPECT_TRUE(m_table->RequestData());
    CQKGridTable::SetRequestSender(nullptr);
    // One RequestData call sends two packets, the quotes first and the money flow after them, both
    // with flag 1.
    EXPECT_EQ(sent, (std::vector<std::pair<uint16_t, int>>{{0x0201, 1}, {0x0B07, 1}}));

    m_table->SetColumnIDs({10058, 10047, 10049}, 2);
    EXPECT_FALSE(m_table->ShowsMoneyFlowColumns());
    EXPECT_EQ(Header(m_table->BuildQuoteRequest(1)).m_wOption, 8);
}

TEST_F(ReportTableTest, TableWithoutRecordsAsksNothing)
{
    Make(0);
    EXPECT_TRUE(m_table->BuildQuoteRequest(1).empty());
}

TEST_F(ReportTableTest, NumberColumnsSortByValue)
{
    Make(3);
    const int percent = m_table->FindColumnIndex(10057);
    // Text order would differ from value order here: '+' comes before '-' and '1' before '9',
    // which gives +10.00, +9.00, -1.00. By value the ascending order is -1.00, +9.00, +10.00.
    const char* texts[] = {"+10.00", "-1.00", "+9.00"};
    for (int r = 1; r <= 3; ++r)
        m_table->SetItemText(r, percent, texts[r - 1]);
    ASSERT_EQ(m_table->SortColumn(percent, true, false), 1);
    EXPECT_EQ(std::string(m_table->GetItemText(1, percent)) + m_table->GetItemText(2, percent).GetString() +
                  m_table->GetItemText(3, percent).GetString(),
              "-1.00+9.00+10.00");
    ASSERT_EQ(m_table->SortColumn(percent, false, false), 1);
    EXPECT_EQ(std::string(m_table->GetItemText(1, percent).GetString()), "+10.00");
    EXPECT_EQ(std::string(m_table->GetItemText(1, 0).GetString()), "600000") << "rows move whole";
}

TEST_F(ReportTableTest, UnsortableColumnIsLeftAlone)
{
    Make(3);
    // The catalogue entry is shared, so the bit must be cleared again below. EXPECT, unlike
    // ASSERT, lets the test go on to that line when the check fails.
    GetColumnProperty(10049)->ColumnStyle |= 0x100000;
    EXPECT_EQ(m_table->SortColumn(m_table->FindColumnIndex(10049), true, false), 0);
    GetColumnProperty(10049)->ColumnStyle &= ~0x100000;
}

TEST_F(ReportTableTest, HeaderClickSortsAndEscapeCancels)
{
    Make(5);
    const int percent = m_table->FindColumnIndex(10057);
    // A direction of -1 leaves the choice to the table: ascending for a newly chosen column, the
    // reverse for the one already sorted by.
    m_table->OnHeaderClick({0, percent}, -1);
    EXPECT_EQ(m_table->GetSortColumn(), percent);
    EXPECT_TRUE(m_table->IsSortAscending());
    m_table->OnHeaderClick({0, percent}, -1);
    EXPECT_FALSE(m_table->IsSortAscending()) << "a second click turns the direction";
    EXPECT_TRUE(m_table->OnEscape());
    EXPECT_EQ(m_table->GetSortColumn(), -1);
    EXPECT_FALSE(m_table->OnEscape()) << "nothing left to cancel";
}

TEST_F(ReportTableTest, InsertingAShownColumnChangesNothing)
{
    Make(2);
    const int columns = m_table->GetColumnCount();
    EXPECT_EQ(m_table->InsertColumnByID(10049, 2), -2);
    // Column 10049 is on show here too, yet the result is -1 and not -2: the position counts
    // before the duplicate. The last valid position is below the column count.
    EXPECT_EQ(m_table->InsertColumnByID(10049, columns), -1) << "position past the columns";
    EXPECT_EQ(m_table->GetColumnCount(), columns);
}

TEST(GridColumns, InsertIntoAGridWithoutRowsMakesOne)
{
    CQKGridCtrl grid;
    grid.m_deleteOnDestroy = 0;
    grid.SetColumnCount(2);
    ASSERT_EQ(grid.GetRowCount(), 0);
    // The result is the position taken. The row made along the way has cells for all three
    // columns, not just the new one, as the check of cell (0, 2) shows.
    EXPECT_EQ(grid.InsertColumnByID(10049, 1), 1);
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    EXPECT_NE(grid.GetCell(0, 2), nullptr);
}

}  // namespace

namespace {

TEST_F(ReportTableTest, DraggedColumnWidthIsSavedAtOnce)
{
    namespace tt = tidemark::testing;
    Make(5);
    const int percent = m_table->FindColumnIndex(10057);
    CRect header;
    ASSERT_TRUE(m_table->GetCellRect(0, percent, &header));
    const int y = header.CenterPoint().y;
    // The border is gripped one pixel inside the header's right edge. The pointer is moved there
    // before the press, and releasing it at left + 5 leaves a column 5 pixels wide.
    tt::MouseMove(m_table->m_hWnd, POINT{header.right - 1, y});
    tt::DrainMessages();
    tt::MousePress(m_table->m_hWnd, POINT{header.right - 1, y});
    tt::MouseMove(m_table->m_hWnd, POINT{header.left + 5, y});
    tt::MouseRelease(m_table->m_hWnd, POINT{header.left + 5, y});
    tt::DrainMessages();
    EXPECT_EQ(m_table->GetColumnWidth(percent), 5) << "5 pixels right of the column's left edge";

    char value[128] = {};
    GetPrivateProfileStringA("股票行情字段", "10057", "", value, sizeof(value), grid_test::CatalogueFile().c_str());
    const std::string line = value;
    // The width is the last field of the entry. If there were no ';', rfind would give npos, and
    // npos + 1 is 0, so the whole line would be compared.
    EXPECT_EQ(line.substr(line.rfind(';') + 1), "1") << "the width in characters is in the file: " << line;
    // The drag changed the shared catalogue and its file, so both get the width of 8 back for
    // later tests.
    GetColumnProperty(10057)->WidthChars = 8;
    SaveColumnProperty(10057, GetColumnProperty(10057));
}

}  // namespace

namespace {

std::string Codes(const std::vector<const CStockInfo*>& list)
{
    std::string codes;
    // Keeps the last two digits of a six-digit code, so 600002 becomes "02 ". A null entry, which
    // stands for the header row, becomes "- ".
    for (const CStockInfo* record : list)
        codes += record ? std::string(record->GetCode().GetString()).substr(4) + " " : std::string("- ");
    return codes;
}

TEST(RecordListSort, SortsByCodeAndResortsOnlyWhenAskedDifferently)
{
    auto stocks = grid_test::MakeStocks(3);
    CQKGridCtrl grid(1, 2, 1, 1);
    grid.m_deleteOnDestroy = 0;
    // The stocks start out of order, as 01, 00, 02, so neither direction matches the list by
    // chance.
    std::vector<const CStockInfo*> list = {nullptr, stocks[1].get(), stocks[0].get(), stocks[2].get()};
    ASSERT_NE(grid.SortRecordList(&list, 10058, 0), nullptr);
    EXPECT_EQ(Codes(list), "- 02 01 00 ") << "header entry first, then descending codes";

    // Spoils the order by hand. The next call leaves it so, because the grid compares the column
    // and direction with those of its last sort and not the list itself. Changed contents alone
    // therefore cause no new sort.
    std::swap(list[1], list[2]);
    grid.SortRecordList(&list, 10058, 0);
    EXPECT_EQ(Codes(list), "- 01 02 00 ") << "the same column and direction leave the list as it is";

    grid.SortRecordList(&list, 10058, 1);
    EXPECT_EQ(Codes(list), "- 00 01 02 ") << "the other direction sorts again";
}

TEST(RecordListSort, OnlyHeaderEntriesSortToNothing)
{
    CQKGridCtrl grid(1, 2, 1, 1);
    grid.m_deleteOnDestroy = 0;
    std::vector<const CStockInfo*> list = {nullptr};
    // With no stock left to sort, the result is null, and the caller's list has been changed all
    // the same. A null list also gives null.
    EXPECT_EQ(grid.SortRecordList(&list, 10047, 1), nullptr);
    EXPECT_TRUE(list.empty()) << "the header entries are taken off";
    EXPECT_EQ(grid.SortRecordList(nullptr, 10047, 1), nullptr);
}

}  // namespace

namespace {

// A table whose column group the Tab key switches.
class GroupTable : public CQKGridTable {
public:
    // The table reads and writes the name of its column group through these two, so a plain member
    // is enough for the test to see what Tab did.
    CString GetTabGroupName() override { return group; }
    void SetTabGroupName(const CString& name) override { group = name; }
    CString group = "股票";
};

TEST(TabKey, SwitchesTheColumnGroupForDomesticStocksOnly)
{
    auto stocks = grid_test::MakeStocks(2);
    // Record 1 stands in row 2, since row 0 is the header. The market is what makes Tab treat the
    // two rows differently.
    stocks[1]->m_code.m_wMarket = 0x2101;  // Hong Kong
    grid_test::HostWnd host;
    ASSERT_TRUE(host.CreateHost(400, 200));
    GroupTable table;
    table.m_deleteOnDestroy = 0;
    ASSERT_NE(table.Create(CRect(0, 0, 400, 200), &host, 0, WS_CHILD | WS_VISIBLE), 0u);
    table.SetColumnIDs({10058, 10047, 10049, 10057}, 2);
    table.SetRecords(grid_test::Pointers(stocks));
    table.SetFocusCell(1, 3);
    table.OnKeyDown(VK_TAB, 1, 0);
    EXPECT_EQ(std::string(table.group.GetString()), "财务");
    EXPECT_EQ(table.GetFocusCell(), (GridCellID{1, 2})) << "focus to the first data column";
    table.OnKeyDown(VK_TAB, 1, 0);
    EXPECT_EQ(std::string(table.group.GetString()), "股票");
    // Tab does two separate things: the focus goes back to column 2 whatever the stock, while the
    // group changes for the domestic one alone. The focus starts in column 3 so that its move can
    // be seen.
    table.SetFocusCell(2, 3);
    table.OnKeyDown(VK_TAB, 1, 0);
    EXPECT_EQ(std::string(table.group.GetString()), "股票") << "a Hong Kong stock keeps the group";
    EXPECT_EQ(table.GetFocusCell(), (GridCellID{2, 2}));
    table.DestroyWindow();
    host.DestroyWindow();
    testing_support::DrainQueue();
}

}  // namespace

namespace {

TEST_F(ReportTableTest, BarColumnDrawsAValueBar)
{
    namespace tt = tidemark::testing;
    Make(3, {10058, 10047, 11068});
    ReportColumn* bar = m_table->GetColumnDescriptor(0, 2);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Style() & 0x2000000) << "the catalogue makes 11068 a bar column";
    // Sets the range by hand, so that +50 is half of it and +100 all of it, and the two bars can
    // be compared by width.
    bar->m_barMax = 100;
    bar->m_barMin = 0;
    m_table->SetItemText(1, 2, "+50");
    m_table->SetItemText(2, 2, "+100");
    m_table->InvalidateGrid();
    tt::DrainMessages();
    const tt::PixelGrid grab = tt::GrabWindow(m_table->m_hWnd, true);
    CRect half, full;
    ASSERT_TRUE(m_table->GetCellRect(1, 2, &half));
    ASSERT_TRUE(m_table->GetCellRect(2, 2, &full));
    const COLORREF background = GridColor(kColorBackground);
    // Counts the pixels on the cell's middle line that differ from the background. The bar is
    // measured as drawn, without knowing its colour.
    const auto barWidth = [&](const CRect& cell) {
        int n = 0;
        for (int x = cell.left; x <= cell.right; ++x)
            n += grab.at(x, cell.CenterPoint().y) != background;
        return n;
    };
    EXPECT_NE(grab.at(half.CenterPoint().x, half.CenterPoint().y), background) << "the bar is centred";
    // A centred half bar leaves the cell's left end free. A bar that grew from the left edge would
    // have painted this pixel.
    EXPECT_EQ(grab.at(half.left + 2, half.CenterPoint().y), background);
    EXPECT_NEAR(barWidth(full), 2 * barWidth(half), 2) << "the bar grows with the value";
}

}  // namespace

namespace {

// Prices of the test stocks in units of 1/1000 with two decimals.
class PricedTable : public CQKGridTable {
public:
    void GetPriceFormat(const CStockInfo*, int32_t* unit, int16_t* decimals) override
    {
        *unit = 1000;
        *decimals = 2;
    }
};

// An answer of the type with one stock quote per given stock and price.
std::string ReadLog(const CString& path)
{
    // A log that does not exist gives an empty string, so a test that looks for a line in it fails
    // and does not crash.
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> QuoteAnswer(uint16_t type, const std::vector<std::pair<const CStockInfo*, int32_t>>& quotes,
                                 int32_t count)
{
    // The count is written as given and not taken from quotes, so a test can state a false one. It
    // fills the last 4 of the header's 20 bytes, and the items follow directly.
    std::vector<uint8_t> packet(20, 0);
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 16, &count, 4);
    for (auto [stock, price] : quotes) {
        grid_test::QuoteItem item;
        item.Put(0, stock->m_code);
        item.Quote(grid_test::kPrice, price);
        packet.insert(packet.end(), item.bytes.begin(), item.bytes.end());
    }
    return packet;
}

class QuoteAnswerTest : public ::testing::Test {
protected:
    // Answers size the columns in the shared catalogue: every test starts
    // and ends with the built-in widths.
    static void ResetWidths()
    {
        for (int id : {10049, 10057, 10047, 10058})
            GetColumnProperty(id)->WidthChars = 8;
    }
    void SetUp() override
    {
        ResetWidths();
        // Far more rows than the window shows, so the last stocks are certain to be off screen.
        m_stocks = grid_test::MakeStocks(3000);
        ASSERT_TRUE(m_host.CreateHost(600, 400));
        m_table.m_deleteOnDestroy = 0;
        ASSERT_NE(m_table.Create(CRect(0, 0, 600, 400), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_table.SetColumnIDs({10058, 10047, 10049, 10057}, 2);
        m_table.SetRecords(grid_test::Pointers(m_stocks));
    }
    void TearDown() override
    {
        m_table.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
        ResetWidths();
    }
    std::string Price(int row) { return m_table.GetItemText(row, 2).GetString(); }

    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    // Members are destroyed in reverse order, so the table, declared last, goes before the host
    // and the stocks it points to.
    PricedTable m_table;
};

TEST_F(QuoteAnswerTest, PushedQuotesFillTheVisibleRowsOfTheirStocks)
{
    const auto packet =
        QuoteAnswer(0x0A01, {{m_stocks[0].get(), 10500}, {m_stocks[1].get(), 9800}, {m_stocks[2999].get(), 11000}}, 3);
    // The result counts changed cells, not items: two visible rows with two cells each make 4, and
    // the third item adds nothing.
    EXPECT_EQ(m_table.OnAnswerRealtime(packet.data(), packet.size()), 4) << "price and percent of two rows";
    EXPECT_EQ(Price(1), "+10.50");
    // The sign is not that of the price itself: 9800 shows as -9.80, while 10500 above shows as
    // +10.50.
    EXPECT_EQ(Price(2), "-9.80");
    EXPECT_EQ(Price(3000), "") << "a row off screen is filled when it is asked for";
    EXPECT_NE(m_table.GetCellFlash(1, 2), nullptr) << "pushed changes flash";
}

TEST_F(QuoteAnswerTest, AskedQuotesFillWithoutFlashing)
{
    const auto packet = QuoteAnswer(0x0201, {{m_stocks[3].get(), 10100}}, 1);
    // The asked quote fills the same two cells as a pushed one; the difference lies in the flash,
    // which stays null here.
    EXPECT_EQ(m_table.OnAnswerQuotes(packet.data(), packet.size()), 2);
    EXPECT_EQ(Price(4), "+10.10");
    EXPECT_EQ(m_table.GetCellFlash(4, 2), nullptr);
}

// Two layouts of one answer: a server that pads every item to one size, and
// the local data server, which packs its items and pads the answer's end to
// (n + 1) x 456 + 20 bytes. For counts that divide 456 the local answer also
// divides evenly; its items must still be read where they stand.
TEST_F(QuoteAnswerTest, PaddedItemsAndAPaddedEndAreBothReadWhereTheItemsStand)
{
    struct Case {
        const char* name;
        int count;
        size_t itemPadding;  // bytes after each item
        bool localEnd;       // the answer's end padded as the local server does
    };
    // The five cases use 3 + 2 + 3 + 4 + 5 = 17 rows. They all have to be on screen, since rows
    // out of sight are not filled.
    int first = 0;
    for (const Case c : {Case{"every item padded", 3, 96, false}, Case{"local, two items", 2, 0, true},
                         Case{"local, three items", 3, 0, true}, Case{"local, four items", 4, 0, true},
                         Case{"local, five items (no even division)", 5, 0, true}}) {
        std::vector<std::pair<const CStockInfo*, int32_t>> quotes;
        for (int k = 0; k < c.count; ++k)
            quotes.emplace_back(m_stocks[first + k].get(), 10100 + 100 * k);
        // Takes the bare header alone. The items are appended one by one below, because the
        // padding has to follow each of them.
        std::vector<uint8_t> packet = QuoteAnswer(0x0201, {}, 0);
        const int16_t count = static_cast<int16_t>(c.count);
        std::memcpy(packet.data() + 16, &count, sizeof count);
        for (auto [stock, price] : quotes) {
            grid_test::QuoteItem item;
            item.Put(0, stock->m_code);
            item.Quote(grid_test::kPrice, price);
            packet.insert(packet.end(), item.bytes.begin(), item.bytes.end());
            packet.resize(packet.size() + c.itemPadding, 0);
        }
        // For two items the end lies at 3 * 456 + 20 = 1388 bytes. The 1368 bytes after the header
        // split evenly into 684 each, but the second item stands right behind the first. Five
        // items leave 2736 bytes, which do not divide by 5.
        if (c.localEnd)
            packet.resize(static_cast<size_t>(c.count + 1) * 456 + 20, 0);
        ASSERT_GT(m_table.OnAnswerQuotes(packet.data(), packet.size()), 0) << c.name;
        for (int k = 0; k < c.count; ++k) {
            char expected[16];
            // For k = 1 the price is 10200: 10200 / 1000 is 10 and 10200 % 1000 / 10 is 20, which
            // gives "+10.20".
            std::snprintf(expected, sizeof expected, "+%d.%02d", (10100 + 100 * k) / 1000, (10100 + 100 * k) % 1000 / 10);
            EXPECT_EQ(Price(first + 1 + k), expected) << c.name << ", row " << first + 1 + k;
        }
        first += c.count;  // each case on rows of its own, so every value is a change
    }
}

// Whatever its count and items claim, an answer whose items do not all lie
// inside it is dropped whole: the rows keep what they showed and the run log
// names the answer.
TEST_F(QuoteAnswerTest, AnAnswerWhoseItemsRunPastItsEndIsDroppedWhole)
{
    // A good answer comes first, so the rows hold known values. Were they blank, a row that kept
    // its text could not be told from one that was cleared.
    const auto shown = QuoteAnswer(0x0A01, {{m_stocks[0].get(), 10100}, {m_stocks[1].get(), 9900}}, 2);
    ASSERT_EQ(m_table.OnAnswerRealtime(shown.data(), shown.size()), 4);
    struct Case {
        const char* label;
        std::vector<uint8_t> packet;
        const char* why;
    };
    auto counted = QuoteAnswer(0x0A01, {{m_stocks[0].get(), 10500}, {m_stocks[1].get(), 9800}}, 5);
    counted.resize(counted.size() + 100, 0);  // two items and part of a third
    // After the cut, 192 bytes follow the header, and a count of 1 divides them evenly. The count
    // alone therefore raises no objection, and the length of the item itself has to, hence the
    // other reason in the log.
    auto common = QuoteAnswer(0x0A01, {{m_stocks[0].get(), 10500}}, 1);
    common.resize(20 + 192);  // one item's common part: an even stride, but no stock part
    // One item with a huge count: multiplied by even the 192 bytes of an item's common part, it no
    // longer fits in 32 bits.
    auto huge = QuoteAnswer(0x0A01, {{m_stocks[0].get(), 10500}}, 1280068684);
    const Case cases[] = {
        {"count beyond the items", counted, "item count beyond the packet"},
        {"212-byte push", common, "item beyond the packet"},
        {"count no packet can hold", huge, "item count beyond the packet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The folder is created so that the log can be written, and the old log is removed so that
        // the text found below comes from this case.
        CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
        const CString log = GetRunLogPath();
        ::remove(ToNativePath(log.GetString()).c_str());
        EXPECT_EQ(m_table.OnAnswerRealtime(c.packet.data(), c.packet.size()), 0);
        EXPECT_EQ(Price(1), "+10.10");
        EXPECT_EQ(Price(2), "-9.90");
        const std::string text = ReadLog(log);
        EXPECT_NE(text.find("dropped answer 0x0A01"), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
    }
    // The count ends at byte 19, so 20 bytes are the least an answer can have. The packet itself
    // is the good one from above, handed over one byte short of its header.
    EXPECT_EQ(m_table.OnAnswerRealtime(shown.data(), 19), 0) << "no room for a count";
}

}  // namespace

namespace {

TEST_F(ReportTableTest, DraggedHeaderMovesItsColumn)
{
    namespace tt = tidemark::testing;
    Make(5);
    CRect price, percent;
    ASSERT_TRUE(m_table->GetCellRect(0, m_table->FindColumnIndex(10049), &price));
    ASSERT_TRUE(m_table->GetCellRect(0, m_table->FindColumnIndex(10057), &percent));
    const int y = price.CenterPoint().y;
    // The press falls in the middle of the price header, away from the border that changes the
    // width. The release beyond the last column puts it behind percent, so indexes 2 and 3 change
    // places.
    tt::MousePress(m_table->m_hWnd, POINT{price.CenterPoint().x, y});
    tt::MouseMove(m_table->m_hWnd, POINT{price.CenterPoint().x + 20, y}, tt::Modifiers{});
    tt::MouseMove(m_table->m_hWnd, POINT{percent.right + 10, y});
    tt::MouseRelease(m_table->m_hWnd, POINT{percent.right + 10, y});
    tt::DrainMessages();
    EXPECT_EQ(m_table->FindColumnIndex(10057), 2);
    EXPECT_EQ(m_table->FindColumnIndex(10049), 3) << "dropped past the last column";
    EXPECT_EQ(m_table->GetSortColumn(), -1) << "a drag is no header click";
    // The release must also give up the mouse capture, or later mouse input would keep going to
    // the table.
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(ReportTableTest, HeaderPressWithoutMovingSorts)
{
    namespace tt = tidemark::testing;
    Make(5);
    CRect percent;
    ASSERT_TRUE(m_table->GetCellRect(0, m_table->FindColumnIndex(10057), &percent));
    // Press and release at one point count as a click, so the column is sorted by and stays at
    // index 3.
    tt::Click(m_table->m_hWnd, POINT{percent.CenterPoint().x, percent.CenterPoint().y});
    tt::DrainMessages();
    EXPECT_EQ(m_table->GetSortColumn(), m_table->FindColumnIndex(10057));
    EXPECT_EQ(m_table->FindColumnIndex(10057), 3) << "nothing moved";
}

}  // namespace

namespace {

TEST_F(ReportTableTest, SequenceColumnNumbersTheRowsAfterASort)
{
    Make(3, {10073, 10058, 10047, 10057});
    const int percent = m_table->FindColumnIndex(10057);
    const char* texts[] = {"+1.00", "+3.00", "+2.00"};
    for (int r = 1; r <= 3; ++r)
        m_table->SetItemText(r, percent, texts[r - 1]);
    EXPECT_EQ(std::string(m_table->GetItemText(3, 0).GetString()), "3");
    // Puts the rows in the order +3.00, +2.00, +1.00. Column 0 still reads 1, 2, 3 from the top:
    // its text belongs to the position and does not travel with the row.
    m_table->OnHeaderClick({0, percent}, 0);  // descending
    EXPECT_EQ(std::string(m_table->GetItemText(1, percent).GetString()), "+3.00");
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(std::string(m_table->GetItemText(r, 0).GetString()), std::to_string(r)) << "row " << r;
    EXPECT_FALSE(m_table->IsSortableColumn(0)) << "序 itself does not sort";
}

// The table's text export goes to the grid folder under the table's title.
TEST_F(ReportTableTest, ExportsItsRowsUnderItsTitleInTheGridFolder)
{
    Make(3);
    // The file name is the table's title. A file left by an earlier run is deleted first, so that
    // the one opened below can only come from this export.
    const std::string path = std::string(GetFolderPath(FOLDER_SAVE_GRID).GetString()) + "报价表.TXT";
    ::DeleteFileA(path.c_str());
    ASSERT_EQ(m_table->ExportToText(), 1);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    std::string text(static_cast<size_t>(file.GetLength()), '\0');
    file.Read(text.data(), static_cast<UINT>(text.size()));
    file.Close();
    ::DeleteFileA(path.c_str());
    // The first line holds the captions in column order, joined by commas and ended by CR LF. The
    // rows follow, each code with a comma behind it.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "代码,名称,现价,涨幅%");
    EXPECT_NE(text.find("600002,"), std::string::npos) << text;
}

// The 序 column is as wide as its longest number and one character more,
// never narrower than its caption: an empty or short list kept cutting "序".
TEST_F(ReportTableTest, SequenceColumnWidthFollowsItsLongestNumber)
{
    struct Case {
        int rows;
        int chars;
    };
    std::optional<int8_t> kept;
    std::vector<int> pixels;
    // The longest number of 120 rows has 3 digits, and one more makes 4. For 9 rows the sum is 2,
    // which the caption raises to 3, the same as for an empty table.
    for (const Case c : {Case{0, 3}, Case{9, 3}, Case{120, 4}}) {
        Make(c.rows, {10073, 10058, 10047, 10057});
        ASSERT_NE(GetColumnProperty(10073), nullptr);
        // Only the first pass saves the width, since later passes would read what the test itself
        // had put there.
        if (!kept)
            kept = GetColumnProperty(10073)->WidthChars;
        // Starts from a width far too large, so the change can be seen in pixels: 4 characters of
        // 20 are a fifth, which is below the quarter checked further down.
        GetColumnProperty(10073)->WidthChars = 20;
        m_table->ApplyColumnWidthAt(0);
        const int wide = m_table->GetColumnWidth(0);
        m_table->OnSorted();
        EXPECT_EQ(GetColumnProperty(10073)->WidthChars, c.chars) << c.rows << " rows";
        pixels.push_back(m_table->GetColumnWidth(0));
        EXPECT_LT(pixels.back(), wide / 4) << "the width is applied";
        // Takes down this case's table and host before the next Make replaces the stocks. The
        // framework's own TearDown then finds nothing left after the last case.
        TearDown();
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_GT(pixels[2], pixels[1]);
    GetColumnProperty(10073)->WidthChars = *kept;
}

}  // namespace

namespace {

TEST_F(QuoteAnswerTest, AnsweredRowsSpreadTheColumnsOverTheWidth)
{
    // Taken before the answer, because filling the rows is what sets the widths anew.
    const int before = m_table.GetVirtualWidth();
    const auto packet = QuoteAnswer(0x0201, {{m_stocks[0].get(), 10100}, {m_stocks[1].get(), 9900}}, 2);
    ASSERT_GT(m_table.OnAnswerQuotes(packet.data(), packet.size()), 0);
    EXPECT_EQ(GetColumnProperty(10058)->WidthChars, 9) << "the code column is 9 characters";
    CRect client;
    m_table.GetClientRect(&client);
    const int total = m_table.GetVirtualWidth();
    // The columns may fill the window but not pass it, so no sideways scrolling arises. The check
    // after it asks for a gain of more than a quarter of the window, so a slight widening would
    // not do.
    EXPECT_LE(total, client.Width());
    EXPECT_GT(total, before + client.Width() / 4) << "the spare room is handed out";
    EXPECT_GT(GetColumnProperty(10049)->WidthChars, 8) << "the width in characters goes to the catalogue";
}

}  // namespace
