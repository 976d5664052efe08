/*
 * Fills popup menus and compares each result, item by item, with an expected list of id, text and
 * check mark. The open-page test needs real frames with titles and page records, while the main
 * menu's pages come from plain records. The market tests first put markets into the shared market
 * table, from which the fill functions take their items, so that table is emptied around each of
 * them.
 */
#include "frames/FrameMenus.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "core/MarketTable.h"
#include "frames/ChildFrame.h"
#include "tests/frames/TestMarkets.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/Menu.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/PageInfo.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

constexpr UINT kOther = 100;

// The defaulted comparison lets whole menus be compared as vectors, and GoogleTest finds PrintTo
// by argument-dependent lookup to show readable items when they differ.
struct Item {
    UINT id;
    std::string text;
    bool checked;
    bool operator==(const Item&) const = default;
    friend void PrintTo(const Item& item, std::ostream* out)
    {
        *out << item.id << " \"" << item.text << "\"" << (item.checked ? " checked" : "");
    }
};

// Goes by position, not id, because a separator or a message item can have id 0.
std::vector<Item> Items(CMenu& menu)
{
    std::vector<Item> items;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        items.push_back({menu.GetMenuItemID(static_cast<int>(i)), static_cast<const char*>(text),
                         (menu.GetMenuState(i, MF_BYPOSITION) & MF_CHECKED) != 0});
    }
    return items;
}

TEST(FrameMenus, OpenPageTextsSplitTheTitleAtItsDash)
{
    // The part before the dash goes into brackets, even when it is empty. Without a dash the
    // page's name replaces the title, so case 2 gives "2、我的页".
    const std::vector<std::tuple<int, const char*, const char*, const char*>> cases{
        {1, "上证-走势", "页", "1、[上证]走势"},
        {2, "没有横线", "我的页", "2、我的页"},
        {3, "-after", "x", "3、[]after"},
    };
    for (const auto& [n, title, name, text] : cases)
        EXPECT_EQ(OpenPageItemText(n, title, name), CString(text)) << title;
}

TEST(FrameMenus, OpenPagesAreListedOnceEachWithTheActiveOneChecked)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    std::vector<CQKChildFrame*> frames;
    for (const char* name : {"MenuPageA", "MenuPageB"}) {
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        ASSERT_TRUE(frame);
        PageInfo page;
        page.m_strName = name;
        frame->SetPageRecord(&page, TRUE);
        frames.push_back(frame);
    }
    frames[0]->SetTitle("沪深-看盘");
    frames[1]->SetTitle("NoDash");

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, kOther, "窗口");
    // Filled twice, as a menu is each time it opens: the items are replaced.
    FillOpenPagesMenu(&menu, 1, frames[1]->m_hWnd);
    // The return value counts the pages, 2, while the menu holds 3 items, since the one added
    // beforehand stays on top.
    EXPECT_EQ(FillOpenPagesMenu(&menu, 1, frames[1]->m_hWnd), 2);
    const std::vector<Item> want{{kOther, "窗口", false},
                                 {OPEN_PAGES_FIRST_ID, "1、[沪深]看盘", false},
                                 {OPEN_PAGES_FIRST_ID + 1, "2、MenuPageB", true}};
    EXPECT_EQ(Items(menu), want);
    for (CQKChildFrame* frame : frames)
        frame->DestroyWindow();
}

TEST(FrameMenus, PagesOfTheMainMenuWithTheirKeys)
{
    std::vector<PageInfo> pages(3);
    pages[0].m_strName = "综合排名";
    pages[0].m_strHotKey = "81";
    pages[1].m_strName = "隐藏页";
    pages[1].m_nShowInMainMenu = 0;
    pages[2].m_strName = "分时";
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, kOther, "页面");
    // The hidden page uses up neither a number nor an id: the third record becomes item 2 with the
    // first id plus 1. The tab stays even without a key.
    EXPECT_EQ(FillPageMenu(&menu, 0, pages), 2);
    const std::vector<Item> want{{PAGE_MENU_FIRST_ID, "1、综合排名\t81", false},
                                 {PAGE_MENU_FIRST_ID + 1, "2、分时\t", false},
                                 {kOther, "页面", false}};
    EXPECT_EQ(Items(menu), want);
}

// A market whose sub-markets (type, display name, command id) hold one stock each.
void AddNamedMarket(uint16_t key, std::vector<std::tuple<uint16_t, const char*, int>> subs)
{
    std::vector<SubMarketRows> rows;
    for (const auto& [type, name, command] : subs)
        rows.push_back({type, {"000001"}});
    AddTestMarket(key, {});
    CMarketData* market = GetMarketInfo(key);
    ASSERT_TRUE(market);
    market->m_nSubMarkets = static_cast<int16_t>(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        const auto& [type, name, command] = subs[i];
        market->m_subMarkets[i].m_wType = type;
        market->m_subMarkets[i].m_nStockCount = 1;
        // The table's names are GBK.
        const std::string gbk = Utf8ToGbk(name);
        // At most 19 bytes are copied; the names used here are shorter, so strncpy fills the rest
        // with zeros.
        std::strncpy(market->m_subMarkets[i].m_szName, gbk.c_str(), 19);
        std::strncpy(market->m_szSubNames[i], gbk.c_str(), 19);
        market->m_nCommandIds[i] = command;
    }
}

// The old item is there so that the expected lists, none of which has it, prove that filling
// replaces the menu's contents.
class MarketMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        FreeAllMarkets();
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, kOther, "旧项");
    }
    void TearDown() override { FreeAllMarkets(); }
    CMenu menu;
};

TEST_F(MarketMenus, HongKongMainBoardThenASeparatorThenGrowthBoardsWithoutIndices)
{
    AddNamedMarket(0x2100, {{0x2101, "主板", 26700}, {0x2300, "恒指", 26701}});
    AddNamedMarket(0x2200, {{0x2201, "创业板", 26710}});
    FillHongKongMarketMenu(&menu);
    // An item's id is the sub-market's command id plus 471, so 26700 becomes 27171. Sub-market
    // 0x2300 gets no item although its market is listed.
    EXPECT_EQ(Items(menu), (std::vector<Item>{{26700 + 471, "主板", false}, {0, "", false}, {26710 + 471, "创业板", false}}));
}

TEST_F(MarketMenus, WithoutQualifyingSubMarketsTheMenusSaySo)
{
    AddNamedMarket(0x1100, {{0x1100, "上证指数", 26301}});
    FillDomesticMarketMenu(&menu);
    EXPECT_EQ(Items(menu), (std::vector<Item>{{0, "", false}})) << "one item of id 0";

    AddNamedMarket(0x4000, {});
    FillFuturesMenu(&menu);
    // The same menu is filled again, so the empty item from before must give way to the message.
    EXPECT_EQ(Items(menu), (std::vector<Item>{{0, "服务端不支持期货数据源", false}}));
}

}  // namespace
