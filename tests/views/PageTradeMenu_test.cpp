// The pane menu of chart pages: by display kind the index page's menu with
// the shown index checked, the K-line page's menu with its indicator popups
// (the frequent indicators as "name description" in columns of fifteen) and
// without stock information for an index, the right-side pane menu led by
// the quick-order items, and no menu where the pane's own is the period
// menu.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/base/IndicatorRegistry.h"
#include "formula/engine/Expression.h"
#include "formula/engine/Value.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/ViewCutPage.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

// A pane with the menu id it is given (-1: none of its own).
class MenuPane : public CQKDrawObj {
public:
    explicit MenuPane(int menu) : m_menu(menu) {}
    int GetContextMenuId(UINT, int, int) override { return m_menu; }
    void Draw(CDC*, const RECT*) override {}

private:
    int m_menu;
};

// Answers the side-panel question with yes, so the right-pane menu can be tested without building
// a real side panel.
class SidePage : public CViewCutPage {
public:
    BOOL IsSidePanel() override { return TRUE; }
};

// A copy of the menu, taken because its handle is not kept beyond the popup. The texts and ids
// grow together, so the same index means the same item in both; submenu captions go to their own
// list.
struct ShownMenu {
    bool shown = false;
    std::vector<std::string> texts;  // "-" for a separator
    std::vector<UINT> ids;
    std::vector<UINT> checked;
    std::vector<std::string> popups;
};

std::string Text(HMENU menu, int position)
{
    char text[256] = {};
    ::GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// Walks the menu depth first and puts the items of a submenu where the submenu stands. An item A,
// a submenu with B and C, and an item D give A, B, C, D, so a search of the ids also covers nested
// items.
void Collect(HMENU menu, ShownMenu& out)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        const UINT id = ::GetMenuItemID(menu, i);
        // Submenus are handled first because GetMenuItemID gives -1 for them; the continue keeps
        // that value out of the ids.
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            out.popups.push_back(Text(menu, i));
            Collect(sub, out);
            continue;
        }
        out.ids.push_back(id);
        out.texts.push_back(id == 0 ? "-" : Text(menu, i));
        // Separators have id 0 and are skipped, since a lookup by command could not tell them
        // apart.
        if (id && (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED))
            out.checked.push_back(id);
    }
}

bool Has(const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

class TradeMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallMarket();
    }
    // The menu a right click of the page shows, read as it opens.
    ShownMenu Open(CViewCutPage* page, int kind, const char* code, uint16_t market, int paneMenu,
                   const char* picture = nullptr)
    {
        // The kind and the stock are written straight into the context, which is enough to select
        // the menu; no page data has to be loaded.
        page->m_context.m_nPageKind = kind;
        page->m_context.m_code.Set(market, code);
        MenuPane pane(paneMenu);
        page->SetCurrentPane(&pane);
        ShownMenu shown;
        // The menu is read while it is open, and returning 0 closes it without a command. The
        // local result may be captured by reference because BuildTradeMenu runs the popup before
        // it returns.
        tt::OnNextPopupMenu([&](HMENU menu, HWND popup) -> UINT {
            shown.shown = true;
            Collect(menu, shown);
            if (picture)
                tt::SaveWindowPng(popup, testing_support::PicturePath(picture));
            return 0;
        });
        page->BuildTradeMenu(0, 20, 20, TRUE);
        // A page that opened no menu leaves the answer unused.
        tt::ClearPendingHooks();
        // The pane ends with this function while the page goes on to the next call, so the page
        // must not keep its address.
        page->SetCurrentPane(nullptr);
        return shown;
    }
};

TEST_F(TradeMenuTest, TheIndexPageMenuChecksTheShownIndex)
{
    Host host;
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    const ShownMenu menu = Open(page, 18, "1A0002", 0x1100, -1, "index-page-menu.png");
    ASSERT_TRUE(menu.shown);
    ASSERT_FALSE(menu.ids.empty());
    EXPECT_EQ(menu.ids.front(), 30219u);
    EXPECT_EQ(menu.popups, std::vector<std::string>{"大盘分析"});
    // The whole list is compared, so a second checked item would fail the test as well.
    EXPECT_EQ(menu.checked, std::vector<UINT>{28467}) << "kind 18 is 28467";
    EXPECT_TRUE(Has(menu.ids, 28483));
}

TEST_F(TradeMenuTest, TheKLineMenuCarriesTheIndicatorPopupsAndStockInformationOnlyForAStock)
{
    Host host;
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    ShownMenu menu = Open(page, 105, "600000", 0x1101, -1);
    ASSERT_TRUE(menu.shown);
    EXPECT_TRUE(Has(menu.ids, 30224)) << "个股资料 for a stock";
    EXPECT_TRUE(Has(menu.ids, 30223));
    EXPECT_EQ(menu.popups, (std::vector<std::string>{"常用指标", "均线组切换", "指标图选择", "画线工具"}));

    menu = Open(page, 36, "1A0001", 0x1100, -1);
    ASSERT_TRUE(menu.shown);
    EXPECT_FALSE(Has(menu.ids, 30224)) << "no stock information for an index";

    // Kind and stock are those of the first call; the pane's menu id alone differs, so it must be
    // the reason that no menu opens.
    menu = Open(page, 105, "600000", 0x1101, 26033);
    EXPECT_FALSE(menu.shown) << "a pane whose own menu is the period menu opens none";
}

TEST_F(TradeMenuTest, TheRightPaneMenuStartsWithTheQuickOrders)
{
    Host host;
    auto* page = MakePage<SidePage>(host.get());
    ASSERT_NE(page, nullptr);
    const ShownMenu menu = Open(page, 96, "600000", 0x1101, -1, "right-pane-menu.png");
    ASSERT_TRUE(menu.shown);
    // Guards the reads of the first four entries below.
    ASSERT_GE(menu.texts.size(), 4u);
    EXPECT_EQ(menu.texts[0], "闪电买入");
    EXPECT_EQ(menu.texts[1], "闪电卖出");
    EXPECT_EQ(menu.texts[2], "-");
    EXPECT_EQ(menu.ids[3], 40001u);
    // Depends on the trading binding holding no window, so a test that creates one has to clear
    // the binding when it ends.
    EXPECT_FALSE(Has(menu.ids, 30032)) << "no trading window: no 买入";
}

}  // namespace

namespace {

// A formula's value holder as the formula table keeps it.
class Holder : public CValue {
public:
    Holder(const CString& name, const CString& description)
    {
        formula.SetName(name);
        formula.SetDescription(description);
        formula.SetType(1);
    }
    // Gives out the address of a member, so the holder has to live as long as the table refers to
    // it.
    CExpression* GetFormula() override { return &formula; }
    CExpression formula;
};

TEST_F(TradeMenuTest, TheFrequentIndicatorsFillTheirPopupInColumnsOfFifteen)
{
    // The list filled through this local object also shows up in the page's menu, so its content
    // is shared. The operation 'd' empties it and '+' adds one holder.
    CPublicData data;
    data.UpdateIndicatorList(nullptr, 0, 0, 'd');
    // The table gets plain pointers. Owning the holders through unique_ptr keeps their addresses
    // fixed while the vector grows.
    std::vector<std::unique_ptr<Holder>> holders;
    // Sixteen is one more than a column holds, so exactly one column break is expected.
    for (int i = 0; i < 16; ++i) {
        CString name;
        name.Format("IND%d", i);
        holders.push_back(std::make_unique<Holder>(name, "说明"));
        data.UpdateIndicatorList(holders.back().get(), 0, 0, '+');
    }
    Host host;
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    std::vector<std::string> texts;
    UINT breakAt = 0;
    page->m_context.m_nPageKind = 105;
    page->m_context.m_code.Set(0x1101, "600000");
    MenuPane pane(-1);
    page->SetCurrentPane(&pane);
    tt::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
        // The frequent indicators are the fifth entry of the K-line menu, at position 4.
        HMENU frequent = ::GetSubMenu(menu, 4);
        for (int i = 0; i < ::GetMenuItemCount(frequent); ++i) {
            texts.push_back(Text(frequent, i));
            const UINT id = ::GetMenuItemID(frequent, i);
            if (::GetMenuState(frequent, static_cast<UINT>(i), MF_BYPOSITION) & MF_MENUBARBREAK)
                breakAt = id;
        }
        return 0;
    });
    page->BuildTradeMenu(0, 10, 10, FALSE);
    tt::ClearPendingHooks();
    page->SetCurrentPane(nullptr);
    // Emptied before the assertions: a failing ASSERT leaves the function at once, and the shared
    // list would then keep pointers to destroyed holders.
    data.UpdateIndicatorList(nullptr, 0, 0, 'd');
    // Two leading entries and sixteen indicators make 18, so the first indicator is at index 2.
    ASSERT_EQ(texts.size(), 18u) << "the settings item, a separator and sixteen indicators";
    EXPECT_EQ(texts[0], "设置常用指标...");
    EXPECT_EQ(texts[2], "IND0 说明");
    // Ids follow the order of the list, so IND15, the sixteenth, has 29037 + 15 = 29052.
    EXPECT_EQ(breakAt, 29037u + 15u) << "the sixteenth starts a new column";
}

}  // namespace
