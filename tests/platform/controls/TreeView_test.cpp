#include <gtest/gtest.h>

#include "platform/controls/TreeCtrl.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

constexpr int kTreeId = 600;

class TreeViewTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    CTreeCtrl tree;
    std::function<LRESULT(NMHDR*)> onNotify;
    HTREEITEM shanghai = nullptr;
    HTREEITEM shenzhen = nullptr;
    HTREEITEM bank = nullptr;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(400, 300));
        parent.onNotify = [this](NMHDR* header) { return onNotify ? onNotify(header) : 0; };
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES |
                                    TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                                CRect(0, 0, 300, 250), &parent, kTreeId));
        shanghai = tree.InsertItem("上海", TVI_ROOT, TVI_SORT);
        shenzhen = tree.InsertItem("深圳", TVI_ROOT, TVI_SORT);
        tree.InsertItem("保险", shanghai, TVI_SORT);
        bank = tree.InsertItem("银行", shanghai, TVI_SORT);
        tree.InsertItem("地产", shanghai, TVI_SORT);
        tree.SetItemData(bank, 7);
        parent.notices.clear();
    }
    void TearDown() override
    {
        // The tests' handlers capture their locals: none may run after the test.
        onNotify = nullptr;
        parent.onNotify = nullptr;
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }

    CPoint PointOn(HTREEITEM item, UINT flags)
    {
        CRect row;
        tree.GetItemRect(item, &row, FALSE);
        for (int x = row.left; x < row.right; ++x) {
            UINT hit = 0;
            if (tree.HitTest(CPoint(x, row.CenterPoint().y), &hit) == item && (hit & flags))
                return CPoint(x + 1, row.CenterPoint().y);
        }
        ADD_FAILURE() << "no point with flags " << flags;
        return CPoint(0, 0);
    }

    void Click(CPoint pt)
    {
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }

    std::vector<std::string> Children(HTREEITEM parentItem)
    {
        std::vector<std::string> texts;
        for (HTREEITEM child = tree.GetChildItem(parentItem); child; child = tree.GetNextSiblingItem(child))
            texts.push_back(tree.GetItemText(child).GetString());
        return texts;
    }
};

TEST_F(TreeViewTest, SortedInsertAndNavigation)
{
    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_EQ(tree.GetRootItem(), shanghai);
    EXPECT_EQ(tree.GetNextSiblingItem(shanghai), shenzhen);
    EXPECT_EQ(tree.GetParentItem(bank), shanghai);
    EXPECT_EQ(tree.GetItemData(bank), 7u);
    // UTF-8 order of the texts (the system compares without regard to case).
    std::vector<std::string> expected{"保险", "地产", "银行"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Children(shanghai), expected);
    EXPECT_TRUE(tree.ItemHasChildren(shanghai));
    EXPECT_FALSE(tree.ItemHasChildren(shenzhen));
}

TEST_F(TreeViewTest, SelectionNotifiesAndCanBeRefused)
{
    std::vector<std::pair<HTREEITEM, HTREEITEM>> changed;
    bool refuse = false;
    onNotify = [&](NMHDR* header) -> LRESULT {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
        if (header->code == TVN_SELCHANGING)
            return refuse;
        if (header->code == TVN_SELCHANGED)
            changed.emplace_back(nm->itemOld.hItem, nm->itemNew.hItem);
        return 0;
    };
    EXPECT_TRUE(tree.SelectItem(bank));
    EXPECT_EQ(tree.GetSelectedItem(), bank);
    EXPECT_TRUE(tree.GetItemState(shanghai, TVIS_EXPANDED)) << "selecting an item shows it";
    EXPECT_TRUE(tree.SelectItem(shenzhen));
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].first, bank);
    EXPECT_EQ(changed[1].second, shenzhen);
    refuse = true;
    EXPECT_FALSE(tree.SelectItem(shanghai));
    EXPECT_EQ(tree.GetSelectedItem(), shenzhen);
}

TEST_F(TreeViewTest, ExpandingTellsTheOwnerOnceByMessage)
{
    int expanding = 0;
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code == TVN_ITEMEXPANDING)
            ++expanding;
        return 0;
    };
    EXPECT_TRUE(tree.Expand(shanghai, TVE_EXPAND));
    EXPECT_EQ(expanding, 1);
    EXPECT_TRUE(tree.GetItemState(shanghai, TVIS_EXPANDEDONCE));
    EXPECT_TRUE(tree.Expand(shanghai, TVE_COLLAPSE));
    EXPECT_EQ(expanding, 2);
    EXPECT_TRUE(tree.Expand(shanghai, TVE_EXPAND));
    EXPECT_EQ(expanding, 2) << "expanded once: a second TVM_EXPAND tells nobody";
    // The user's click on the button always tells.
    Click(PointOn(shanghai, TVHT_ONITEMBUTTON));
    EXPECT_EQ(expanding, 3);
    EXPECT_FALSE(tree.GetItemState(shanghai, TVIS_EXPANDED));
}

TEST_F(TreeViewTest, CheckBoxesToggleAfterTheClickNotice)
{
    EXPECT_FALSE(tree.GetCheck(shenzhen));
    BOOL checkSeenInClick = -1;
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code == NM_CLICK)
            checkSeenInClick = tree.GetCheck(shenzhen);
        return 0;
    };
    Click(PointOn(shenzhen, TVHT_ONITEMSTATEICON));
    EXPECT_EQ(checkSeenInClick, FALSE) << "NM_CLICK comes before the toggle";
    EXPECT_TRUE(tree.GetCheck(shenzhen));
    EXPECT_NE(tree.GetSelectedItem(), shenzhen) << "the check box click does not select";
    tree.SelectItem(shenzhen);
    tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(tree.GetCheck(shenzhen));
    tree.SetCheck(bank);
    EXPECT_TRUE(tree.GetCheck(bank));
}

TEST_F(TreeViewTest, BoldDropHighlightAndDelete)
{
    tree.SetItemState(bank, TVIS_BOLD, TVIS_BOLD);
    EXPECT_EQ(tree.GetItemState(bank, TVIS_BOLD), TVIS_BOLD);
    tree.SelectDropTarget(shenzhen);
    EXPECT_EQ(tree.GetDropHilightItem(), shenzhen);
    tree.SelectDropTarget(nullptr);
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);

    std::vector<DWORD_PTR> deleted;
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code == TVN_DELETEITEM)
            deleted.push_back(static_cast<DWORD_PTR>(reinterpret_cast<NMTREEVIEW*>(header)->itemOld.lParam));
        return 0;
    };
    tree.DeleteItem(shanghai);
    EXPECT_EQ(deleted.size(), 4u) << "the item and its three children";
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), 7u), deleted.end());
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_EQ(tree.GetRootItem(), shenzhen);
}

TEST_F(TreeViewTest, LabelEditingEndsWithTheNewText)
{
    onNotify = [&](NMHDR* header) -> LRESULT { return header->code == TVN_ENDLABELEDITA ? TRUE : 0; };
    CEdit* edit = tree.EditLabel(shenzhen);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("深圳市场");
    edit->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(tree.GetItemText(shenzhen), "深圳市场");
    EXPECT_EQ(tree.GetEditControl(), nullptr);
}

TEST_F(TreeViewTest, DragNoticeAndDragImage)
{
    HTREEITEM dragged = nullptr;
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code == TVN_BEGINDRAG)
            dragged = reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem;
        return 0;
    };
    const CPoint start = PointOn(shenzhen, TVHT_ONITEMLABEL);
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 20, start.y + 20));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(start.x + 20, start.y + 20));
    EXPECT_EQ(dragged, shenzhen);
    CImageList* image = tree.CreateDragImage(shenzhen);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageCount(), 1);
    delete image;
}

}  // namespace
