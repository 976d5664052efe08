// The check-box tree that carries a check down to every descendant, and the
// flat colour button with its after-press fill.

#include "controls/TreeCtrlSkin.h"

#include <gtest/gtest.h>

#include "platform/gdi/WinUserDraw.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "controls/MyButtonEX.h"

namespace {

using namespace controls_test;

// A parent that lets its children's notifications be reflected first and
// counts the clicks that come through.
class TreeParent : public CWnd {
public:
    BOOL CreateFrame() { return CreateEx(0, nullptr, "tree parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr); }
    int clicks = 0;

protected:
    afx_msg void OnTreeClick(NMHDR*, LRESULT*) { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

// The id 300 must match the one the tree is created with, or a click let through would go
// uncounted.
BEGIN_MESSAGE_MAP(TreeParent, CWnd)
    ON_NOTIFY(NM_CLICK, 300, OnTreeClick)
END_MESSAGE_MAP()

class TreeCtrlSkinTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame());
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES,
                                CRect(0, 0, 240, 200), &parent, 300));
        // Builds market with the children stock and other, deep below stock, and second as a
        // separate root. Nothing is expanded, so all items below market stay hidden during the
        // tests.
        market = tree.InsertItem("上海");
        stock = tree.InsertItem("600000", market);
        deep = tree.InsertItem("600000 日线", stock);
        other = tree.InsertItem("600001", market);
        second = tree.InsertItem("深圳");
        DrainQueue();
    }
    void TearDown() override
    {
        tree.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    // The point of the item's check box, found by the tree's own hit test.
    POINT CheckBoxOf(HTREEITEM item)
    {
        // TRUE asks for the rectangle of the label alone, so its left edge bounds the search for
        // the check box.
        CRect text;
        tree.GetItemRect(item, &text, TRUE);
        for (int x = 0; x < text.left; ++x) {
            UINT flags = 0;
            // Walks right along the middle of the row until the hit test names both this item and
            // its state icon. Two pixels are added so that the click lands inside the box and not
            // on its edge.
            if (tree.HitTest(CPoint(x, text.CenterPoint().y), &flags) == item && (flags & TVHT_ONITEMSTATEICON))
                return {x + 2, text.CenterPoint().y};
        }
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // POINT, so the failure is recorded and a dummy point returned.
        ADD_FAILURE() << "no check box found";
        return {0, 0};
    }
    void ClickAt(POINT p)
    {
        tidemark::testing::Click(tree.m_hWnd, p);
        DrainQueue();
    }

    TreeParent parent;
    CTreeCtrlSkin tree;
    HTREEITEM market{}, stock{}, deep{}, other{}, second{};
};

TEST_F(TreeCtrlSkinTest, CheckingAnItemChecksItsCollapsedDescendantsOnly)
{
    // One click on the root must reach the grandchild deep as well as the direct children, while
    // second, a sibling of market, stays unchecked.
    ClickAt(CheckBoxOf(market));
    SavePicture(tree.m_hWnd, "check-tree.png");
    EXPECT_TRUE(tree.GetCheck(market));
    EXPECT_TRUE(tree.GetCheck(stock));
    EXPECT_TRUE(tree.GetCheck(deep));
    EXPECT_TRUE(tree.GetCheck(other));
    EXPECT_FALSE(tree.GetCheck(second));
    EXPECT_EQ(tree.GetSelectedItem(), market);
    // The parent's handler runs only if the tree's reflected handler lets the notice through, so
    // zero shows that the tree consumed it.
    EXPECT_EQ(parent.clicks, 0) << "the click is the tree's own";

    ClickAt(CheckBoxOf(market));
    for (HTREEITEM item : {market, stock, deep, other})
        EXPECT_FALSE(tree.GetCheck(item));
}

TEST_F(TreeCtrlSkinTest, ClickOnTheLabelSelectsAndSpaceToggles)
{
    CRect text;
    tree.GetItemRect(second, &text, TRUE);
    ClickAt(text.CenterPoint());
    EXPECT_EQ(tree.GetSelectedItem(), second);
    EXPECT_FALSE(tree.GetCheck(second));
    // The space key acts on the selected item, so market is selected before the key is sent.
    tree.SelectItem(market);
    tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(tree.GetCheck(market));
    EXPECT_TRUE(tree.GetCheck(deep));
    // The item passed in keeps its own check and only those below it are cleared; a caller who
    // wants both must set the item separately.
    tree.SetCheckRecursive(market, FALSE);
    EXPECT_TRUE(tree.GetCheck(market)) << "only the descendants";
    EXPECT_FALSE(tree.GetCheck(deep));
}

class MyButtonEXTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(160, 60));
        ASSERT_TRUE(button.Create("评级", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &parent, 88));
        DrainQueue();
    }
    void TearDown() override
    {
        button.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    CRecorderWnd parent;
    CMyButtonEX button;
};

TEST_F(MyButtonEXTest, BlackUntilPressedThenDarkGreyWithItsFrame)
{
    button.SetFrameColor(RGB(0, 200, 255));
    // Nothing has been pressed yet, so the fill is black. (50, 5) lies above the caption, and (0,
    // 0) is a corner of the frame.
    auto shown = Repainted(button.m_hWnd);
    SavePicture(button.m_hWnd, "flat-button.png");
    EXPECT_EQ(shown.at(50, 5), RGB(0, 0, 0));
    EXPECT_EQ(shown.at(0, 0), RGB(0, 200, 255));
    EXPECT_GT(shown.Count(RGB(255, 255, 255)), 10) << "white caption";

    // The press and the release as the system reports them: selection changes.
    tidemark::testing::ScratchDC canvas(100, 30, RGB(9, 9, 9));
    // The canvas has the button's size, 100 by 30, and starts in a colour the button does not use,
    // so a pixel still holding it was not painted.
    DRAWITEMSTRUCT dis{ODT_BUTTON, 88, 0, ODA_SELECT, ODS_SELECTED, button.m_hWnd, canvas.dc(), RECT{0, 0, 100, 30}, 0};
    parent.SendMessage(WM_DRAWITEM, 88, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(canvas.Pixel(50, 5), RGB(9, 9, 9)) << "pressed: only the caption";
    // The action stays ODA_SELECT and only the state is cleared, which is how a release arrives.
    // This combination gives the dark grey fill.
    dis.itemState = 0;
    parent.SendMessage(WM_DRAWITEM, 88, reinterpret_cast<LPARAM>(&dis));
    tidemark::testing::SavePng(canvas.bitmap(), testing_support::PicturePath("flat-button-after.png"));
    EXPECT_EQ(canvas.Pixel(50, 5), RGB(0x33, 0x33, 0x33));
    EXPECT_EQ(canvas.Pixel(99, 29), RGB(0, 200, 255));
    // The state is still 0; the changed action alone turns the fill from grey back to black.
    dis.itemAction = ODA_DRAWENTIRE;
    parent.SendMessage(WM_DRAWITEM, 88, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(canvas.Pixel(50, 5), RGB(0, 0, 0)) << "drawn whole again it is black";
}

}  // namespace
