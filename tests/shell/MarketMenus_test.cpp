// The market filter of "FilterMenu.cfg" and the main menu rebuilt for the
// markets that are loaded.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/MarketTable.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "pages/ShellBars.h"
#include "shell/MainMenu.h"

namespace {

constexpr uint16_t kMarket = 0x7100;  // a type no other test of the program loads

// A market with three named sub-markets and one stock in the lookups.
CMarketData* AddTestMarket()
{
    // Once added, the market stays in the program's table until TearDown removes it, which frees
    // the type for the next case.
    auto* market = new CMarketData(kMarket);
    market->m_wType = kMarket;
    market->m_nSubMarkets = 3;
    const char* names[] = {"SubA", "SubB", "SubC"};
    for (int slot = 0; slot < 3; ++slot) {
        SubMarketInfo& sub = market->m_subMarkets[slot];
        // The low byte tells the sub-markets apart: slots 0 to 2 become 0x7101 to 0x7103, while
        // 0x7100 is the market itself. The filter lines write these numbers in hex.
        sub.m_wType = static_cast<uint16_t>(kMarket + slot + 1);
        // The name is stored in two places, here and in m_szSubNames, and hiding a sub-market has
        // to clear both.
        std::strncpy(sub.m_szName, names[slot], sizeof sub.m_szName);
        std::strncpy(market->m_szSubNames[slot], names[slot], sizeof market->m_szSubNames[slot]);
        // First indexes of 5, 6 and 7 differ from the slot numbers, so a sub-market that moved or
        // lost its index would show in the result.
        sub.m_nFirstIndex = static_cast<int16_t>(slot + 5);
    }
    market->AllocMarketStocks(1);
    market->AddStockKeys("710001", "测试", "CS", 0);
    EXPECT_TRUE(AddMarket(market));
    return market;
}

// "name@first" per sub-market slot, "~" for a hidden one.
std::string SubMarkets(const CMarketData* market)
{
    std::string out;
    for (int slot = 0; slot < 3; ++slot) {
        const SubMarketInfo& sub = market->m_subMarkets[slot];
        out += sub.IsNamed() ? sub.GetName() + "@" + std::to_string(sub.m_nFirstIndex) : "~";
        // A "!" marks an empty entry in the second name list, so a fully hidden slot reads "~!"
        // and one cleared in only one place reads "~" or ends in "!" after its index.
        out += market->m_szSubNames[slot][0] ? "" : "!";
        out += slot < 2 ? "," : "";
    }
    return out;
}

struct FilterCase {
    const char* name;
    const char* section;
    const char* subMarkets;
    // Whether the stock added with the market can still be found by its code after filtering.
    bool lookupsKept;
};

class MarketFilterTest : public ::testing::TestWithParam<FilterCase> {
protected:
    void SetUp() override { shell_test::App(); }
    void TearDown() override
    {
        ::DeleteFileA(FilterMenuPath().GetString());
        RemoveMarket(kMarket);
    }
};

TEST_P(MarketFilterTest, SubMarketsLeftOutOfTheListAreHidden)
{
    const FilterCase& c = GetParam();
    CMarketData* market = AddTestMarket();
    shell_test::WriteFile(FilterMenuPath().GetString(), std::string("[市场菜单]\r\n") + c.section);
    FilterMarketMenus();
    EXPECT_EQ(SubMarkets(market), c.subMarkets);
    // Stock 710001 was findable before the filter ran, so STOCK_NOT_FOUND here means that the
    // filter emptied the lookups.
    EXPECT_EQ(market->FindIndex("710001", kMarket, 1) != STOCK_NOT_FOUND, c.lookupsKept);
}

// A key with a low byte, such as 7102, decides about that sub-market alone: it stays if its own
// list names it, so "7102=7102" hides nothing and "7102=7101,7103" hides SubB. The key 7100 covers
// the whole market: every sub-market missing from its list is hidden, an empty list hides all
// three, and the lookups go in both cases. The last case has keys that select nothing: 10000 has
// no bits in its low 16, and xyz is not hex.
INSTANTIATE_TEST_SUITE_P(Cases, MarketFilterTest,
    ::testing::Values(
        FilterCase{"OneSubMarketKept", "7102=7102\r\n", "SubA@5,SubB@6,SubC@7", true},
        FilterCase{"OneSubMarketHidden", "7102=7101,7103\r\n", "SubA@5,~!,SubC@7", true},
        FilterCase{"WholeMarketKeepsItsList", "7100=7101, 7103\r\n", "SubA@5,~!,SubC@7", false},
        FilterCase{"WholeMarketNothingKept", "7100=\r\n", "~!,~!,~!", false},
        FilterCase{"NoLowBitsOrNotHexIgnored", "10000=7101\r\nxyz=7101\r\n", "SubA@5,SubB@6,SubC@7", true}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

std::string FirstPopupTexts(CMainFrame* frame)
{
    HMENU popup = ::GetSubMenu(::GetMenu(frame->m_hWnd), 0);
    std::string texts;
    for (int i = 0, n = ::GetMenuItemCount(popup); i < n; ++i) {
        char text[128] = {};
        ::GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        // Separators have no text and are left out, so the result lists the entries only.
        if (text[0])
            texts += std::string(text) + "|";
    }
    return texts;
}

TEST(RebuildMainMenu, EntriesOfClassesWithoutMarketsAndFilteredOnesGo)
{
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    // The expected menu depends on which markets are loaded, so one left behind by another test
    // would keep entries that should go; the test stops here instead of failing on the texts.
    for (uint16_t marketClass : {0x1000, 0x2000, 0x4000, 0x5000, 0x8000}) {
        CPtrArray markets;
        ASSERT_EQ(CollectMarkets(marketClass, &markets), 0) << "the test expects no markets loaded";
    }
    auto* shanghai = new CMarketData(0x1100);
    // The only market loaded is of class 0x1000, so 沪深排名 stays in the rebuilt menu while 香港股市,
    // seen before the rebuild, has to go.
    shanghai->m_wType = 0x1100;
    ASSERT_TRUE(AddMarket(shanghai));

    EXPECT_FALSE(RebuildMainMenu(frame, -1));
    EXPECT_NE(FirstPopupTexts(frame).find("香港股市"), std::string::npos) << "-1 leaves the menu alone";

    // No menu of its own for the class: the frame's serves.
    EXPECT_TRUE(RebuildMainMenu(frame, 24101));
    const std::string loaded = FirstPopupTexts(frame);
    EXPECT_EQ(loaded, "动态显示牌|明细表|系统板块|自定义板块...|查看系统板块...|设置自选股|主菜单|沪深排名|热门板块报价表|修改密码...|打开页面(&O)...|保存页面(&S)|页面另存为(&A)...|打印(&P)...|打印设置(&R)...|打印预览(&V)|退出(&X)|");

    // Page frames ask through the shell's bars, filter file included.
    shell_test::WriteFile(FilterMenuPath().GetString(), "[主菜单]\r\n沪深排名=0\r\n");
    ASSERT_NE(GetShellBars(), nullptr);
    EXPECT_TRUE(GetShellBars()->RebuildMainMenu(24101));
    ::DeleteFileA(FilterMenuPath().GetString());
    // The filter file is already deleted here: it matters only during the rebuild, and the menu
    // keeps the result.
    const std::string filtered = FirstPopupTexts(frame);
    tidemark::testing::PixelGrid grab;
    // The hook has to be in place before TrackPopupMenu, which does not return while the popup is
    // open; the picture is taken from inside that call.
    tidemark::testing::OnNextPopupMenu([&](HMENU, HWND popup) {
        grab = tidemark::testing::GrabWindow(popup);
        tidemark::testing::SaveWindowPng(popup, testing_support::PicturePath("rebuilt-menu.png"));
        return 0u;
    });
    ::TrackPopupMenu(::GetSubMenu(::GetMenu(frame->m_hWnd), 0), TPM_RETURNCMD, 40, 40, 0, frame->m_hWnd, nullptr);
    // The frame and the market go before the remaining checks, which need only the copied texts
    // and the picture.
    shell_test::DestroyMainFrame(frame);
    RemoveMarket(0x1100);
    EXPECT_EQ(filtered, "动态显示牌|明细表|系统板块|自定义板块...|查看系统板块...|设置自选股|主菜单|热门板块报价表|修改密码...|打开页面(&O)...|保存页面(&S)|页面另存为(&A)...|打印(&P)...|打印设置(&R)...|打印预览(&V)|退出(&X)|");
    // Sixteen entries and four separators: shorter than the seven market
    // rows the resource holds would make it, with text on its paper
    // (greyed here: no page frame answers these commands in the test).
    EXPECT_GT(grab.height, 4 * 16);
    // Sixteen entries and four separators make at most 20 rows, so at 16 pixels a row the popup
    // stays below 21 * 16 = 336.
    EXPECT_LT(grab.height, 21 * 16);
    // The paper colour is sampled close to the right edge at half height, and the pixels that
    // differ from it are then counted as drawing.
    const COLORREF paper = grab.at(grab.width - 4, grab.height / 2);
    EXPECT_GT(grab.width * grab.height - grab.Count(paper), 200);
}

}  // namespace
