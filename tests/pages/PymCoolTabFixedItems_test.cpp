// The tab strip's fixed items at the left: the market shortcuts, their
// notifications, and tab lookups that never reach past the tabs.

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PymCoolTab.h"

namespace tt = tidemark::testing;

namespace {

// The message map stores the address of the variable holding a registered message number, so the
// numbers need named variables that outlive the map's use.
UINT g_change = CoolTabChangeMessage();
UINT g_rightUp = CoolTabRightUpMessage();

// Records what the strip tells its parent.
class ListenerWnd : public CWnd {
public:
    // The message member defaults to the change message, so OnChange fills in two members and
    // OnRightUp names its own message as the third.
    struct Heard {
        WPARAM wParam;
        int code;
        UINT message = g_change;
    };
    // Both handlers append here in order of arrival, which lets a test check the sequence as well
    // as the content.
    std::vector<Heard> heard;

protected:
    afx_msg LRESULT OnChange(WPARAM wParam, LPARAM lParam)
    {
        heard.push_back({wParam, reinterpret_cast<CoolTabNotify*>(lParam)->code});
        return 0;
    }
    afx_msg LRESULT OnRightUp(WPARAM wParam, LPARAM lParam)
    {
        heard.push_back({wParam, reinterpret_cast<CoolTabNotify*>(lParam)->code, g_rightUp});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListenerWnd, CWnd)
    ON_REGISTERED_MESSAGE(g_change, OnChange)
    ON_REGISTERED_MESSAGE(g_rightUp, OnRightUp)
END_MESSAGE_MAP()

class CoolTabFixedItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages_test::EnsureGui();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "strip parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 40, nullptr,
                                      nullptr));
        ASSERT_TRUE(m_strip.Create(&m_parent, WS_CHILD | WS_VISIBLE));
        // Later tests count on this width of 500: the right items must end by 500, and the click
        // at x 496 has to fall just inside the right edge.
        m_strip.MoveWindow(0, 0, 500, 24);
    }
    void TearDown() override
    {
        // The strip is a child of the parent window, so it is destroyed first, while its parent
        // still exists.
        m_strip.DestroyWindow();
        m_parent.DestroyWindow();
        tt::DrainMessages();
    }
    ListenerWnd m_parent;
    CPymCoolTab m_strip{0x80000};
};

TEST_F(CoolTabFixedItemsTest, MarketShortcutsComeOnceEach)
{
    // The first call makes three items, for 0x1, 0x20 and 0x40; 0x100000 makes none and shows up
    // as the style of the 0x1 item. The second call skips the repeated 0x1 and adds 0x80, which
    // gives four.
    m_strip.BuildMarketTabs(0x1 | 0x20 | 0x40 | 0x100000);
    m_strip.BuildMarketTabs(0x1 | 0x80);
    ASSERT_EQ(m_strip.GetFixedItemCount(), 4);
    EXPECT_STREQ(m_strip.GetFixedItem(0)->text.GetString(), "沪深");
    EXPECT_EQ(m_strip.GetFixedItem(0)->style, 0x100000u) << "the extended market menu";
    EXPECT_STREQ(m_strip.GetFixedItem(3)->text.GetString(), "排名");
    // These two inserts differ in their text alone, so an id may appear twice as long as the texts
    // differ. The accepted one is the fifth fixed item.
    EXPECT_FALSE(m_strip.InsertFixedItem(0x20, "板块"));
    EXPECT_TRUE(m_strip.InsertFixedItem(0x20, "行业"));
    EXPECT_TRUE(m_strip.SetFixedItemText(0x40, "自定义"));
    // Renaming fails for an id that is not on the strip.
    EXPECT_FALSE(m_strip.SetFixedItemText(0x2, "港股"));
    // The right icon items come once each too, and are fixed items by id.
    m_strip.BuildMarketTabs(0x4000 | 0x2000);
    // Repeats one of the two ids, so the count stays at two. The right items have their own list
    // and indexes, in which 0x2000 is item 1.
    m_strip.BuildMarketTabs(0x4000);
    EXPECT_EQ(m_strip.GetRightItemCount(), 2);
    EXPECT_TRUE(m_strip.HasFixedItem(0x4000));
    EXPECT_TRUE(m_strip.SetFixedItemText(0x2000, "关闭"));
    EXPECT_STREQ(m_strip.GetRightItem(1)->text.GetString(), "关闭");
    // Tabs go after the fixed items and are unaffected by them.
    EXPECT_EQ(m_strip.GetItemCount(), 0);
    // Clears the tabs and leaves the fixed items: the four shortcuts and the added one still
    // stand.
    m_strip.DeleteAllItems();
    EXPECT_EQ(m_strip.GetFixedItemCount(), 5);
}

TEST_F(CoolTabFixedItemsTest, ClicksOnFixedItemsAndTabsAreToldApart)
{
    m_strip.BuildMarketTabs(0x1);
    m_strip.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "上证A股", 0, 77);
    // Handles whatever the inserts queued before the item rectangles are read.
    tt::DrainMessages();
    const CRect fixed = m_strip.GetFixedItem(0)->rect;
    const CRect tab = m_strip.GetItemRecord(0)->rect;
    ASSERT_FALSE(fixed.IsRectEmpty());
    EXPECT_GE(tab.left, fixed.right) << "tabs start after the fixed items";

    tt::Click(m_strip.m_hWnd, POINT{fixed.CenterPoint().x, fixed.CenterPoint().y});
    tt::Click(m_strip.m_hWnd, POINT{fixed.CenterPoint().x, fixed.CenterPoint().y}, tt::MouseButton::Right);
    tt::Click(m_strip.m_hWnd, POINT{tab.CenterPoint().x, tab.CenterPoint().y});
    tt::DrainMessages();
    // Three clicks give four messages: one for each click on the fixed item and two for the click
    // on the tab.
    ASSERT_EQ(m_parent.heard.size(), 4u);
    EXPECT_EQ(m_parent.heard[0].code, kCoolTabFixedItem);
    // The meaning of wParam depends on the code: for a fixed item it is the item's address, for a
    // tab it is the index.
    EXPECT_EQ(m_parent.heard[0].wParam, reinterpret_cast<WPARAM>(m_strip.GetFixedItem(0)));
    EXPECT_EQ(m_parent.heard[1].code, kCoolTabFixedItemRight);
    // A tab click is told twice: selected, then chosen.
    EXPECT_EQ(m_parent.heard[2].code, kCoolTabSelect);
    EXPECT_EQ(m_parent.heard[2].wParam, 0u);
    EXPECT_EQ(m_parent.heard[3].code, kCoolTabDoubleClick);
    EXPECT_EQ(m_parent.heard[3].wParam, 0u);
}

TEST_F(CoolTabFixedItemsTest, ARightClickMakesTheTabCurrentAndTellsThePreviousOne)
{
    m_strip.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "a", 0, 7);
    m_strip.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "b", 0, 9);
    // Selecting from code is silent; the one message counted below comes from the right click.
    m_strip.SetCurSel(0);
    tt::DrainMessages();
    const CRect second = m_strip.GetItemRecord(1)->rect;
    tt::Click(m_strip.m_hWnd, POINT{second.CenterPoint().x, second.CenterPoint().y}, tt::MouseButton::Right);
    tt::DrainMessages();
    ASSERT_EQ(m_parent.heard.size(), 1u);
    EXPECT_EQ(m_parent.heard[0].message, CoolTabRightUpMessage());
    // In this message wParam is the newly current tab, 1, while the code member carries the tab
    // that was current before, 0.
    EXPECT_EQ(m_parent.heard[0].wParam, 1u);
    EXPECT_EQ(m_parent.heard[0].code, 0) << "the previous selection";
    EXPECT_EQ(m_strip.GetCurSel(), 1);
}

TEST_F(CoolTabFixedItemsTest, FindByDataSearchesOnlyTheTabs)
{
    // The fixed item holds 5 and the tabs hold 7 and 9, so a search for 9 gives index 1 and a
    // search for 5 must miss.
    m_strip.InsertFixedItem(0x1, "沪深", 5);
    m_strip.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "a", 0, 7);
    m_strip.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "b", 0, 9);
    EXPECT_EQ(m_strip.FindItemByData(9), 1);
    EXPECT_EQ(m_strip.FindItemByData(5), -1) << "fixed items are not tabs";
    EXPECT_EQ(m_strip.FindItemByData(0), -1);
}

TEST_F(CoolTabFixedItemsTest, IdealRectIsEmptyWithoutItems)
{
    // Starts as a non-empty rectangle, so the check below proves that the failing call emptied it.
    CRect rect(1, 1, 2, 2);
    EXPECT_FALSE(m_strip.GetIdealRect(&rect));
    EXPECT_TRUE(rect.IsRectEmpty());
    // One fixed item is enough for an ideal size, even with no tabs.
    m_strip.BuildMarketTabs(0x2);
    EXPECT_TRUE(m_strip.GetIdealRect(&rect));
    EXPECT_GT(rect.Height(), 0);
}

}  // namespace

namespace {

TEST_F(CoolTabFixedItemsTest, FixedWidthTabsShareTheRow)
{
    // The present style bits are kept and 0x2000 is added. Here the number is a strip style,
    // whereas BuildMarketTabs takes the same value as the id of a right item.
    m_strip.SetStripStyle(m_strip.GetStripStyle() | 0x2000);
    // The first caption is far longer than the others, so equal widths show that the text does not
    // decide them.
    for (int i = 0; i < 4; ++i)
        m_strip.InsertItem(TCIF_TEXT, i, i == 0 ? "很长很长的名字" : "短", 0, 0);
    tt::DrainMessages();
    const int width = m_strip.GetItemRecord(0)->rect.Width();
    EXPECT_GT(width, 50);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(m_strip.GetItemRecord(i)->rect.Width(), width) << i;
        EXPECT_EQ(m_strip.GetItemRecord(i)->rect.left, m_strip.GetItemRecord(i - 1)->rect.right);
    }
}

TEST_F(CoolTabFixedItemsTest, ManyTabsTakeTwoRowsInTheTwoRowStyle)
{
    m_strip.SetStripStyle(m_strip.GetStripStyle() | 0x4000);
    // Eight tabs stay within one row under either limit, twelve or nine. The six added later make
    // fourteen, which exceeds both, so the result does not depend on the screen size.
    for (int i = 0; i < 8; ++i)
        m_strip.InsertItem(TCIF_TEXT, i, "页", 0, 0);
    CRect one;
    ASSERT_TRUE(m_strip.GetIdealRect(&one));
    for (int i = 8; i < 14; ++i)
        m_strip.InsertItem(TCIF_TEXT, i, "页", 0, 0);
    CRect two;
    ASSERT_TRUE(m_strip.GetIdealRect(&two));
    EXPECT_GT(two.Height(), one.Height()) << "more than twelve tabs (nine on small screens) take two rows";
    // The fixture's strip is 24 high, so it is given the height it asked for before the positions
    // are checked.
    m_strip.MoveWindow(0, 0, 500, two.Height());
    tt::DrainMessages();
    const CRect first = m_strip.GetItemRecord(0)->rect;
    const CRect second = m_strip.GetItemRecord(7)->rect;  // (14 + 1) / 2 tabs a row
    EXPECT_EQ(second.left, first.left) << "the second row starts under the first";
    EXPECT_GE(second.top, first.bottom);
    // With seven tabs to a row, index 6 is the last in the first row and index 7 opens the second,
    // so both sides of the break are checked.
    EXPECT_EQ(m_strip.GetItemRecord(6)->rect.top, first.top);
}

}  // namespace

namespace {

// An object the strip keeps for a right item; counts its deletions.
class CountedObject : public CObject {
public:
    // The counter belongs to the caller and must outlive the object, since the destructor writes
    // to it.
    explicit CountedObject(int* deleted) : m_deleted(deleted) {}
    ~CountedObject() override { ++*m_deleted; }

private:
    int* m_deleted;
};

TEST_F(CoolTabFixedItemsTest, RightItemsStandAtTheRightEndAndOnlyTellTheParent)
{
    m_strip.BuildMarketTabs(0x1 | 0x4000 | 0x2000);
    m_strip.InsertItem(TCIF_TEXT, 0, "上证A股", 0, 0);
    tt::DrainMessages();
    ASSERT_EQ(m_strip.GetRightItemCount(), 2);
    EXPECT_EQ(m_strip.GetFixedItemCount(), 1) << "the right items are not left items";
    CoolTabItem* operations = m_strip.GetRightItem(0);
    EXPECT_STREQ(operations->text.GetString(), "操");
    EXPECT_EQ(operations->icon, 43);
    EXPECT_GT(operations->rect.left, m_strip.GetItemRecord(0)->rect.right);
    // The strip is 500 wide, so the last right item must end within it.
    EXPECT_LE(m_strip.GetRightItem(1)->rect.right, 500);

    const CPoint centre = operations->rect.CenterPoint();
    tt::Click(m_strip.m_hWnd, POINT{centre.x, centre.y});
    tt::Click(m_strip.m_hWnd, POINT{centre.x, centre.y}, tt::MouseButton::Right);
    tt::DrainMessages();
    ASSERT_EQ(m_parent.heard.size(), 1u) << "the right button passes over right items";
    EXPECT_EQ(m_parent.heard[0].code, kCoolTabFixedItem);
    EXPECT_EQ(m_parent.heard[0].wParam, reinterpret_cast<WPARAM>(operations));
}

TEST_F(CoolTabFixedItemsTest, AnObjectKeptUnderBothRightIdsIsDeletedOnce)
{
    // Declared outside the block so that it can be read after the strip's destructor has run. The
    // same address is held under two ids, and one delete per id would bring the count to 2.
    int deleted = 0;
    {
        CPymCoolTab strip(0x80000);
        auto* object = new CountedObject(&deleted);
        strip.BuildMarketTabs(0x400000 | 0x200000, object);
        EXPECT_EQ(strip.GetItemWindow(0x400000), object);
        EXPECT_EQ(strip.GetItemWindow(0x200000), object);
        EXPECT_EQ(strip.GetItemWindow(0x4000), nullptr);
    }
    EXPECT_EQ(deleted, 1);
}

TEST_F(CoolTabFixedItemsTest, TheRightMoreAreaOffersTheLastTab)
{
    m_strip.SetStripStyle(m_strip.GetStripStyle() | 0x2);
    for (int i = 0; i < 3; ++i)
        m_strip.InsertItem(TCIF_TEXT, i, "页", 0, 0);
    tt::DrainMessages();
    int offered = 0;
    // The hook is set before the click that opens the menu. Its return value stands for the chosen
    // command, and commands count from one: 3 selects the tab at index 2.
    tt::OnNextPopupMenu([&](HMENU menu, HWND) {
        offered = ::GetMenuItemCount(menu);
        return 3u;  // "3、页"
    });
    tt::Click(m_strip.m_hWnd, POINT{496, 12}, tt::MouseButton::Right);
    tt::DrainMessages();
    EXPECT_EQ(offered, 1) << "the end index is never set: the last tab alone";
    ASSERT_EQ(m_parent.heard.size(), 1u);
    // Choosing from the menu sends the select code alone, unlike a click on a tab, which is
    // followed by a second message.
    EXPECT_EQ(m_parent.heard[0].code, kCoolTabSelect);
    EXPECT_EQ(m_parent.heard[0].wParam, 2u);
    EXPECT_EQ(m_strip.GetCurSel(), 2);
}

TEST_F(CoolTabFixedItemsTest, AnEmptyTextSetOnATabReadsUnknown)
{
    m_strip.InsertItem(TCIF_TEXT, 0, "a", 0, 0);
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("");
    // The empty text is accepted, not refused, and reading it back gives a placeholder.
    ASSERT_TRUE(m_strip.SetItem(0, &item));
    EXPECT_STREQ(m_strip.GetItemText(0).GetString(), "未知");
}

}  // namespace
