/*
 * Checks the table of analysis units and the menus made from it: the unit menu, its copies, the
 * insert menu and the cell menu. The fixture builds the table before each test and frees it
 * afterwards, so a test must not keep a record or menu beyond its own body. Menus are compared by
 * their item texts, records are looked up by command id, and one test flattens the unit menu into
 * a list to see which ids have an item.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/AnalysisUnitTable.h"

using namespace pages_test;

namespace {

// Reads one level only and does not enter popups, so nested menus need a call of their own. A null
// menu gives an empty list, since the loop tests the pointer before using it.
std::vector<std::string> Texts(CMenu* menu)
{
    std::vector<std::string> texts;
    for (UINT i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        texts.emplace_back(text.GetString());
    }
    return texts;
}

class UnitTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        BuildAnalysisUnitTable();
    }
    void TearDown() override { FreeAnalysisUnitTable(); }
};

TEST_F(UnitTableTest, UnitMenuHoldsTheUnitsInOrder)
{
    EXPECT_EQ(Texts(GetUnitMenu()),
              (std::vector<std::string>{"行情报价表", "走势图", "多日分时图", "日线图", "大盘分析", "个股资料", "成交明细表",
                                        "浏览器", "日线存档", "Level2", "股票信息", "港股信息", "股证信息", "期货信息", "外汇信息"}));
    EXPECT_EQ(Texts(GetUnitMenu()->GetSubMenu(0)),
              (std::vector<std::string>{"沪深报价", "港股报价", "期货报价", "外盘报价", "外汇报价"}));
    EXPECT_EQ(GetUnitMenu()->GetSubMenu(0)->GetMenuItemID(1), 40592u);
    BuildAnalysisUnitTable();
    EXPECT_EQ(GetUnitMenu()->GetMenuItemCount(), 15u) << "a second build changes nothing";
}

TEST_F(UnitTableTest, RecordsCarryTheirLinkAndClass)
{
    // Each row is one record: the id it is found by, then the page kind, parameter, market and
    // code of its link, and the view class name.
    struct Case {
        int id;
        int kind;
        int param;
        uint16_t market;
        const char* code;
        const char* viewClass;
    } cases[] = {
        {40591, 0x82, 0x8100, 0x1101, "000001", "CViewReport"},
        {40595, 0x82, 0x8100, 0x8100, "000001", "CViewReport"},
        {40532, 0x110, 0x140, 0x1101, "000001", "CViewReport"},
        {40537, 17, 0, 0x1101, "1A0001", "CViewQuote"},
        {40538, 163, 0, 0, "000001", "CViewInfoIndex"},
        {40584, 97, 0, 0x1101, "000001", "CViewDetail"},
        {40585, 98, 0, 0x1101, "000001", "CViewDetail"},
        {40542, 0, 40010, 0x1101, "000001", "CViewRight"},
        {40563, 0, 0, 0x1101, "0001", "CViewRight"},
    };
    for (const Case& c : cases) {
        const AnalysisUnitRecord* record = FindUnitRecord(c.id);
        ASSERT_TRUE(record) << c.id;
        EXPECT_EQ(record->link.m_nPageKind, c.kind) << c.id;
        EXPECT_EQ(record->link.m_nParam, c.param) << c.id;
        EXPECT_EQ(record->link.m_code.m_wMarket, c.market) << c.id;
        CString code = record->link.m_code.GetCode();
        // Trailing blanks are cut so that padding in the stored code does not decide the
        // comparison.
        code.TrimRight();
        EXPECT_EQ(code, c.code) << c.id;
        EXPECT_EQ(record->viewClassName, c.viewClass) << c.id;
        EXPECT_EQ(record->kind, 0x0F80);
    }
    EXPECT_EQ(FindUnitRecord(40535), nullptr);
}

TEST_F(UnitTableTest, SharedRightTablesUseOneCommandAndHiddenRecordsHaveNoItem)
{
    std::vector<MenuItemRecord> items;
    int count = 0;
    ASSERT_EQ(CollectMenuItems(items, &count, GetUnitMenu(), 0, 0), 1);
    EXPECT_EQ(count, static_cast<int>(items.size()));
    int tickCount = 0;
    for (const MenuItemRecord& item : items) {
        // The records 40532, 40538 and 40585 do exist, as the previous test shows, so a record
        // without a menu item is a normal state and not a missing entry.
        EXPECT_NE(item.commandId, 40531);
        EXPECT_NE(item.commandId, 40532);
        EXPECT_NE(item.commandId, 40538);
        EXPECT_NE(item.commandId, 40585);
        tickCount += item.commandId == 40542;
    }
    EXPECT_EQ(tickCount, 4) << "分笔明细 of the stock, Hong Kong, warrant and exchange sets";
    // Levels: a popup's own entry is -1, its items carry its position from 1.
    auto hk = std::find_if(items.begin(), items.end(), [](const MenuItemRecord& r) {
        return std::string(r.text) == "港股信息";
    });
    ASSERT_NE(hk, items.end());
    EXPECT_EQ(hk->level, -1);
    EXPECT_EQ(hk->commandId, -1);
    // 港股信息 has index 11 in the unit menu, so its items carry level 12. Stepping to hk + 1 relies
    // on a popup's items following directly after its own entry.
    EXPECT_EQ((hk + 1)->level, 12);
    EXPECT_EQ((hk + 1)->commandId, 40554);
    EXPECT_EQ(CollectMenuItems(items, &count, nullptr, 0, 0), 0);
}

TEST_F(UnitTableTest, CopiesLeaveOutFuturesOnRequest)
{
    // Collects the menus that the copying creates for nested popups. The caller owns them and
    // deletes them after the last comparison.
    std::vector<CMenu*> created;
    CMenu all;
    all.CreatePopupMenu();
    ASSERT_EQ(CopyMenuItems(created, &all, GetUnitMenu(), -1, 1), 1);
    EXPECT_EQ(Texts(&all), Texts(GetUnitMenu()));
    EXPECT_EQ(Texts(all.GetSubMenu(0)), Texts(GetUnitMenu()->GetSubMenu(0)));

    CMenu some;
    some.CreatePopupMenu();
    // With 0, 0 as the last arguments the futures popup is skipped, which leaves 14 of the 15
    // entries; the call above with -1, 1 copied them all.
    ASSERT_EQ(CopyMenuItems(created, &some, GetUnitMenu(), 0, 0), 1);
    std::vector<std::string> texts = Texts(&some);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "期货信息"), 0);
    EXPECT_EQ(texts.size(), 14u);
    EXPECT_EQ(CopyMenuItems(created, nullptr, GetUnitMenu(), 0, 0), 0);
    for (CMenu* menu : created)
        delete menu;

    CMenu* insert = BuildInsertContentMenu();
    ASSERT_TRUE(insert);
    EXPECT_EQ(Texts(insert), Texts(GetUnitMenu()));
}

TEST_F(UnitTableTest, CellMenuOffersInsertContent)
{
    CMenu* cell = GetCellMenu();
    ASSERT_TRUE(cell && cell->GetSubMenu(0));
    // The operations popup is the third entry of the cell menu's first popup, so moving entries
    // there changes this path.
    CMenu* operations = cell->GetSubMenu(0)->GetSubMenu(2);
    ASSERT_TRUE(operations);
    std::vector<std::string> texts = Texts(operations);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "左插入");
    EXPECT_EQ(texts.back(), "插入内容");
    // The inserted unit menu hangs on the last entry, hence the index size - 1; the check for an
    // empty list above keeps that from becoming -1.
    EXPECT_EQ(Texts(operations->GetSubMenu(static_cast<int>(texts.size()) - 1)), Texts(GetUnitMenu()));
}

}  // namespace
