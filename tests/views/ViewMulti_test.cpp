// The multi-chart page in a page frame: four cells over a list of ten
// stocks paged together (PgDn from start 8 gives start 2), one stock in
// eight periods, and the day each cell of a multi-day page shows. The
// paged grid is grabbed for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "draw/base/RequestGrouping.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/ViewMulti.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

// SetUp registers the page template under this id and Open asks for it by the same id, so the two
// calls must go on sharing this constant.
constexpr int kTemplate = 30066;

// One colour per stock of the list, by the last digit of its code.
constexpr std::array<COLORREF, 10> kStockColours{
    RGB(200, 40, 40),  RGB(40, 160, 40),  RGB(40, 40, 200),  RGB(200, 160, 40), RGB(160, 40, 200),
    RGB(40, 180, 180), RGB(120, 120, 40), RGB(220, 100, 160), RGB(90, 60, 30),   RGB(30, 90, 60),
};

// Needs a code that is empty or ends in a decimal digit. "600008" ends in 8 and gives entry 8,
// RGB(90, 60, 30). An empty code gives black, which is not in the table, so a pane without a stock
// cannot be mistaken for one of the ten.
COLORREF ColourOf(const CString& code)
{
    return code.IsEmpty() ? RGB(0, 0, 0) : kStockColours[(code[code.GetLength() - 1] - '0') % 10];
}

// Stands in for a chart pane: fills its rectangle in its stock's colour.
class StockPane : public CQKDrawObj {
public:
    // The stock may be null: the code then stays empty and the pane paints black. The pane keeps
    // the code's text and not the stock pointer, so painting does not reach back into the market
    // data.
    StockPane(CQKView* view, CStockInfo* stock)
    {
        if (stock)
            m_code = stock->m_code.GetCode();
        SetView(view);
    }
    void Draw(CDC* dc, const RECT* rect) override
    {
        CBrush brush(ColourOf(m_code));
        dc->FillRect(rect, &brush);
    }
    // Takes no key, so the paging keys and F5 that the tests press are left to the cell and the
    // page, whose answer is what is being tested.
    int OnKeyDown(UINT, UINT, UINT) override { return 0; }

private:
    CString m_code;
};

// Clears the market table first, so a test does not see stocks from the one before. The codes run
// from 600000 to 600009 in list order, which makes a stock's index, the last digit of its code and
// its entry in kStockColours the same number. The expected values in the tests lean on that.
void InstallTenStocks()
{
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    market->m_nTradeDate = 20240506;
    CPtrArray* array = market->AllocMarketStocks(10);
    for (int i = 0; i < 10; ++i) {
        auto* stock = static_cast<CStockInfo*>(array->GetAt(i));
        CString code, name;
        code.Format("%06d", 600000 + i);
        name.Format("股票%d", i);
        stock->m_code.Set(0x1101, code);
        stock->SetName(name);
        // The last argument is the stock's position in the array filled here, so the keys and the
        // array have to stay in the same order.
        market->AddStockKeys(code, name, "", i);
    }
    // The ten stocks belong to entry 1 and entry 0 is left as constructed, which is why the count
    // is 2. The type 0x1101 has to agree with the market set in the stock codes above and in
    // BlockOf.
    market->m_nSubMarkets = 2;
    market->m_subMarkets[1].m_wType = 0x1101;
    market->m_subMarkets[1].m_nStockCount = 10;
    AddMarket(market);
}

// The market is fixed at 0x1101, the one InstallTenStocks fills, so a code from 600000 to 600009
// names an installed stock. The default kind 96 is the minute trend.
PageStockRecord BlockOf(const char* code, int kind = 96, int param = 48)
{
    PageStockRecord block;
    block.m_nPageKind = kind;
    block.m_nParam = param;
    block.m_code.Set(0x1101, code);
    return block;
}

// Reads the cells' contexts, not what is painted, in cell order: left to right, then down. The
// pixel check in the first test covers the painting.
std::vector<std::string> CellCodes(const CViewMulti* page)
{
    std::vector<std::string> codes;
    for (int i = 0; i < page->GetCellCount(); ++i)
        codes.emplace_back(page->GetCell(i)->m_context.m_code.GetCode().GetString());
    return codes;
}

// Brings up a main frame with a registered template for the multi-chart page, but opens no page. A
// test calls Open for an empty page in some mode and then Build or ChangeStock to fill it.
class MultiChartPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallTenStocks();
        // Both pane classes get the same test pane, so a cell paints its stock's colour whichever
        // of the two charts it shows. This is done before a page is opened because the cells
        // obtain their panes through these creators.
        for (PaneClass cls : {PaneClass::Trend, PaneClass::TechAnalysis})
            RegisterPaneCreator(cls, [](const PaneCreateArgs& args) -> CQKDrawObj* {
                return new StockPane(args.view, args.stock);
            });
        main = new CMDIFrameWnd;
        ASSERT_TRUE(ShowMainWindow(main, 800, 600));
        multi = PageTemplate(RUNTIME_CLASS(CViewMulti));
        RegisterTemplateId(kTemplate, multi);
    }
    void TearDown() override
    {
        // The pages go first, while the creators they were made with are still registered. Passing
        // nullptr afterwards withdraws the test pane, so later tests in the same program do not
        // get it.
        TakeDownPages(main, {multi});
        RegisterPaneCreator(PaneClass::TechAnalysis, nullptr);
        RegisterPaneCreator(PaneClass::Trend, nullptr);
    }
    // Returns null when no frame opens or the active view is of another class, so callers assert
    // on the result before using it. The mode is set here, ahead of Build, because Build lays out
    // its cells according to the mode.
    CViewMulti* Open(int mode)
    {
        CPageFrameBase* frame = OpenPageByTemplateId(kTemplate, TRUE);
        if (!frame)
            return nullptr;
        frame->MDIMaximize();
        // Lets the messages from opening and maximising run out before the view is fetched and its
        // mode set.
        tt::DrainMessages();
        auto* page = dynamic_cast<CViewMulti*>(frame->GetActiveView());
        if (page)
            page->SetMultiMode(mode);
        return page;
    }
    tt::PixelGrid Grab(CWnd* window, const char* name) { return GrabPageWindow(main, window, name); }

    CMDIFrameWnd* main = nullptr;
    CQKMultiDocTemplate* multi = nullptr;
};

TEST_F(MultiChartPageTest, FourCellsPageThroughTenStocksTogether)
{
    CViewMulti* page = Open(kMultiStock);
    ASSERT_NE(page, nullptr) << "the template makes a CViewMulti";
    const PageStockRecord block = BlockOf("600008");
    // The list is the whole market of ten and the page starts at the block's stock, index 8. Four
    // cells from there wrap round the end: 8, 9, then 10 mod 10 = 0 and 11 mod 10 = 1.
    ASSERT_EQ(page->Build(&block, ""), 4);
    EXPECT_EQ(page->GetGridSize(), (MultiGridSize{2, 2}));
    EXPECT_EQ(page->GetStockList().size(), 10u);
    EXPECT_EQ(page->GetStartIndex(), 8) << "the stock the page was opened on comes first";
    EXPECT_EQ(page->GetFirstStock().GetCode(), "600008");
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600008", "600009", "600000", "600001"}));
    EXPECT_STREQ(page->GetPageTitleText().GetString(), "多股票组合");
    CString caption;
    page->GetParentFrame()->GetWindowText(caption);
    EXPECT_NE(caption.Find("多股票组合"), -1) << "the frame's caption in multi-stock mode: " << caption.GetString();

    // PgDn in a cell moves every cell: start (8 + 4) mod 10.
    ASSERT_EQ(page->GetCell(3)->HandleKeyDown(VK_NEXT, 1, 0), 1);
    EXPECT_EQ(page->GetStartIndex(), 2);
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600002", "600003", "600004", "600005"}));

    tt::PixelGrid grab = Grab(page, "multi-chart-four-cells.png");
    CRect client;
    page->GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    // The middle of each quarter of the client area, well away from cell borders. With a client
    // 800 wide the two columns are sampled at x = 200 and x = 600. The order follows the cell
    // numbers.
    const std::array<CPoint, 4> centres{CPoint(w / 4, h / 4), CPoint(3 * w / 4, h / 4), CPoint(w / 4, 3 * h / 4),
                                        CPoint(3 * w / 4, 3 * h / 4)};
    // After PgDn the start is 2, so cell i shows stock 2 + i, and the index reaches 5 at most
    // without wrapping.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grab.at(centres[i].x, centres[i].y), kStockColours[2 + i]) << "cell " << i;

    // PgUp goes back by the same four with the same wrap: 2 - 4 + 10 = 8.
    ASSERT_EQ(page->GetCell(0)->HandleKeyDown(VK_PRIOR, 1, 0), 1);
    EXPECT_EQ(page->GetStartIndex(), 8);
    // End moves the cells to stocks 6 to 9 while the start stays 8, so after End the start index
    // does not tell which stock is in cell 0.
    page->GetCell(0)->HandleKeyDown(VK_END, 1, 0);
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600006", "600007", "600008", "600009"}));
    EXPECT_EQ(page->GetStartIndex(), 8) << "End shows the last stocks but keeps the start";
}

// F5 on the multi-stock page itself turns the page's block, and every cell
// shows its own stock in the new kind; a block of another kind (a board's
// list) starts the page on minute trends.
TEST_F(MultiChartPageTest, F5OnThePageTurnsEveryCellBetweenTrendAndDayChart)
{
    CViewMulti* page = Open(kMultiStock);
    ASSERT_NE(page, nullptr);
    // Kind 130 is neither of the two chart kinds checked below, so the 96 found in the cells must
    // have been chosen by the page and not copied from the block.
    const PageStockRecord block = BlockOf("600000", 130, 0x8100);
    ASSERT_EQ(page->Build(&block, "2*2"), 4);
    // Reads the cells afresh at each call, so one lambda serves before and after each key press.
    const auto kinds = [&] {
        std::vector<int> k;
        for (int i = 0; i < page->GetCellCount(); ++i)
            k.push_back(page->GetCell(i)->m_context.m_nPageKind);
        return k;
    };
    EXPECT_EQ(kinds(), std::vector<int>(4, 96));
    // SendMessage returns only when the key has been handled, so the cells can be checked at once
    // without draining messages.
    page->SendMessage(WM_KEYDOWN, VK_F5, 1);
    EXPECT_EQ(kinds(), std::vector<int>(4, 105));
    // The low byte of the parameter holds the period and 6 is the day; the mask drops the higher
    // bits.
    EXPECT_EQ(page->GetCell(2)->m_context.m_nParam & 0xFF, 6) << "the day chart";
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600000", "600001", "600002", "600003"}));
    page->SendMessage(WM_KEYDOWN, VK_F5, 1);
    EXPECT_EQ(kinds(), std::vector<int>(4, 96));

    // Turned from a cell (through the grid), or from the page itself, the
    // next page of stocks comes in the turned kind.
    for (CWnd* turned : {static_cast<CWnd*>(page->GetCell(1)), static_cast<CWnd*>(page)}) {
        // Each pass leaves the page as it found it: F5 to 105, PgDn from start 0 to 4, F5 back to
        // 96, PgUp to 0. The second pass, with the key sent to the page, therefore starts from the
        // same state as the first.
        turned->SendMessage(WM_KEYDOWN, VK_F5, 1);
        ASSERT_EQ(kinds(), std::vector<int>(4, 105));
        ASSERT_EQ(page->GetCell(0)->HandleKeyDown(VK_NEXT, 1, 0), 1);
        EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600004", "600005", "600006", "600007"}));
        EXPECT_EQ(kinds(), std::vector<int>(4, 105)) << "paged back to minute trends";
        turned->SendMessage(WM_KEYDOWN, VK_F5, 1);
        page->GetCell(0)->HandleKeyDown(VK_PRIOR, 1, 0);
        EXPECT_EQ(kinds(), std::vector<int>(4, 96));
    }
}

TEST_F(MultiChartPageTest, AShortListRepeatsAndDoesNotPage)
{
    CViewMulti* page = Open(kMultiStock);
    ASSERT_NE(page, nullptr);
    std::vector<CStockInfo*> three;
    for (const char* code : {"600000", "600001", "600002"})
        three.push_back(FindStock(code, 0x1101, FIND_BY_CODE, FALSE));
    ASSERT_NE(three.back(), nullptr);
    const PageStockRecord block = BlockOf("600000");
    // The list handed in takes the place of the market's ten stocks. The result is 3, the number
    // of stocks, although four cells are filled: cell 3 takes index 3 mod 3 = 0, the first stock
    // again.
    ASSERT_EQ(page->Build(&block, "2*2", three), 3);
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600000", "600001", "600002", "600000"}));
    // If the key did page, the start would become (0 + 4) mod 3 = 1, so a start of 0 shows that it
    // was held still.
    page->GetCell(0)->HandleKeyDown(VK_NEXT, 1, 0);
    EXPECT_EQ(page->GetStartIndex(), 0) << "the list fits the cells";
}

TEST_F(MultiChartPageTest, OneStockInEightPeriods)
{
    CViewMulti* page = Open(kMultiPeriod);
    ASSERT_NE(page, nullptr);
    const PageStockRecord block = BlockOf("600003");
    ASSERT_EQ(page->Build(&block, "1*1"), 8);
    EXPECT_EQ(page->GetGridSize(), (MultiGridSize{2, 4})) << "the option text is not read";
    EXPECT_EQ(page->GetCell(0)->m_context.m_nPageKind, 96) << "the minute trend first";
    // The periods run on by one from cell to cell: cell 1 has 2, cell 5 has 6, the same day chart
    // F5 turns to, and cell 7 has 8.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(page->GetCell(i)->m_context.m_nPageKind, 105) << "cell " << i;
        EXPECT_EQ(page->GetCell(i)->m_context.m_nParam & 0xFF, i + 1) << "5分钟 to 月线";
    }
    EXPECT_EQ(CellCodes(page), std::vector<std::string>(8, "600003"));
}

TEST_F(MultiChartPageTest, MultiDayCellsEndWithToday)
{
    // Puts the real trend pane in place of the coloured one, which has no day to ask for and would
    // fail the cast below. It must come before the page is built.
    RegisterTrendPane();
    CViewMulti* page = Open(kMultiDayTrend);
    ASSERT_NE(page, nullptr);
    const PageStockRecord block = BlockOf("600001");
    ASSERT_EQ(page->Build(&block, "2*3"), 6);
    std::vector<int> offsets;
    for (int i = 0; i < page->GetCellCount(); ++i)
        offsets.push_back(page->GetCell(i)->GetDayOffset());
    // With six cells the offset is the cell number less 5, so the oldest day is top left and today
    // is bottom right.
    EXPECT_EQ(offsets, (std::vector<int>{-5, -4, -3, -2, -1, 0}));
    // Every cell's chart is a multi-day chart of its one day, none the
    // history window's.
    for (int i = 0; i < page->GetCellCount(); ++i) {
        auto* trend = dynamic_cast<CCutStockTrend*>(page->GetCell(i)->GetCurrentPane());
        ASSERT_NE(trend, nullptr) << "cell " << i;
        EXPECT_TRUE(trend->IsMultiDay()) << "cell " << i;
        EXPECT_EQ(trend->TestStyle(0x800000), 0u) << "cell " << i;
        EXPECT_EQ(trend->DayOffset(), offsets[static_cast<size_t>(i)]) << "cell " << i;
        EXPECT_EQ(trend->ExtraDays(), 0) << "cell " << i;
    }
    // TearDown clears this creator too, which covers an ASSERT that leaves the test before this
    // line.
    RegisterPaneCreator(PaneClass::Trend, nullptr);
}

}  // namespace

namespace {

// A ranking answer of the serial: the kinds, rows of the test's stocks.
std::vector<uint8_t> RankingAnswerOf(uint8_t serial, uint16_t kinds, int16_t rows, int16_t minutes)
{
    // The header takes 24 bytes, zero where nothing is written: type at 0, serial at 2, the mask
    // of kinds at 16, rows per kind at 18 and minutes at 22.
    std::vector<uint8_t> packet(24);
    const uint16_t type = 0x0205;
    std::memcpy(packet.data(), &type, 2);
    packet[2] = serial;
    std::memcpy(&packet[16], &kinds, 2);
    std::memcpy(&packet[18], &rows, 2);
    std::memcpy(&packet[22], &minutes, 2);
    // Each set bit among the lowest nine adds one block of rows, in rising bit order. Kinds 0x0101
    // with 3 rows sets bits 0 and 8 and gives 24 + 2 * 3 * 16 = 120 bytes.
    for (int bit = 0; bit < 9; ++bit) {
        if (!(kinds & (1u << bit)))
            continue;
        for (int r = 0; r < rows; ++r) {
            uint8_t item[16] = {};
            StockCode code;
            CString text;
            text.Format("%06d", 600000 + r);
            code.Set(0x1101, text);
            std::memcpy(item, &code, 8);
            // Price rises and value falls by one per row, so rows can be told apart: row 2 carries
            // 10002 and 498.
            const int32_t price = 10000 + r;
            const int32_t value = 500 - r;
            std::memcpy(item + 8, &price, 4);
            std::memcpy(item + 12, &value, 4);
            packet.insert(packet.end(), item, item + 16);
        }
    }
    // One item already brings the packet to 24 + 16 = 40 bytes, so this pads only an answer that
    // has no items.
    packet.resize(std::max<size_t>(packet.size(), 40));
    return packet;
}

class RankingPageTest : public MultiChartPageTest {
protected:
    void SetUp() override
    {
        MultiChartPageTest::SetUp();
        // The sender copies the bytes into sent, so a test can read a request after the call that
        // sent it has returned.
        SetRequestPacketSender([this](const uint8_t* packet, int length, UINT, int) {
            sent.emplace_back(packet, packet + length);
        });
    }
    void TearDown() override
    {
        // The sender holds a pointer to this fixture, so it is withdrawn before the pages are
        // taken down and before the fixture is destroyed.
        SetRequestPacketSender(nullptr);
        MultiChartPageTest::TearDown();
    }
    std::vector<std::vector<uint8_t>> sent;
};

TEST_F(RankingPageTest, NineGridsFedByOneAnswer)
{
    // Made before the page opens, so the page's timers run on it and the test passes 200 ms and
    // 5.2 s by calling Advance instead of waiting.
    tt::ManualTimerClock clock;
    CViewMulti* page = Open(0);
    ASSERT_NE(page, nullptr);
    // 综合指标排名 of the main menu: page kind 272, sub-page 74.
    PageStockRecord block;
    block.m_nPageKind = 272;
    block.m_nParam = 0x100 | 74;
    block.m_code.m_wMarket = 0x1141;
    // Open left the mode at 0. It is ChangeStock that reads the ranking kind from the block,
    // switches the mode and makes the nine grids.
    EXPECT_EQ(page->ChangeStock(&block, 1, 1, 0, 0), 9);
    EXPECT_EQ(page->GetMultiMode(), kMultiRanking);
    EXPECT_EQ(page->GetGridSize(), (MultiGridSize{3, 3}));
    EXPECT_EQ(page->GetPageTitleText(), "A股综合排名");
    CString caption;
    page->GetParentFrame()->GetWindowText(caption);
    EXPECT_NE(caption.Find("A股综合排名"), -1) << "the frame's caption names the combination: " << caption.GetString();
    for (int cell = 0; cell < 9; ++cell) {
        ASSERT_NE(page->GetRankingGrid(cell), nullptr);
        // Compared by address: a grid must point at the page's own panel and not at a copy, or
        // what the page stores from an answer would not reach the grid.
        EXPECT_EQ(page->GetRankingGrid(cell)->GetRankingPanel(), &page->GetRankingPanels()[static_cast<size_t>(cell)]);
    }

    // The request goes out behind a timer, so time has to pass and the messages have to run before
    // there is anything in sent.
    clock.Advance(std::chrono::milliseconds(200));
    tt::DrainMessages();
    ASSERT_FALSE(sent.empty()) << "one request for the nine rankings";
    const std::vector<uint8_t>& batch = sent.back();
    // The type 0x0205 as it lies in memory, low byte first. It is searched for because the batch
    // may hold other requests before it. The serial follows two bytes after the start of the type,
    // as in RankingAnswerOf.
    const uint8_t ranking[] = {0x05, 0x02};
    const auto at = std::search(batch.begin(), batch.end(), std::begin(ranking), std::end(ranking));
    ASSERT_NE(at, batch.end()) << "a 0x0205 request went out";
    const uint8_t serial = *(at + 2);

    // The cast wraps 255 round to 0, so the serial differs from the real one whatever that was.
    const std::vector<uint8_t> other = RankingAnswerOf(static_cast<uint8_t>(serial + 1), 0x0101, 3, 3);
    EXPECT_EQ(page->ProcessRankingAnswer(other.data(), other.size()), 0) << "another serial";
    // Bits 0 and 8 are the first and the last ranking, so grids 0 and 8 are filled with three rows
    // each and must end with equal row counts.
    const std::vector<uint8_t> answer = RankingAnswerOf(serial, 0x0101, 3, 3);
    ASSERT_EQ(page->ProcessRankingAnswer(answer.data(), answer.size()), 1);
    EXPECT_EQ(page->GetRankingGrid(0)->GetRowCount(), page->GetRankingGrid(8)->GetRowCount());
    EXPECT_GT(page->GetRankingGrid(0)->GetRowCount(), 1) << "today's rises filled";
    // Each row is the answer's: the first is 600000 (股票0), the third 600002.
    CPymGridTableSpe* rises = page->GetRankingGrid(0);
    const int last = rises->GetRowCount() - 1;
    bool thirdShown = false;
    // The name is looked for in every column, so the test does not depend on the order of the
    // columns.
    for (int col = 0; col < rises->GetColumnCount(); ++col)
        thirdShown = thirdShown || rises->GetItemText(last, col).Find("股票2") >= 0;
    EXPECT_TRUE(thirdShown) << "the third ranked stock is in the last row";
    EXPECT_STREQ(page->GetRankingPanels()[1].title, "3分钟涨幅排名");
    EXPECT_STREQ(page->GetRankingPanels()[4].title, "3分钟跌幅排名");
    EXPECT_TRUE(page->IsRankingTimerRunning()) << "the last ranking arms the refresh";
    EXPECT_EQ(page->GetSendState(), 2);

    const tt::PixelGrid grab = Grab(page, "ranking-nine-grids.png");
    EXPECT_GT(grab.width, 0);
    // The refresh asks again while the page is in front.
    sent.clear();
    // Since sent has just been emptied, whatever is in it now comes from the refresh. The
    // reference batch pointed into sent and must not be read from here on.
    clock.Advance(std::chrono::milliseconds(5200));
    tt::DrainMessages();
    EXPECT_FALSE(sent.empty()) << "the rankings were asked for again";
}

// A filled ranking page whose frame is restored to a small size (another page
// opened maximised in front of it): the grids hold more rows than they show
// but take no scroll bar of their own. Setting one up made the grid smaller,
// hiding it made the grid larger again, and the two sizes called each other
// until the stack ran out.
TEST_F(RankingPageTest, GridsShrunkBelowTheirRowsShowNoScrollBars)
{
    tt::ManualTimerClock clock;
    CViewMulti* page = Open(0);
    ASSERT_NE(page, nullptr);
    PageStockRecord block;
    block.m_nPageKind = 272;
    block.m_nParam = 0x100 | 74;
    block.m_code.m_wMarket = 0x1141;
    ASSERT_EQ(page->ChangeStock(&block, 1, 1, 0, 0), 9);
    clock.Advance(std::chrono::milliseconds(200));
    tt::DrainMessages();
    ASSERT_FALSE(sent.empty());
    const std::vector<uint8_t>& batch = sent.back();
    const uint8_t ranking[] = {0x05, 0x02};
    const auto at = std::search(batch.begin(), batch.end(), std::begin(ranking), std::end(ranking));
    ASSERT_NE(at, batch.end());
    // Set before the answer is handed over, so that the ten rows of each ranking have a place;
    // with the title row that makes the 11 checked below.
    CPymGridTableSpe::SetRowsPerRanking(10);
    // 0x01FF sets all nine bits, so no grid is left unfilled: 24 + 9 * 10 * 16 = 1464 bytes.
    const std::vector<uint8_t> answer = RankingAnswerOf(*(at + 2), 0x01FF, 10, 0);
    ASSERT_EQ(page->ProcessRankingAnswer(answer.data(), answer.size()), 1);
    ASSERT_EQ(page->GetRankingGrid(8)->GetRowCount(), 11) << "ten ranked rows under the title row";

    auto* frame = static_cast<CMDIChildWnd*>(page->GetParentFrame());
    // The child is restored before it is moved, so that 240 by 200 becomes its real size and not
    // one kept aside while it is maximised.
    frame->MDIRestore();
    frame->MoveWindow(0, 0, 240, 200);
    tt::DrainMessages();
    for (int cell = 0; cell < 9; ++cell) {
        CPymGridTableSpe* grid = page->GetRankingGrid(cell);
        CRect client;
        grid->GetClientRect(&client);
        // Eleven rows of 21 pixels need 231, more than the height of the whole frame, so the grids
        // are sure to be too small for their rows and the scroll bar check below means something.
        EXPECT_LT(client.Height(), 11 * 21) << "cell " << cell + 1 << " is smaller than its rows";
        EXPECT_FALSE(grid->GetStyle() & (WS_VSCROLL | WS_HSCROLL)) << "cell " << cell + 1 << " shows a scroll bar";
    }
}

}  // namespace
