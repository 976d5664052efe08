// The right small-chart view: its tab strip for an A share, a Hong Kong
// stock and a futures contract, keypad + and - stepping round the tabs, and
// the panels that are windows: placing (the stock's ex-rights events) and
// finance (its finance record), each a small grid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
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

std::string Tabs(const CTabRight* strip)
{
    std::string texts;
    for (int i = 0; i < strip->GetItemCount(); ++i)
        texts += std::string(strip->GetItemText(i).GetString()) + " ";
    return texts;
}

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
    CGridRightBase* grid = panel ? panel->Grid() : nullptr;
    for (int r = grid ? grid->GetFixedRowCount() : 0; grid && r < grid->GetRowCount(); ++r) {
        std::string row = grid->GetItemText(r, 0).GetString();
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
    EXPECT_EQ(GridRows(placing), (std::vector<std::string>{"05/06/17 10送3.000 10派1.200元", "06/06/20 10派1.000元"}));
    EXPECT_EQ(view->GetTabStrip()->GetCurSel(), 4) << "配";
    EXPECT_TRUE(placing->IsWindowVisible());
    EXPECT_FALSE(view->FindPanel(kPanelFinance)->IsWindowVisible()) << "one panel at a time";

    tt::DrainMessages();
    view->UpdateWindow();
    tt::SaveWindowPng(host->get()->m_hWnd, testing_support::PicturePath("right-view-placing.png"));
    CRect panel;
    placing->GetWindowRect(&panel);
    view->ScreenToClient(&panel);
    CRect strip;
    view->GetTabStrip()->GetWindowRect(&strip);
    view->ScreenToClient(&strip);
    EXPECT_GT(panel.Height(), 100) << "the panel fills the view above the strip";
    EXPECT_LE(panel.bottom, strip.top);

    // A stock with fewer events leaves no stale rows.
    view->ShowStockPanels(Code(0x1101, "600004"), 0);
    view->SelectPanel(kPanelPlacing);
    EXPECT_TRUE(GridRows(placing).empty());
}

TEST_F(RightViewTest, FinancePanelListsTheFinanceRecord)
{
    InstallMarket();
    ResetFinanceTable();
    FinanceRecord record{};
    record.m_nValid = 1;
    record.m_fValues[2] = 123456.7f;  // 总股本 (万)
    record.m_fValues[34] = 0.5f;      // 每股收益
    ASSERT_TRUE(AddFinanceRecord("600000", record));
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    view->SelectPanel(kPanelFinance);
    const std::vector<std::string> rows = GridRows(view->FindPanel(kPanelFinance));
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
        CArchive ar(&file, CArchive::store);
        view->SerializeRightState(ar);
        ar.Close();
    }
    view->SelectPanel(40001);
    ASSERT_NE(view->GetCurPanelId(), static_cast<int>(kPanelPlacing));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    view->SerializeRightState(ar);
    EXPECT_EQ(view->GetCurPanelId(), static_cast<int>(kPanelPlacing));
    EXPECT_EQ(view->GetTabStrip()->GetCurSel(), 4) << "配 selected again";
    EXPECT_TRUE(view->GetPlacingPanel()->IsWindowVisible());
}

}  // namespace
