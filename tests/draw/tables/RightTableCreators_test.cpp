/*
 * These tests check that the right-bottom pane builds the right object for each page, and that the
 * cost pane manages its figure and its picture records. The fixture installs one stock and
 * registers the table creators. A pane is then built, switched to a page and given a rectangle;
 * quotes and drawing pass through it to its tables. Where a view is supplied, the objects are
 * painted from the view's draw list, and a chart pane on that view can find the cost panel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "comm/Packet.h"
#include "draw/figures/TechKLine.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/tables/CutPriceLevelPane.h"
#include "draw/tables/DrawRPriceTable.h"
#include "draw/tables/DrawRStockBasicInfo.h"
#include "draw/tables/DrawRStockTitle.h"
#include "draw/tables/DrawRTickTable.h"
#include "draw/tables/RightTableCreators.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

// A Shanghai A share and the right-bottom pane's creators of the tables.
class RightTableCreatorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        InstallMarket({{0x1101, "600000", "浦发银行", 1000}});
        stock = FindStock(0x1101, "600000");
        ASSERT_NE(stock, nullptr);
        // The creators must be registered before a test builds a pane, since the pane gets its
        // tables from them.
        RegisterRightTables();
    }
    void TearDown() override { FreeAllMarkets(); }

    CStockInfo* stock = nullptr;
    RECT rect{0, 0, 280, 700};
};

// The right-bottom pane makes its tables through the creators and hands
// them the answers of the page, which fill them.
TEST_F(RightTableCreatorsTest, TheRightBottomPaneShowsFilledTables)
{
    // There is no view here, so the pane alone must lay out its tables, pass on the update and
    // draw them.
    CCutRBottom pane(&rect, stock, nullptr);
    pane.SwitchPage(kPageTicks);
    pane.SetRect(&rect, nullptr);
    // The casts check the concrete classes the creators made; a non-null object of another class
    // fails as well.
    auto* quote = dynamic_cast<CDrawRStockBasicInfo*>(pane.QuoteObject());
    auto* ticks = dynamic_cast<CDrawRTickTable*>(pane.TickTable());
    ASSERT_NE(quote, nullptr) << "a Shanghai stock's quote summary";
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(quote->GetKind(), RSTOCK_KIND_STOCK);
    EXPECT_EQ(ticks->GetMode(), 0);
    EXPECT_STREQ(quote->TableStock()->GetCode().GetString(), "600000");

    // A live quote through the pane reaches both tables.
    QuoteRecord record;
    record.code = stock->m_code;
    record.block.assign(112, 0);
    // 1050 is 10.50 against the close of 10.00, hence the plus sign. One push has to reach two
    // receivers: the quote summary changes a cell and the tick table gains a row.
    PutI32(record.block, 12, 1050);
    Put32(record.block, 16, 5000);
    PutI32(record.block, 24, 1049);
    PutI32(record.block, 64, 1051);
    Put16(record.trade, 0, 3);
    std::vector<uint8_t> pushed = QuoteAnswer(0x0A01, 0, {record});
    pane.OnUpdate(pushed.data(), nullptr, static_cast<int>(pushed.size()));
    EXPECT_EQ(quote->CellText(0, 11), "+10.50") << "成交";
    EXPECT_EQ(ticks->GetRowCount(), 1) << "the push became a trade";

    tt::ScratchDC scratch(280, 700, RGB(0, 0, 0));
    pane.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("right-bottom.png"));
    EXPECT_GT(scratch.Pixels().Count(*TableColor(9)), 30) << "prices above the close in 上涨";

    // The same pane goes on to other pages. Each object is looked up after its switch, as it is
    // the switch that brings the page's object in.
    pane.SwitchPage(kPagePriceTable);
    EXPECT_NE(dynamic_cast<CDrawRPriceTable*>(pane.Object(RightObject::PriceTable)), nullptr);
    pane.SwitchPage(kPageCost);
    auto* cost = dynamic_cast<CCutPriceLevelPane*>(pane.Object(RightObject::PriceLevel0));
    ASSERT_NE(cost, nullptr);
    EXPECT_NE(cost->Figure(), nullptr);
}

// What a tab of the right view asks the pane to show, in a full-page view:
// each tab's page of an A share puts its own object under the title and the
// quote summary (the cost distribution over the quote), shown and laid out,
// and hides the page before.
TEST_F(RightTableCreatorsTest, EachTabsPageShowsItsOwnObject)
{
    TableHostView view(280, 700);
    CCutRBottom pane(&rect, stock, &view);
    pane.SetRect(&rect, &view);
    struct Case {
        const char* tab;
        UINT page;
        bool quoteShown;
        // A function and not a stored pointer: the trend panes are asked for through the captured
        // pane when the check runs, after the page has been switched in. The null test keeps a
        // missing trend pane from matching a missing page object.
        std::function<bool(CQKDrawObj*)> isPageObject;
    };
    const Case cases[] = {
        {"笔", 40001, true, [](CQKDrawObj* o) { return dynamic_cast<CDrawRTickTable*>(o) != nullptr; }},
        {"价", 40002, true, [](CQKDrawObj* o) { return dynamic_cast<CDrawRPriceTable*>(o) != nullptr; }},
        {"势", 40003, true, [&](CQKDrawObj* o) { return o != nullptr && o == static_cast<CQKDrawObj*>(pane.TrendPane()); }},
        {"指", 40004, true,
         [&](CQKDrawObj* o) { return o != nullptr && o == static_cast<CQKDrawObj*>(pane.IndexTrendPane()); }},
        {"成", 40008, false, [](CQKDrawObj* o) { return dynamic_cast<CCutPriceLevelPane*>(o) != nullptr; }},
    };
    CQKDrawObj* before = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // One pane walks through all pages in turn, so each case also tests the change from the
        // page before it, including the last one, where the quote summary has to disappear.
        pane.SwitchPage(c.page);
        CQKDrawObj* page = pane.PageObject();
        ASSERT_TRUE(c.isPageObject(page));
        EXPECT_TRUE(page->IsVisible());
        EXPECT_GT(page->m_rect.bottom - page->m_rect.top, 100) << "laid out in the area";
        CQKDrawObj* quote = pane.QuoteObject();
        ASSERT_NE(quote, nullptr);
        // IsVisible returns an integer flag, so it is turned into a bool before it is compared
        // with one.
        EXPECT_EQ(quote->IsVisible() != FALSE, c.quoteShown) << "the quote summary";
        if (c.quoteShown)
            EXPECT_GE(page->m_rect.top, quote->m_rect.bottom) << "the page below the quote summary";
        if (before != nullptr && before != page)
            EXPECT_FALSE(before->IsVisible()) << "the page before is hidden";
        // Kept for the next round, where this object must have been hidden. In the first round it
        // is null and that check is skipped.
        before = page;

        // The view paints what is shown, as the right view does.
        tt::ScratchDC scratch(280, 700, RGB(0, 0, 0));
        CDC* dc = CDC::FromHandle(scratch.dc());
        pane.Draw(dc, &rect);
        CPtrList* objects = view.GetDrawObjList();
        // GetNext returns the current object and moves the position on. The visibility test
        // matters because objects of pages shown earlier can still be in the list, hidden, and
        // would paint over the current one.
        for (POSITION at = objects->GetHeadPosition(); at != nullptr;) {
            auto* object = static_cast<CQKDrawObj*>(objects->GetNext(at));
            if (object->IsVisible())
                object->Draw(dc, &rect);
        }
        tt::SavePng(scratch.dc(), testing_support::PicturePath("right-tab-" + std::to_string(c.page) + ".png"));
    }
    pane.FreeData();
}

// The cost page of the right-bottom area holds the K-line figure's cost
// panel, and a chart pane of the same view finds it there as the panel it
// prepares with its cursor bar.
TEST_F(RightTableCreatorsTest, TheCostPageHoldsTheCostPanelTheChartPaneFinds)
{
    TableHostView view(280, 700);
    CCutRBottom pane(&rect, stock, &view);
    pane.SetRect(&rect, &view);
    pane.SwitchPage(kPageCost);
    auto* cost = dynamic_cast<CCutPriceLevelPane*>(pane.Object(RightObject::PriceLevel0));
    ASSERT_NE(cost, nullptr);
    ASSERT_NE(cost->Figure(), nullptr);
    EXPECT_TRUE(cost->Figure()->IsCostPanel());

    RECT chartRect{0, 0, 600, 400};
    // The chart pane is given only the view and the stock, never the cost pane. Comparing pointers
    // proves that it found the existing panel through the view and did not make a second one.
    CCutTechAnalysis chart(&chartRect, &view, stock, 3, bar_time::kDay);
    EXPECT_EQ(chart.CostPanel(), cost->Figure());
}

TEST(CostPaneTest, LinesKeepOneRecordPerNameAndIndexAndTheIndicatorPageTakesTwoThirds)
{
    CStockInfo stock;
    stock.m_code.Set(0x1101, "600000");
    RECT rect{0, 0, 200, 300};
    CCutPriceLevelPane pane(&rect, &stock, nullptr, 1);
    // The figure is added before SetRect so that the layout has something to place. In mode 1 a
    // height of 300 leaves the figure 300 * 2 / 3 = 200.
    pane.AddFigure(40041, nullptr, nullptr);
    ASSERT_NE(pane.Figure(), nullptr);
    pane.SetRect(&rect, nullptr);
    EXPECT_EQ(pane.Figure()->m_rect.bottom, 200) << "the upper two thirds";

    PicturePoint points[2] = {{1.0, "up.bmp"}, {0.0, "down.bmp"}};
    int zero = 0;
    int one = 1;
    // The record points at the line index and the points instead of copying them, so these locals
    // must live as long as it is used. Item 0 picks one of two points, so the valid items are 0
    // and 1.
    PictureNotifyRecord record{&zero, 0, 1, points, 2, "SIGNAL"};
    EXPECT_EQ(pane.OnChildNotify(PANE_NOTIFY_PICTURE, &record), 1);
    EXPECT_EQ(pane.OnChildNotify(PANE_NOTIFY_PICTURE, &record), 1);
    EXPECT_EQ(pane.GetValueCount(), 1) << "the same line replaces its record";
    // Only the index changes while the name stays "SIGNAL", so both parts together identify a
    // record.
    record.lineIndex = &one;
    pane.OnChildNotify(PANE_NOTIFY_PICTURE, &record);
    EXPECT_EQ(pane.GetValueCount(), 2) << "another index keeps its own";
    record.item = 5;
    EXPECT_EQ(pane.OnChildNotify(PANE_NOTIFY_PICTURE, &record), 0) << "an item past the block";
    // The item is made valid again first, so the cleared flag is the only reason left for the
    // refusal.
    record.item = 1;
    record.flag = 0;
    EXPECT_EQ(pane.OnChildNotify(PANE_NOTIFY_PICTURE, &record), 0);

    // The same kind of call that gave the first pane a figure must leave this one without any, so
    // callers of Figure() have to allow for null.
    CCutPriceLevelPane empty(&rect, &stock, nullptr, 2);
    empty.AddFigure(40046, nullptr, nullptr);
    EXPECT_EQ(empty.Figure(), nullptr) << "mode 2 has no figure";
}

}  // namespace
