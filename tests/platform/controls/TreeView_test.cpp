/*
 * Drives a tree control through its wrapper class and checks the resulting state, the notices to
 * the parent and, for long labels, the drawn pixels. The fixture builds two root items, the first
 * with three children, and routes the parent's notices to a handler that a test may install. Tests
 * look for a point on the wanted part of an item and send mouse messages there, so no pixel
 * positions are fixed. An item has to be shown before such a point is sought, which is why some
 * tests expand a branch first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#include "platform/controls/ToolTipCtrl.h"
#include "platform/controls/TreeCtrl.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

constexpr int kTreeId = 600;

class TreeViewTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    CTreeCtrl tree;
    // Set by a test to watch or answer notices; while it is empty each notice is answered with 0.
    std::function<LRESULT(NMHDR*)> onNotify;
    HTREEITEM shanghai = nullptr;
    HTREEITEM shenzhen = nullptr;
    HTREEITEM bank = nullptr;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(400, 300));
        // Reads the member at the time of each notice, so a test can install or replace its
        // handler after the tree exists.
        parent.onNotify = [this](NMHDR* header) { return onNotify ? onNotify(header) : 0; };
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES |
                                    TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                                CRect(0, 0, 300, 250), &parent, kTreeId));
        shanghai = tree.InsertItem("上海", TVI_ROOT, TVI_SORT);
        shenzhen = tree.InsertItem("深圳", TVI_ROOT, TVI_SORT);
        tree.InsertItem("保险", shanghai, TVI_SORT);
        bank = tree.InsertItem("银行", shanghai, TVI_SORT);
        tree.InsertItem("地产", shanghai, TVI_SORT);
        // The value 7 identifies this item later: in the item data, in the delete notice and in
        // the info tip request.
        tree.SetItemData(bank, 7);
        // Drops what was recorded while the tree was built, so the tests start from an empty
        // record.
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

    // Walks along the middle of the item's row from left to right until the hit test names this
    // item and one of the wanted flags. The result lies one pixel further right, off the edge of
    // the part. If nothing matches, the failure is recorded but the test goes on with (0, 0).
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

    // SendMessage returns only after the tree has handled the message, so the effects of a click
    // can be checked right after this call.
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
    // std::string compares bytes as unsigned values. The first bytes here are E4, E5 and E9, so
    // the expected order is 保险, 地产, 银行.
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
        // A nonzero answer to TVN_SELCHANGING forbids the change. The flag is captured by
        // reference, so setting it later in the test changes the answer of the handler already
        // installed.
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
    // The first entry is the selection of the bank item and the second the move from it to
    // shenzhen, so index 1 holds both an old and a new item.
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
    // Collapsing sends a notice as well, which makes two. TVIS_EXPANDEDONCE stays set through the
    // collapse, and that is why the next expansion by message leaves the count at two.
    EXPECT_TRUE(tree.Expand(shanghai, TVE_COLLAPSE));
    EXPECT_EQ(expanding, 2);
    EXPECT_TRUE(tree.Expand(shanghai, TVE_EXPAND));
    EXPECT_EQ(expanding, 2) << "expanded once: a second TVM_EXPAND tells nobody";
    // The user's click on the button always tells.
    Click(PointOn(shanghai, TVHT_ONITEMBUTTON));
    EXPECT_EQ(expanding, 3);
    // The item was expanded before the click, so the button collapsed it.
    EXPECT_FALSE(tree.GetItemState(shanghai, TVIS_EXPANDED));
}

TEST_F(TreeViewTest, CheckBoxesToggleAfterTheClickNotice)
{
    EXPECT_FALSE(tree.GetCheck(shenzhen));
    // Starts at -1, which is neither TRUE nor FALSE, so the check below also fails if NM_CLICK
    // never arrives.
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
    // The space key acts on the selected item, and the click on the check box did not select this
    // one. The box is checked by now, so the key clears it.
    tree.SelectItem(shenzhen);
    tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(tree.GetCheck(shenzhen));
    tree.SetCheck(bank);
    EXPECT_TRUE(tree.GetCheck(bank));
}

TEST_F(TreeViewTest, BoldDropHighlightAndDelete)
{
    // The second argument is the mask of bits to change; the item's other state bits keep their
    // values.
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
        // A delete notice describes the item in itemOld, and its lParam is the item data. The
        // value 7 in the list therefore proves that the bank item was reported, though only its
        // parent was deleted by name.
        return 0;
    };
    tree.DeleteItem(shanghai);
    EXPECT_EQ(deleted.size(), 4u) << "the item and its three children";
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), 7u), deleted.end());
    // Five items less the branch of four leaves one.
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_EQ(tree.GetRootItem(), shenzhen);
}

TEST_F(TreeViewTest, LabelEditingEndsWithTheNewText)
{
    // TRUE at the end of the edit accepts the new text; 0 would keep the old label. The 0 for
    // other notices matters too, since a nonzero answer to the begin notice would cancel the
    // editing.
    onNotify = [&](NMHDR* header) -> LRESULT { return header->code == TVN_ENDLABELEDITA ? TRUE : 0; };
    CEdit* edit = tree.EditLabel(shenzhen);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("深圳市场");
    // Return ends the editing and the edit control goes away with it, so the pointer must not be
    // used after this line.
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
    // A drag starts only when the pointer moves far enough with the left button held, hence the 20
    // pixels each way and MK_LBUTTON in the move message.
    tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 20, start.y + 20));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(start.x + 20, start.y + 20));
    EXPECT_EQ(dragged, shenzhen);
    CImageList* image = tree.CreateDragImage(shenzhen);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageCount(), 1);
    // CreateDragImage hands the image list over to the caller, who has to delete it.
    delete image;
}

TEST_F(TreeViewTest, TheHorizontalBarFollowsTheWidestLabelShown)
{
    // Short labels fit: no bar, however deep the tree.
    tree.Expand(shanghai, TVE_EXPAND);
    EXPECT_EQ(ShownScrollBar(tree.m_hWnd, false), nullptr) << "everything fits";

    // A long label under a collapsed branch is not shown: still no bar.
    const HTREEITEM fund =
        tree.InsertItem("沪深300交易型开放式指数证券投资基金联接基金（A类份额）", shenzhen, TVI_LAST);
    EXPECT_EQ(ShownScrollBar(tree.m_hWnd, false), nullptr) << "the long label is hidden under a collapsed item";

    // Shown, it no longer fits: the bar appears, and scrolled to its end
    // the whole label is in view.
    tree.Expand(shenzhen, TVE_EXPAND);
    const HWND bar = ShownScrollBar(tree.m_hWnd, false);
    ASSERT_NE(bar, nullptr) << "a label longer than the view";
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(fund, &label, TRUE));
    CRect client;
    tree.GetClientRect(&client);
    // The label's rectangle is in client coordinates and is not clipped to the view, so its right
    // edge can lie beyond the client area.
    EXPECT_GT(label.right, client.right);
    const std::string path = SavePicture(tree.m_hWnd, "tree_long_label.png");
    std::cout << "tree picture: " << path << "\n";
    tree.SendMessage(WM_HSCROLL, SB_RIGHT, reinterpret_cast<LPARAM>(bar));
    ASSERT_TRUE(tree.GetItemRect(fund, &label, TRUE));
    CRect barRect;
    ::GetWindowRect(bar, &barRect);
    // GetWindowRect answers in screen coordinates; the label's rectangle is in those of the tree,
    // so the bar's has to be converted before the two are compared.
    tree.ScreenToClient(&barRect);
    EXPECT_LE(label.right, barRect.right) << "the bar's range reaches the label's end";
    // Together with the check above, this puts the label's end less than 40 pixels from the bar's
    // right end, so the range is neither too short nor far too long.
    EXPECT_GT(label.right, barRect.right - 40);

    // A bold label is wider: measured in the bold font.
    tree.SetItemText(fund, "短");
    EXPECT_EQ(ShownScrollBar(tree.m_hWnd, false), nullptr) << "the label got short again";
    CRect plain;
    tree.GetItemRect(fund, &plain, TRUE);
    tree.SetItemState(fund, TVIS_BOLD, TVIS_BOLD);
    CRect bold;
    tree.GetItemRect(fund, &bold, TRUE);
    // Equal widths are accepted, since a bold glyph may have the same advance as the plain one.
    EXPECT_GE(bold.Width(), plain.Width());

    // What a person sees: the label's text at its place and the bar below it.
    tree.SetItemText(fund, "沪深300交易型开放式指数证券投资基金联接基金（A类份额）");
    // Scrolled back to the start so that the label's left edge is in view; the loops below read
    // the picture from that edge on.
    tree.SendMessage(WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(ShownScrollBar(tree.m_hWnd, false)));
    const tidemark::testing::PixelGrid picture = Repainted(tree.m_hWnd);
    tree.GetItemRect(fund, &label, TRUE);
    // Counts the pixels in the label's rectangle that differ from the window background, stopping
    // 20 pixels short of the client's right edge.
    int ink = 0;
    for (int x = label.left; x < client.right - 20; ++x)
        for (int y = label.top; y < label.bottom; ++y)
            ink += picture.at(x, y) != ::GetSysColor(COLOR_WINDOW) ? 1 : 0;
    EXPECT_GT(ink, 50) << "the label is drawn to the right edge";
    ::GetWindowRect(ShownScrollBar(tree.m_hWnd, false), &barRect);
    tree.ScreenToClient(&barRect);
    EXPECT_NE(picture.at(barRect.CenterPoint().x, barRect.CenterPoint().y), ::GetSysColor(COLOR_WINDOW))
        << "the bar is drawn at the bottom";
}

TEST_F(TreeViewTest, InfoTipsComeFromTheOwnerWithTvsInfoTip)
{
    // The bank item has no row while its parent is collapsed, so the branch is expanded before the
    // point is looked up.
    const CPoint onBank = [&] {
        tree.Expand(shanghai, TVE_EXPAND);
        return PointOn(bank, TVHT_ONITEMLABEL);
    }();
    // Sends the hover message itself after the move, so the test need not wait for the hover time
    // to pass.
    auto hover = [&](CPoint pt) {
        tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        tree.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(pt.x, pt.y));
    };

    // Without the style nobody is asked.
    hover(onBank);
    EXPECT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(TVN_GETINFOTIP)), 0);

    tree.ModifyStyle(0, TVS_INFOTIP);
    HTREEITEM asked = nullptr;
    LPARAM askedData = 0;
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code != TVN_GETINFOTIP)
            return 0;
        auto* tip = reinterpret_cast<NMTVGETINFOTIP*>(header);
        asked = tip->hItem;
        askedData = tip->lParam;
        // Writes into the buffer that came with the notice, cut to its size. For other items the
        // text is left alone, which the last part of the test relies on.
        if (tip->hItem == bank)
            std::snprintf(tip->pszText, static_cast<size_t>(tip->cchTextMax), "%s", "招商银行 600036");
        return 0;
    };
    hover(onBank);
    EXPECT_EQ(asked, bank);
    EXPECT_EQ(askedData, 7);
    CToolTipCtrl* tips = tree.GetToolTips();
    ASSERT_NE(tips, nullptr);
    EXPECT_TRUE(tips->IsWindowVisible()) << "the tip shows";
    CString shown;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = tree.m_hWnd;
    // A tool is identified by its window and id together, so both must match the tool the tree
    // registered for the text to be found.
    tool.uId = 1;
    char text[128] = {};
    tool.lpszText = text;
    tips->SendMessage(TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, "招商银行 600036");

    // Resting on the same item asks once; leaving hides the tip.
    const int asks = parent.Count(WM_NOTIFY, static_cast<int>(TVN_GETINFOTIP));
    hover(onBank);
    EXPECT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(TVN_GETINFOTIP)), asks);
    tree.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(tips->IsWindowVisible());

    // An item whose owner gives no text shows no tip.
    hover(PointOn(shenzhen, TVHT_ONITEMLABEL));
    // The owner was asked about this item, so the missing tip is due to the empty answer and not
    // to a missing notice.
    EXPECT_EQ(asked, shenzhen);
    EXPECT_FALSE(tips->IsWindowVisible());
}

}  // namespace
