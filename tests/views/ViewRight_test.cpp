// The right small-chart view: its tab strip for an A share, a Hong Kong
// stock and a futures contract, keypad + and - stepping round the tabs, and
// the panels that are windows: placing (the stock's ex-rights events) and
// finance (its finance record), each a small grid.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/ViewRight.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

StockCode Code(uint16_t market, const char* code)
{
    StockCode c;
    c.Set(market, code);
    return c;
}

// Puts a blank after each text, the last one too, so the expected strings end in a blank.
std::string Tabs(const CTabRight* strip)
{
    std::string texts;
    for (int i = 0; i < strip->GetItemCount(); ++i)
        texts += std::string(strip->GetItemText(i).GetString()) + " ";
    return texts;
}

// The ex-rights events are in the table before the view is made. The view is a plain pointer to a
// child of the host window, so it is valid only as long as host is.
class RightViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        ResetExRightsTable();
        CPtrArray events;
        events.Add(new ExRightsEvent(MakeExRightsEvent(20050617, 0.3f, 0, 0, 0.12f)));
        events.Add(new ExRightsEvent(MakeExRightsEvent(20060620, 0, 0, 0, 0.1f)));
        ASSERT_TRUE(AddExRightsList("600000", events));
        host = std::make_unique<Host>(260, 360);
        view = MakePage<CViewRight>(host->get());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetTabStrip(), nullptr) << "the strip is made with the view";
    }
    void TearDown() override
    {
        // The host goes first and takes the view with it, then the messages still queued are run.
        // The event table is freed last, when no view is left to read it.
        host.reset();
        Pump();
        FreeExRightsMap(FALSE);
    }

    std::unique_ptr<Host> host;
    CViewRight* view = nullptr;
};

TEST_F(RightViewTest, TabsFollowTheMarketClass)
{
    CTabRight* strip = view->GetTabStrip();
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    EXPECT_EQ(Tabs(strip), "笔 价 势 指 配 财 值 成 ");
    EXPECT_EQ(view->GetCurPanelId(), 40001) << "the first tab's panel";
    view->ShowStockPanels(Code(0x2101, "00005"), 0);
    EXPECT_EQ(Tabs(strip), "笔 价 势 买 卖 关 值 ");
    // A panel other than the first tab's is chosen, so that the next check can tell a kept panel
    // from a reset to the first tab.
    view->SelectPanel(40018);
    view->ShowStockPanels(Code(0x2103, "08001"), 0);
    EXPECT_EQ(Tabs(strip), "笔 价 势 买 卖 关 值 ") << "another Hong Kong sub-market keeps the set";
    EXPECT_EQ(view->GetCurPanelId(), 40018) << "and the current panel";
    view->ShowStockPanels(Code(0x4101, "IF2406"), 0);
    EXPECT_EQ(Tabs(strip), "笔 价 势 ");
}

TEST_F(RightViewTest, KeypadPlusAndMinusWrapRound)
{
    CTabRight* strip = view->GetTabStrip();
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    ASSERT_EQ(strip->GetCurSel(), 0);
    // Eight tabs are numbered 0 to 7, so a step down from 0 lands on 7, and a step up from 7 lands
    // on 0. The panel follows the tab: 40008 for the last, 40002 for the second.
    EXPECT_EQ(view->HandleKeyDown(VK_SUBTRACT, 1, 0), 1);
    EXPECT_EQ(strip->GetCurSel(), 7) << "minus on the first selects the last";
    EXPECT_EQ(view->GetCurPanelId(), 40008);
    view->HandleKeyDown(VK_ADD, 1, 0);
    EXPECT_EQ(strip->GetCurSel(), 0) << "plus on the last selects the first";
    view->HandleKeyDown(VK_ADD, 1, 0);
    EXPECT_EQ(view->GetCurPanelId(), 40002);
}

// The rows a panel's grid holds after its header: column 0, then column 1.
std::vector<std::string> GridRows(const CDefRightBase* panel)
{
    std::vector<std::string> rows;
    // A null panel, or one without a grid, gives an empty list; both the start and the condition
    // of the loop test for it.
    CGridRightBase* grid = panel ? panel->Grid() : nullptr;
    for (int r = grid ? grid->GetFixedRowCount() : 0; grid && r < grid->GetRowCount(); ++r) {
        std::string row = grid->GetItemText(r, 0).GetString();
        // A grid of one column, such as the placing panel's, gives the plain text without a bar.
        if (grid->GetColumnCount() > 1)
            row += "|" + std::string(grid->GetItemText(r, 1).GetString());
        rows.push_back(row);
    }
    return rows;
}

TEST_F(RightViewTest, PlacingPanelListsTheEventsInItsGrid)
{
    InstallMarket();
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    view->SelectPanel(kPanelPlacing);
    CDefRightPlacing* placing = view->GetPlacingPanel();
    ASSERT_NE(placing, nullptr);
    // The events are held per share and shown per ten: 0.3 becomes 3.000 and 0.12 becomes 1.200.
    // Parts that are zero are left out, so the second event shows its dividend alone.
    EXPECT_EQ(GridRows(placing), (std::vector<std::string>{"05/06/17 10送3.000 10派1.200元", "06/06/20 10派1.000元"}));
    EXPECT_EQ(view->GetTabStrip()->GetCurSel(), 4) << "配";
    EXPECT_TRUE(placing->IsWindowVisible());
    // The finance panel exists but is hidden: selecting a panel changes which one is visible and
    // does not destroy the others.
    EXPECT_FALSE(view->FindPanel(kPanelFinance)->IsWindowVisible()) << "one panel at a time";

    // Runs the waiting messages and forces the paint, so the picture shows the finished panel.
    tt::DrainMessages();
    view->UpdateWindow();
    tt::SaveWindowPng(host->get()->m_hWnd, testing_support::PicturePath("right-view-placing.png"));
    CRect panel;
    placing->GetWindowRect(&panel);
    // Both rectangles are turned from screen to view coordinates, so that the panel's bottom edge
    // can be compared with the top of the strip.
    view->ScreenToClient(&panel);
    CRect strip;
    view->GetTabStrip()->GetWindowRect(&strip);
    view->ScreenToClient(&strip);
    EXPECT_GT(panel.Height(), 100) << "the panel fills the view above the strip";
    EXPECT_LE(panel.bottom, strip.top);

    // A stock with fewer events leaves no stale rows.
    view->ShowStockPanels(Code(0x1101, "600004"), 0);
    // SetUp added events for 600000 and none for 600004. The pointer placing is still used after
    // the change of stock, so the panel window has to be kept and refilled.
    view->SelectPanel(kPanelPlacing);
    EXPECT_TRUE(GridRows(placing).empty());
}

TEST_F(RightViewTest, FinancePanelListsTheFinanceRecord)
{
    InstallMarket();
    ResetFinanceTable();
    FinanceRecord record{};
    record.m_nValid = 1;
    // One 亿 is 10000 万, so 123456.7 becomes 12.34567, shown as 12.34: the digits are cut, as
    // rounding would give 12.35.
    record.m_fValues[2] = 123456.7f;  // 总股本 (万)
    record.m_fValues[34] = 0.5f;      // 每股收益
    ASSERT_TRUE(AddFinanceRecord("600000", record));
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    view->SelectPanel(kPanelFinance);
    const std::vector<std::string> rows = GridRows(view->FindPanel(kPanelFinance));
    // Items without a value keep their row, so the count does not depend on how much of the record
    // is filled. Row numbers are not field numbers: field 2 is in row 0 and field 34 in row 33.
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_EQ(rows[0], "总股本|12.34亿");
    EXPECT_EQ(rows[33], "每股收益(元)|0.5元");
    EXPECT_EQ(rows[1], "流通A股|") << "a missing value is empty";
    EXPECT_EQ(view->GetTabStrip()->GetCurSel(), 5) << "财";
    FreeFinanceMap(FALSE);
}

// The finance panel's values: the unit by item, two decimals once above a
// hundredth, trailing zeros cut, a blank before a negative value.
TEST(FinanceItemText, UnitsAndDecimals)
{
    // Items differ in the unit they are held in. 11151 is in 万, so 9876.5 stays as it is. 11172
    // and 11192 are in thousands: 250000 * 1000 is 2.5亿, and -5 * 1000 is -0.5万. 12.345 is cut to
    // 12.34, while 0.005 is below a hundredth and keeps its third decimal.
    struct Case {
        int id;
        double value;
        const char* text;
    } cases[] = {
        {11151, 123456.7, "12.34亿"},   {11151, 9876.5, "9876.5万"}, {11195, 0.005, "0.005元"},
        {11192, -5, " -0.5万"},         {11172, 250000, "2.5亿"},    {11199, 12.345, "12.34％"},
        {11195, 0, ""},                 {11180, 1.0, "1元"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatFinanceItem(c.id, c.value).GetString(), c.text) << c.id << " " << c.value;
}

TEST_F(RightViewTest, PageFileKeepsTheCurrentPanel)
{
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    view->SelectPanel(kPanelPlacing);
    CMemFile file;
    {
        // The same method stores and loads, as the archive's mode tells it. The inner block ends
        // the storing archive before the file is rewound.
        CArchive ar(&file, CArchive::store);
        view->SerializeRightState(ar);
        ar.Close();
    }
    // Moves off the saved panel first; otherwise the checks at the end would pass even if loading
    // did nothing.
    view->SelectPanel(40001);
    ASSERT_NE(view->GetCurPanelId(), static_cast<int>(kPanelPlacing));
    // Storing left the file position at the end, so loading has to start from the beginning again.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    view->SerializeRightState(ar);
    EXPECT_EQ(view->GetCurPanelId(), static_cast<int>(kPanelPlacing));
    EXPECT_EQ(view->GetTabStrip()->GetCurSel(), 4) << "配 selected again";
    EXPECT_TRUE(view->GetPlacingPanel()->IsWindowVisible());
}

}  // namespace

namespace {

// The related-values panel's traffic: the requests its grid sends, and
// answers and pushes handed to the view as the page hands them on.
class RightValuePanelTest : public RightViewTest {
protected:
    void SetUp() override
    {
        RightViewTest::SetUp();
        InstallMarket();
        ResetFinanceTable();
        FinanceRecord record{};
        record.m_nValid = 1;
        // With earnings of 0.5 per share, a price of 10500 gives the price-earnings ratio 10500 /
        // 0.5 = 21000 expected in the statistics test.
        record.m_fValues[8] = 50000.0f;  // 流通A股 (万)
        record.m_fValues[34] = 0.5f;     // 每股收益
        ASSERT_TRUE(AddFinanceRecord("600000", record));
        for (const char* code : {"600000", "600001"}) {
            StockCode c = Code(0x1101, code);
            // The previous close, from which the limits are worked out: ten per cent either way of
            // 10000 is 11000 and 9000.
            FindStockByCode(&c, FALSE)->m_nRefPrice = 10000;
        }
        CQKGridTable::SetRequestSender([this](const std::vector<uint8_t>& packet, int) { sent.push_back(packet); });
    }
    void TearDown() override
    {
        // The sender holds a pointer to this fixture, so it is withdrawn before the view is torn
        // down and before the fixture is destroyed.
        CQKGridTable::SetRequestSender(nullptr);
        FreeFinanceMap(FALSE);
        RightViewTest::TearDown();
    }

    // The stock is set before the value panel is selected. Showing a stock sends requests, which
    // pile up in sent.
    void Show(const char* code)
    {
        view->ShowStockPanels(Code(0x1101, code), 0);
        view->SelectPanel(kPanelValue);
    }
    // The grid's window handle cut to 32 bits. Requests carry it at offset 4 and an answer has to
    // repeat it there, or the grid does not take the answer as its own.
    uint32_t Owner() const
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(view->FindPanel(kPanelValue)->Grid()->GetSafeHwnd()));
    }
    // The packet is taken by value and the event points into that copy. This works because
    // SendMessage returns only after the view has handled the event, while both are still on the
    // stack.
    void Deliver(std::vector<uint8_t> packet)
    {
        CommEvent event;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_nTotal = static_cast<int32_t>(packet.size());
        event.m_pData = packet.data();
        view->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    }
    // Builds 16 bytes of header and room for 13 fields of four bytes, 68 in all, so pass at most
    // 13 fields. Those not given stay zero. The fifth, at offset 32, is the number of trades.
    static std::vector<uint8_t> Statistics(uint32_t owner, const char* code, std::initializer_list<int32_t> fields)
    {
        std::vector<uint8_t> packet(68, 0);
        const uint16_t type = 0x0606;
        const StockCode c = Code(0x1101, code);
        std::memcpy(packet.data(), &type, 2);
        std::memcpy(packet.data() + 4, &owner, 4);
        std::memcpy(packet.data() + 8, &c, 8);
        size_t at = 16;
        for (int32_t field : fields) {
            std::memcpy(packet.data() + at, &field, 4);
            at += 4;
        }
        return packet;
    }
    static std::vector<uint8_t> Push(const char* code, int32_t price, uint32_t volume, float amount)
    {
        const StockCode c = Code(0x1101, code);
        // The item starts at offset 20 and its length depends on the stock's market. Price, volume
        // and amount lie at 204, 208 and 212 within the item.
        std::vector<uint8_t> packet(20 + QUOTE_ITEM_COMMON_SIZE + QuoteMarketPartSize(c), 0);
        const uint16_t type = 0x0A01;
        const int32_t count = 1;
        std::memcpy(packet.data(), &type, 2);
        std::memcpy(packet.data() + 16, &count, 4);
        std::memcpy(packet.data() + 20, &c, 8);
        std::memcpy(packet.data() + 20 + 204, &price, 4);
        std::memcpy(packet.data() + 20 + 208, &volume, 4);
        std::memcpy(packet.data() + 20 + 212, &amount, 4);
        return packet;
    }
    // Reads the grid afresh at each call, and at() throws if the panel has fewer rows than
    // expected.
    std::string Row(int row) { return GridRows(view->FindPanel(kPanelValue)).at(static_cast<size_t>(row)); }

    std::vector<std::vector<uint8_t>> sent;
};

// The amount is a float in a packet otherwise made of integers. Its bits are copied unchanged,
// since a cast would put the integer 150000000 there instead.
int32_t FloatBits(float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

}  // namespace

TEST_F(RightValuePanelTest, TheStockAsksForItsLimitAnswerAndItsDaysStatistics)
{
    Show("600000");
    ASSERT_EQ(sent.size(), 2u);
    const StockCode code = Code(0x1101, "600000");
    const uint16_t types[] = {0x0207, 0x0606};
    for (size_t k = 0; k < 2; ++k) {
        const std::vector<uint8_t>& packet = sent[k];
        // A header of 20 bytes and one stock code of 8. The code also stands in the header at
        // offset 8, which is why it is compared twice.
        ASSERT_EQ(packet.size(), 28u);
        uint16_t type = 0;
        uint32_t owner = 0;
        uint16_t count = 0;
        std::memcpy(&type, packet.data(), 2);
        std::memcpy(&owner, packet.data() + 4, 4);
        std::memcpy(&count, packet.data() + 16, 2);
        EXPECT_EQ(type, types[k]);
        EXPECT_EQ(owner, Owner()) << "answers come back by the grid's key";
        EXPECT_EQ(count, 1);
        EXPECT_EQ(std::memcmp(packet.data() + 8, &code, 8), 0);
        EXPECT_EQ(std::memcmp(packet.data() + 20, &code, 8), 0);
    }
}

TEST_F(RightValuePanelTest, TheStatisticsAnswerFillsEveryRow)
{
    Show("600000");
    // The volume of 1200000 shares is 12000手: over 600 trades 20手 each, over 120 minutes 100手, the
    // minutes field 119 counting as 120. The amount of 15000万 gives 25.00万 a trade and 125.00万 a
    // minute. Signs compare a value with the price 10500: 10200 gets a minus, 10600 a plus, 10500
    // itself a blank.
    Deliver(Statistics(Owner(), "600000",
                       {119, 1200000, FloatBits(1.5e8f), 10500, 600, 10200, 10600, 10500, 11000, 9000, 12000, 8000}));
    const std::vector<std::string> rows = GridRows(view->FindPanel(kPanelValue));
    // The test market's prices are whole units, shown with two decimals.
    const std::vector<std::string> expected = {
        "涨停价|+11000.00", "跌停价|-9000.00", "市盈率| 21000.00", rows.at(3), rows.at(4), "总金额|15000.00万",
        "成交笔数|600笔", "每笔均量|20手", "每笔均额|25.00万", "分钟均量|100手", "分钟均额|125.00万",
        "10天均值|-10200.00", "20天均值|+10600.00", "50天均值| 10500.00", "一个月最高|+11000.00",
        "一个月最低|-9000.00", "一年最高|+12000.00", "一年最低|-8000.00"};
    EXPECT_EQ(rows, expected);
    // Rows 3 and 4 were copied from the result into the expected list, so the comparison above
    // says nothing about them. Here only their labels are checked: rfind from position 0 asks
    // whether the text starts with the label.
    EXPECT_EQ(rows.at(3).rfind("换手率|", 0), 0u) << rows.at(3);
    EXPECT_EQ(rows.at(4).rfind("流通盘|", 0), 0u) << rows.at(4);

    // Another grid's answer, or one for another stock, changes nothing.
    Deliver(Statistics(Owner() + 1, "600000", {1, 1, 0, 1, 1}));
    Deliver(Statistics(Owner(), "600001", {1, 1, 0, 1, 1}));
    EXPECT_EQ(Row(6), "成交笔数|600笔");
    // A short answer is dropped whole.
    std::vector<uint8_t> shortAnswer = Statistics(Owner(), "600000", {1, 1, 0, 1, 1});
    // Cut after six fields. The trade count of 1 at offset 32 is still inside the 40 bytes, so
    // reading the part that came would turn 600 into 1.
    shortAnswer.resize(40);
    Deliver(shortAnswer);
    EXPECT_EQ(Row(6), "成交笔数|600笔");
}

TEST_F(RightValuePanelTest, PushesAddTradesOfTheShownStockAndStartAfreshWithTheNextStock)
{
    Show("600000");
    Deliver(Statistics(Owner(), "600000", {119, 1200000, FloatBits(1.5e8f), 10500, 600}));
    // The volume goes up from 1200000 to 1300000, which counts as one more trade: 600 becomes 601.
    // The amount is replaced by the push's own, 1.6e8 or 16000万, and not added to.
    Deliver(Push("600000", 10600, 1300000, 1.6e8f));
    EXPECT_EQ(Row(6), "成交笔数|601笔");
    EXPECT_EQ(Row(5), "总金额|16000.00万");
    Deliver(Push("600000", 10700, 1300000, 1.6e8f));
    EXPECT_EQ(Row(6), "成交笔数|601笔") << "no new volume, no trade";
    // The volume of 1100000 is below the 1300000 already shown, which marks the push as older, so
    // its smaller amount must not be taken over.
    Deliver(Push("600000", 10100, 1100000, 1.4e8f));
    EXPECT_EQ(Row(5), "总金额|16000.00万") << "an older push is left alone";
    Deliver(Push("600001", 10100, 1400000, 1.7e8f));
    EXPECT_EQ(Row(6), "成交笔数|601笔") << "another stock's push";

    // The next stock's day starts from nothing: its first push counts
    // although its volume is below the previous stock's.
    Show("600001");
    EXPECT_EQ(Row(6), "成交笔数|0笔");
    // 5000 is far below the 1300000 of the stock before, so this push counts only if the volume
    // kept for comparison was reset with the change of stock.
    Deliver(Push("600001", 10100, 5000, 5.0e6f));
    EXPECT_EQ(Row(6), "成交笔数|1笔");
    EXPECT_EQ(Row(5), "总金额|500.00万");
}

// The limit rows from the previous close 10.00 (prices in thousandths, as
// the exchanges send them) when the limit answer comes: 10 % for a plain
// name, 5 % for special treatment ("S", "*S"), no limit on a first day ("N").
TEST_F(RightValuePanelTest, TheLimitAnswerShowsTheLimitsTheNameCallsFor)
{
    SubMarketInfo* shanghai = GetSubMarketInfo(0x1101);
    ASSERT_NE(shanghai, nullptr);
    // With a unit of 1000 the previous close 10000 reads 10.00. Ten per cent gives 11.00 and 9.00,
    // five per cent 10.50 and 9.50.
    shanghai->m_nPriceUnit = 1000;
    shanghai->m_nDecimals = 2;
    const struct {
        const char* name;
        const char* up;
        const char* down;
    } cases[] = {
        {"邯郸钢铁", "涨停价|+11.00", "跌停价|-9.00"},
        {"ST邯钢", "涨停价|+10.50", "跌停价|-9.50"},
        {"S邯钢", "涨停价|+10.50", "跌停价|-9.50"},
        {"*ST邯钢", "涨停价|+10.50", "跌停价|-9.50"},
        {"N邯钢", "涨停价|", "跌停价|"},
        {"*邯钢", "涨停价|+11.00", "跌停价|-9.00"},
    };
    StockCode code = Code(0x1101, "600001");
    CStockInfo* stock = FindStockByCode(&code, FALSE);
    ASSERT_NE(stock, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name decides the limit, so it is set before the stock is shown and before the answer
        // comes.
        stock->SetName(c.name);
        // Another stock in between, so the panel shows this one afresh.
        Show("600000");
        Show("600001");
        // The limit answer has the same header as the statistics, with owner and code in the same
        // places, so that helper is used with no fields; then the type is overwritten and the
        // packet cut to 36 bytes.
        std::vector<uint8_t> limits = Statistics(Owner(), "600001", {});
        const uint16_t type = 0x0207;
        std::memcpy(limits.data(), &type, 2);
        limits.resize(36);
        Deliver(limits);
        EXPECT_EQ(Row(0), c.up);
        EXPECT_EQ(Row(1), c.down);
    }
}
