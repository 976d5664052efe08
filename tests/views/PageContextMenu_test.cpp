// The page menu of report pages and what a report grid makes of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/controls/Menu.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/PageContextMenu.h"
#include "views/PageMenus.h"

using namespace views_test;

namespace {

// The tests build a page menu, adapt it to the grid under the mouse and compare the command ids
// that result. FillPageMenu has to run first, because the adaptation inserts or removes entries
// relative to those already there, and the alarm entry is added last since it looks for the block
// entries. Ids turns a menu into a plain list in which a separator reads as 0, so order and
// separators are compared together.
std::vector<UINT> Ids(CMenu& menu)
{
    std::vector<UINT> ids;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
        ids.push_back(menu.GetMenuItemID(static_cast<int>(i)));
    return ids;
}

TEST(PageContextMenuTest, GridRequestInsertsTheGridsCommandsAfterBack)
{
    EnsureGui();
    // Each head starts with 30219 and ends with 30223, which are neighbours before the adaptation.
    // What stands between them is what the grid added, led by a separator; the plain grid adds
    // nothing.
    struct Case {
        const char* name;
        views::ReportGridKind grid;
        std::vector<UINT> head;  // the first items after the adaptation
    } cases[] = {
        {"intensity", views::ReportGridKind::Intensity, {30219, 0, 30131, 30130, 30223}},
        {"phase", views::ReportGridKind::Phase, {30219, 0, 30128, 30223}},
        {"block report keeps its commands", views::ReportGridKind::Block, {30219, 0, 30131, 30082, 30223}},
        {"technical sort", views::ReportGridKind::TechSort, {30219, 0, 30130, 30131, 30129, 30223}},
        {"other grid", views::ReportGridKind::Plain, {30219, 30223}},
    };
    for (const Case& c : cases) {
        CMenu popup;
        popup.CreatePopupMenu();
        views::FillPageMenu(popup, false);
        const UINT before = popup.GetMenuItemCount();
        views::AdaptPageMenuForGrid(popup, views::kGridMenuRequest, c.grid, true, false);
        const std::vector<UINT> ids = Ids(popup);
        // The range taken below runs head.size() items from the start, so a shorter menu has to
        // stop the test here.
        ASSERT_GE(ids.size(), c.head.size()) << c.name;
        EXPECT_EQ(std::vector<UINT>(ids.begin(), ids.begin() + static_cast<long>(c.head.size())), c.head) << c.name;
        // Two of the expected items were there before, so the menu must grow by the rest: 5 - 2 =
        // 3 for the intensity grid, 0 for the plain one. A removed entry would make the count too
        // small.
        EXPECT_EQ(popup.GetMenuItemCount(), before + c.head.size() - 2) << c.name << ": nothing taken out";
    }
}

TEST(PageContextMenuTest, PageMenuWithoutAGridLosesTheFieldItems)
{
    EnsureGui();
    CMenu popup;
    popup.CreatePopupMenu();
    views::FillPageMenu(popup, true);
    // No request and no grid: the field command has nothing to act on, and its separator must go
    // with it or the menu would show a stray line.
    views::AdaptPageMenuForGrid(popup, 0, views::ReportGridKind::None, false, false);
    const std::vector<UINT> ids = Ids(popup);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 30243u), 0) << "设置显示字段... goes";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0) << "with the separator before it";
    EXPECT_EQ(ids.back(), 30206u);
}

// A sector report with rows keeps its own commands, 选择股票分类 among
// them, and loses the stock items after 返回.
TEST(PageContextMenuTest, BlockReportWithRowsOffersItsCategories)
{
    EnsureGui();
    CMenu popup;
    popup.CreatePopupMenu();
    views::FillPageMenu(popup, true);
    views::AdaptPageMenuForGrid(popup, 0, views::ReportGridKind::Block, true, false);
    // The whole menu is compared, so an entry left over from the stock items fails the test as
    // surely as a missing one.
    EXPECT_EQ(Ids(popup), (std::vector<UINT>{30219, 0, 30243, 30145, 30146, 30082, 30131, 30206}));
}

TEST(PageContextMenuTest, HistoricalOrderGridOffersTheDays)
{
    EnsureGui();
    for (bool laterDay : {true, false}) {
        CMenu popup;
        popup.CreatePopupMenu();
        views::FillPageMenu(popup, true);
        views::AdaptPageMenuForGrid(popup, 0, views::ReportGridKind::HisBuySellOrder, true, laterDay);
        std::vector<UINT> ids = Ids(popup);
        // The day entries start at index 3, behind the first three items. With a later day there
        // are four items, separator included; without one 26235 is left out and there are three.
        std::vector<UINT> days(ids.begin() + 3, ids.begin() + (laterDay ? 7 : 6));
        EXPECT_EQ(days, laterDay ? (std::vector<UINT>{0, 26217, 26235, 26234}) : (std::vector<UINT>{0, 26217, 26234}))
            << "later day " << laterDay;
    }
}

// 加入预警... follows the row's block entries; the block report's menu,
// which has none, gets no alarm entry.
TEST(PageContextMenuTest, TheAlarmEntryFollowsTheBlockEntriesOfAStocksRow)
{
    EnsureGui();
    const struct {
        const char* name;
        views::ReportGridKind grid;
        bool offered;
    } cases[] = {{"plain grid", views::ReportGridKind::Plain, true},
                 {"block report", views::ReportGridKind::Block, false}};
    for (const auto& c : cases) {
        CMenu popup;
        popup.CreatePopupMenu();
        views::FillPageMenu(popup, true);
        views::AdaptPageMenuForGrid(popup, 0, c.grid, true, false);
        // AddAlarmEntry gets no grid kind. Whether it adds anything depends on the entries already
        // in the menu, so it must run after the adaptation.
        views::AddAlarmEntry(popup);
        const std::vector<UINT> ids = Ids(popup);
        const auto alarm = std::find(ids.begin(), ids.end(), views::kAddToAlarmCommand);
        EXPECT_EQ(alarm != ids.end(), c.offered) << c.name;
        // The entry before the alarm can be read only if the alarm was found and is not the first
        // item.
        if (alarm != ids.end() && alarm != ids.begin())
            EXPECT_EQ(*(alarm - 1), 30249u) << c.name << ": after 批量加入板块";
    }
}

}  // namespace
