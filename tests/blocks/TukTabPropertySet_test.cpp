// The tab property dialog over a small market table: what it reads from a
// definition, the popup menus each page tag offers, and the definition it
// composes; and the manager's 新建 category.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blocks/TukTabPropertySet.h"
#include "platform/base/TextEncoding.h"
#include "platform/testing/Dialogs.h"
#include "tests/frames/TestMarkets.h"
#include "tests/support/MessageLoop.h"

namespace tt = tidemark::testing;

namespace {

// The box is read through plain window messages. CB_GETLBTEXT takes no buffer size, so each entry
// must fit in 64 bytes with its terminator.
std::vector<std::string> Entries(HWND box)
{
    std::vector<std::string> entries;
    const int count = static_cast<int>(::SendMessageA(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        ::SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text);
    }
    return entries;
}

class TabPropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        // Two sub-markets give the market box a real choice. Index 0 is 0x1101 and index 1 is
        // 0x1102, named through the slots 1 and 2 below.
        AddTestMarket(0x1100, {{0x1101, {"600000"}}, {0x1102, {"900901"}}});
        CMarketData* market = GetMarketInfo(0x1100);
        std::strcpy(market->m_szSubNames[1], Utf8ToGbk("上证A股").c_str());
        std::strcpy(market->m_szSubNames[2], Utf8ToGbk("上证B股").c_str());
        market->m_nCommandIds[1] = 26577;
        market->m_nCommandIds[2] = 26578;
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        testing_support::DrainQueue();
        FreeAllMarkets();
    }
};

TEST_F(TabPropertyTest, ABlockTabOpensWithItsValuesAndComposesTheNewDefinition)
{
    TukTabPropertySet dialog(nullptr);
    dialog.m_strTabName = "上证A股";
    // Page 200 selects 板块股, market 1102 selects 上证B股, and the fifth field, 20, selects the menu
    // 板块.
    dialog.m_strDefinition = "82;200;1102;股票;20";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "上证A股属性设置");
        EXPECT_EQ(d.Text(TukTabPropertySet::kTags), "板块股");
        EXPECT_EQ(d.Text(TukTabPropertySet::kMarkets), "上证B股");
        EXPECT_EQ(Entries(d.Item(TukTabPropertySet::kMenus)), (std::vector<std::string>{"", "板块"}));
        EXPECT_EQ(d.Text(TukTabPropertySet::kMenus), "板块");
        // The change of market turns 1102 into 1101. The name field is written from m_strTabName,
        // so 股票 gives way to 上证A股, while 20 stays because the menu was not touched.
        d.Select(TukTabPropertySet::kMarkets, 0);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strDefinition, CString("82;200;1101;上证A股;20;"));
}

TEST_F(TabPropertyTest, EachPageTagOffersItsMenusAndTheEmptyEntryWritesNone)
{
    TukTabPropertySet dialog(nullptr);
    dialog.m_strTabName = "自选";
    // The third field is empty and 40 stands fourth, in the place of the name. It is therefore not
    // read as a menu number, and the menu box opens on its empty entry.
    dialog.m_strDefinition = "82;300;;40";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Text(TukTabPropertySet::kTags), "自选股");
        EXPECT_EQ(d.Text(TukTabPropertySet::kMarkets), "上证A股") << "no market named: the first";
        EXPECT_EQ(Entries(d.Item(TukTabPropertySet::kMenus)), (std::vector<std::string>{"", "自选股"}));
        EXPECT_EQ(d.Text(TukTabPropertySet::kMenus), "") << "no fifth field";
        // A new page tag refills the menu box with that tag's entries. The empty one stays chosen,
        // so the composed definition ends after the name and its semicolon.
        d.Select(TukTabPropertySet::kTags, 2);
        EXPECT_EQ(Entries(d.Item(TukTabPropertySet::kMenus)),
                  (std::vector<std::string>{"", "外汇", "外盘", "期货", "港股", "沪深股票", "排名", "自定义菜单", "市场一级"}));
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strDefinition, CString("82;8100;1101;自选;"));
}

TEST_F(TabPropertyTest, WithoutMarketsOkStaysOpen)
{
    // This undoes the markets of SetUp before the dialog fills its boxes.
    FreeAllMarkets();
    TukTabPropertySet dialog(nullptr);
    dialog.m_strTabName = "x";
    dialog.m_strDefinition = "82;300;;40";
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // OK stays open without a market to compose with: the dialog ends
        // with the cancel that follows.
        d.Click(IDOK);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // A cancelled dialog must leave the caller's definition exactly as it came in.
    EXPECT_EQ(dialog.m_strDefinition, CString("82;300;;40"));
}

// The page is written in decimal and the market in hexadecimal. A menu of 0 leaves out the whole
// field, so the text ends with the semicolon after the name.
TEST(TabDefinitionTest, TheMarketIsItsLastFourHexadecimalDigits)
{
    EXPECT_EQ(ComposeTabDefinition(8100, 0x8000, "外汇", 10), CString("82;8100;8000;外汇;10;"));
    EXPECT_EQ(ComposeTabDefinition(200, 0x1101, "上证A股", 0), CString("82;200;1101;上证A股;"));
}

}  // namespace
