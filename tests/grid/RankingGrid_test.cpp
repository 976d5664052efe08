// The comprehensive ranking page's small grids: the ranking request and the
// fill from one answer section.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "GridTestSupport.h"
#include "grid/control/GridStyle.h"
#include "grid/table/PymGridTableSpe.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace tt = tidemark::testing;

namespace {

// A ranking grid over the test's own stocks.
class TestRankingGrid : public CPymGridTableSpe {
public:
    // The grid is a member of the fixture, so it must not delete itself with its window.
    TestRankingGrid() { m_deleteOnDestroy = 0; }
    void GetPriceFormat(const CStockInfo*, int32_t* unit, int16_t* decimals) override
    {
        *unit = 1000;
        *decimals = 2;
    }
    std::map<std::string, const CStockInfo*> stocks;

protected:
    // Looks up by the code text alone; the market plays no part. A null result makes the fill
    // leave the item out.
    const CStockInfo* FindRankedStock(const StockCode& code) override
    {
        auto it = stocks.find(code.GetCode().GetString());
        return it == stocks.end() ? nullptr : it->second;
    }
};

// An answer section: ranking bit, then items of (code, price, value).
std::vector<uint8_t> Section(uint16_t bit, const std::vector<std::tuple<const CStockInfo*, int32_t, int32_t>>& items)
{
    // The head is 24 bytes, with the ranking bit at 16 and the item count at 18. Each item adds 16
    // bytes: the code in the first 8, the price at 8 and the value at 12. Three items make 72
    // bytes in all.
    std::vector<uint8_t> section(24, 0);
    const uint16_t count = static_cast<uint16_t>(items.size());
    std::memcpy(section.data() + 16, &bit, 2);
    std::memcpy(section.data() + 18, &count, 2);
    for (auto [stock, price, value] : items) {
        uint8_t item[16] = {};
        StockCode code = stock ? stock->m_code : StockCode{};
        // A null stock stands for one the grid cannot know: 999999 is not among the test's stocks.
        if (!stock)
            code.Set(0x1101, "999999");
        std::memcpy(item, &code, 8);
        std::memcpy(item + 8, &price, 4);
        std::memcpy(item + 12, &value, 4);
        section.insert(section.end(), item, item + 16);
    }
    return section;
}

// The grid lies in a page window inside the host, and the windows are destroyed from the innermost
// outwards. The grid and its panel hold pointers to each other, so both are members of the fixture
// and last through the whole test.
class RankingGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::MakeStocks(3);
        for (const auto& s : m_stocks)
            m_grid.stocks[s->GetCode().GetString()] = s.get();
        m_panels = MakeRankingPanels();
        ASSERT_TRUE(m_host.CreateHost(400, 300));
        ASSERT_TRUE(m_middle.CreateEx(0, nullptr, "page", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, m_host.m_hWnd, nullptr));
        // 27 + 21 * 6 + 10 is 163 pixels, more than enough for the header and the three rows the
        // tests fill.
        ASSERT_NE(m_grid.Create(CRect(0, 0, 200, 27 + 21 * 6 + 10), &m_middle, 0, WS_CHILD | WS_VISIBLE), 0u);
    }
    void TearDown() override
    {
        m_grid.DestroyWindow();
        m_middle.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
        // The row count is static and building a request changes it, so it is put back to 9 for
        // the tests that follow.
        CPymGridTableSpe::SetRowsPerRanking(9);
    }
    std::string Text(int row, int id) { return m_grid.GetItemText(row, m_grid.FindColumnIndex(id)).GetString(); }

    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    std::vector<RankingPanelInfo> m_panels;
    grid_test::HostWnd m_host;
    CWnd m_middle;
    TestRankingGrid m_grid;
};

TEST_F(RankingGridTest, RequestAsksForAllNineRankings)
{
    EXPECT_TRUE(m_grid.BuildRankingRequest(0x1100, 7, 1).empty()) << "no panel yet";
    m_grid.SetRankingPanel(&m_panels[0]);
    // The link goes both ways: setting the panel also enters the grid in it.
    EXPECT_EQ(m_panels[0].grid, &m_grid);
    const std::vector<uint8_t> packet = m_grid.BuildRankingRequest(0x1140, 7, 0xABCD);
    ASSERT_EQ(packet.size(), 36u);
    // Copies the two bytes out, since an offset in the packet need not be aligned for a direct
    // read.
    const auto u16 = [&packet](size_t at) {
        uint16_t v;
        std::memcpy(&v, packet.data() + at, 2);
        return v;
    };
    EXPECT_EQ(u16(0), 0x0205);
    EXPECT_EQ(packet[2], 7);
    EXPECT_EQ(u16(8), 0x1301) << "a market with bit 0x40 is sent as 0x1301";
    EXPECT_EQ(u16(16), 2);
    EXPECT_EQ(u16(20), 0x1301);
    CRect client;
    m_grid.GetClientRect(&client);
    // A client height of 163 gives 162.5 / 21, cut to 7, less one: 6 rows.
    EXPECT_EQ(u16(22), static_cast<int>((client.Height() - 0.5) / 21) - 1) << "rows of 21 pixels, less one";
    // 0x1FF has the nine low bits set, one for each ranking.
    EXPECT_EQ(u16(24), 0x1FF);
    EXPECT_EQ(CPymGridTableSpe::RowsPerRanking(), u16(22));
}

TEST_F(RankingGridTest, SectionFillsNamesPricesAndValues)
{
    m_grid.SetRankingPanel(&m_panels[0]);  // 今日涨幅排名, kind 0
    // The unknown stock stands in the middle, so the third item has to move up into row 2 and
    // leave no gap. Values of this ranking are in thousandths: 1000 shows as +1.00% and 523 as
    // +0.52%.
    const auto section = Section(0x001, {{m_stocks[2].get(), 11000, 1000}, {nullptr, 1, 1}, {m_stocks[0].get(), 0, 523}});
    ASSERT_EQ(m_grid.FillRanking(section.data(), section.size()), 2) << "an unknown stock takes no row";
    EXPECT_EQ(Text(1, 10047), m_stocks[2]->GetName().GetString());
    EXPECT_EQ(Text(1, 10049), "+11.00");
    EXPECT_EQ(Text(1, 10067), "+1.00%");
    // The blank takes the place of the sign, as the reference price is neither a rise nor a fall.
    EXPECT_EQ(Text(2, 10049), " 10.00") << "no price: the reference price";
    EXPECT_EQ(Text(2, 10067), "+0.52%");

    const auto other = Section(0x002, {{m_stocks[1].get(), 9000, 100}});
    // Bit 0x002 is not the bit of this panel, so the section is ignored and the rows filled before
    // stay as they are.
    EXPECT_EQ(m_grid.FillRanking(other.data(), other.size()), 0) << "another ranking's section";
    EXPECT_EQ(Text(1, 10049), "+11.00");

    tt::DrainMessages();
    tt::SaveWindowPng(m_grid.m_hWnd, testing_support::PicturePath("ranking.png"), true);
    const tt::PixelGrid grab = tt::GrabWindow(m_grid.m_hWnd, true);
    int titlePixels = 0;
    // Counts every pixel in the header band that differs from the background, whatever colour the
    // title has.
    for (int y = 0; y < m_grid.GetRowHeight(0); ++y)
        for (int x = 0; x < grab.width; ++x)
            titlePixels += grab.at(x, y) != GridColor(kColorBackground);
    EXPECT_GT(titlePixels, 20) << "the title stands in the header";
}

TEST_F(RankingGridTest, VolumeRatioHasNoPercentSign)
{
    m_grid.SetRankingPanel(&m_panels[7]);  // 今日量比排名, kind 7
    // The section's bit is 1 shifted by the kind: kind 7 gives 0x080. This ranking's values are in
    // hundredths, so 250 shows as +2.50.
    const auto section = Section(0x080, {{m_stocks[1].get(), 10000, 250}});
    ASSERT_EQ(m_grid.FillRanking(section.data(), section.size()), 1);
    EXPECT_EQ(Text(1, 10067), "+2.50");
}

// A click makes a focus row, and the next refill of the ranking keeps it.
TEST_F(RankingGridTest, ClickedRowStaysTheFocusRowThroughARefill)
{
    m_grid.SetRankingPanel(&m_panels[0]);
    const auto section =
        Section(0x001, {{m_stocks[0].get(), 11000, 900}, {m_stocks[1].get(), 10500, 500}, {m_stocks[2].get(), 10100, 100}});
    ASSERT_EQ(m_grid.FillRanking(section.data(), section.size()), 3);
    CRect second;
    // Taken after the fill, when row 2 exists. The refill brings the same three rows, so the
    // rectangle serves for both checks.
    ASSERT_TRUE(m_grid.GetCellRect(2, 1, &second));
    // SendMessage returns only after the grid has handled the message, so the focus can be checked
    // without draining the queue.
    m_grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.CenterPoint().x, second.CenterPoint().y));
    m_grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(second.CenterPoint().x, second.CenterPoint().y));
    // Paints what is pending before it counts, so the result shows the latest focus. The right and
    // bottom edges are left out here.
    const auto navyInRow = [&](const CRect& rect) {
        tt::DrainMessages();
        const tt::PixelGrid grab = tt::GrabWindow(m_grid.m_hWnd, true);
        int navy = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                navy += grab.at(x, y) == GridColor(kColorHighlightBack);
        return navy;
    };
    EXPECT_EQ(m_grid.GetFocusCell().row, 2);
    EXPECT_GT(navyInRow(second), 20) << "the clicked row is not drawn as the focus row";

    ASSERT_EQ(m_grid.FillRanking(section.data(), section.size()), 3);
    EXPECT_EQ(m_grid.GetFocusCell().row, 2) << "the refill lost the focus row";
    EXPECT_GT(navyInRow(second), 20) << "the refilled row is not drawn as the focus row";
}

// A last row cut short by up to four pixels still counts as shown (and is
// asked for and painted); one cut by more does not.
TEST_F(RankingGridTest, ALastRowCutByAtMostFourPixelsCountsAsShown)
{
    m_grid.SetRankingPanel(&m_panels[0]);
    const auto section =
        Section(0x001, {{m_stocks[0].get(), 11000, 900}, {m_stocks[1].get(), 10500, 500}, {m_stocks[2].get(), 10100, 100}});
    ASSERT_EQ(m_grid.FillRanking(section.data(), section.size()), 3);
    const int row = m_grid.GetRowHeight(1);
    // The height at which the header and three rows fit exactly; each case takes its cut from it.
    const int whole = m_grid.GetFixedRowHeight() + 3 * row;
    const struct {
        int cut;
        int lastRow;
    } cases[] = {{0, 3}, {4, 3}, {5, 2}};
    for (const auto& c : cases) {
        m_grid.MoveWindow(0, 0, 200, whole - c.cut);
        CRect client;
        m_grid.GetGridClientRect(&client);
        // The first move shows how much of the window height the client area loses, and the second
        // adds it back. If 90 is wanted and the bottom comes out at 88, the window is made 92
        // high. This holds as long as the loss does not depend on the size.
        m_grid.MoveWindow(0, 0, 200, whole - c.cut + (whole - c.cut - client.bottom));
        GridCellRange visible;
        m_grid.GetVisibleNonFixedCellRange(&visible);
        EXPECT_EQ(visible.maxRow, c.lastRow) << "third row cut by " << c.cut << " pixels";
    }
}

}  // namespace
