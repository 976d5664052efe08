/*
 * Tests a report-style list view with three columns and three rows: data access, selection, check
 * boxes, sorting, label editing, custom drawing and deletion. SetUp routes the parent's notices
 * through one handler, which records state changes, can refuse them, and hands the rest to a
 * handler the test installs. Tests then send mouse and key messages and compare item states with
 * the recorded notices. The item data 100 to 102 identifies rows once their order changes.
 */
#include <gtest/gtest.h>

#include "platform/controls/HeaderCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/WinGdi.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

constexpr int kListId = 500;

// A snapshot of one state notice, copied because the notice structure is valid only while the
// handler runs.
struct Change {
    UINT code;
    int item;
    UINT oldState;
    UINT newState;
};

class ListViewTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    CListCtrl list;
    std::vector<Change> changes;
    bool refuseChanging = false;
    // Sees each notice that was not refused, state changes included; its return value becomes the
    // answer to the list.
    std::function<LRESULT(NMHDR*)> extra;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(500, 300));
        parent.onNotify = [this](NMHDR* header) -> LRESULT {
            if (header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
                // Changes of text or image are left out, so the tests can count state notices
                // exactly. The record is made before the refusal, so refused changes appear in it
                // as well.
                if (nm->uChanged & LVIF_STATE)
                    changes.push_back({header->code, nm->iItem, nm->uOldState, nm->uNewState});
                if (header->code == LVN_ITEMCHANGING && refuseChanging)
                    return TRUE;
            }
            return extra ? extra(header) : 0;
        };
        // The columns take 80 + 120 + 80 = 280 of the 400 pixels, so they fit without horizontal
        // scrolling.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 240), &parent, kListId));
        list.InsertColumn(0, "代码", LVCFMT_LEFT, 80);
        list.InsertColumn(1, "名称", LVCFMT_LEFT, 120);
        list.InsertColumn(2, "现价", LVCFMT_RIGHT, 80);
        const char* rows[][3] = {{"600000", "浦发银行", "10.50"}, {"000001", "平安银行", "12.30"}, {"600036", "招商银行", "35.10"}};
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, rows[i][0]);
            list.SetItemText(i, 1, rows[i][1]);
            list.SetItemText(i, 2, rows[i][2]);
            // Ties each row to a number that survives sorting and deletion, when its index no
            // longer does.
            list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
        }
        // Inserting the rows may already have produced notices; the tests count from an empty
        // record.
        changes.clear();
        parent.notices.clear();
    }
    void TearDown() override
    {
        // The tests' handlers capture their locals: none may run after the test.
        extra = nullptr;
        parent.onNotify = nullptr;
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }

    // A point inside the part of item `item` that the hit test names `flags`.
    CPoint PointOn(int item, UINT flags)
    {
        // Scans the row's vertical middle from left to right for the first x that hits the item
        // with one of the wanted flags. It returns a point 2 pixels further in, to stay clear of
        // the part's edge: a first hit at 6 gives 8.
        CRect row;
        list.GetItemRect(item, &row, LVIR_BOUNDS);
        for (int x = row.left; x < row.right; ++x) {
            UINT hit = 0;
            if (list.HitTest(CPoint(x, row.CenterPoint().y), &hit) == item && (hit & flags))
                return CPoint(x + 2, row.CenterPoint().y);
        }
        // Not fatal, so the test goes on with a point in the corner of the list; later failures
        // may just follow from this one.
        ADD_FAILURE() << "no point of item " << item << " with flags " << flags;
        return CPoint(0, 0);
    }

    void Click(CPoint pt, UINT keys = 0)
    {
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(pt.x, pt.y));
        list.SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(pt.x, pt.y));
    }
};

TEST_F(ListViewTest, ItemsAndSubitems)
{
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, 1), "平安银行");
    EXPECT_EQ(list.GetItemText(2, 2), "35.10");
    EXPECT_EQ(list.GetItemData(2), 102u);
    LVFINDINFO find{};
    find.flags = LVFI_STRING;
    find.psz = "000001";
    EXPECT_EQ(list.FindItem(&find), 1);
    find.flags = LVFI_PARAM;
    // With LVFI_PARAM the search compares the item data and ignores the text pointer left from the
    // search before.
    find.lParam = 102;
    EXPECT_EQ(list.FindItem(&find), 2);
    find.flags = LVFI_PARTIAL | LVFI_WRAP;
    find.psz = "6000";
    // Starting after row 0, the search meets 600036 in row 2 before it wraps round to 600000 in
    // row 0. Without a start index row 0 would be found.
    EXPECT_EQ(list.FindItem(&find, 0), 2) << "after the start, wrapping";
    EXPECT_TRUE(list.DeleteItem(0));
    // The rows below move up by one, so the former row 1 is now row 0. The header counts columns
    // and is not affected.
    EXPECT_EQ(list.GetItemText(0, 0), "000001");
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 3);
}

TEST_F(ListViewTest, ClicksSelectAndNotify)
{
    Click(PointOn(1, LVHT_ONITEMLABEL));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetSelectionMark(), 1);
    ASSERT_FALSE(changes.empty());
    // Only the first and last notices are checked, because the click may report focus and
    // selection in separate changes between them.
    EXPECT_EQ(changes.front().code, LVN_ITEMCHANGING);
    EXPECT_EQ(changes.back().code, LVN_ITEMCHANGED);
    EXPECT_EQ(changes.back().newState & LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(NM_CLICK)), 1);

    // Control-click adds to the selection; a plain click keeps one.
    Click(PointOn(2, LVHT_ONITEMLABEL), MK_CONTROL);
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    Click(PointOn(0, LVHT_ONITEMLABEL));
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    POSITION pos = list.GetFirstSelectedItemPosition();
    EXPECT_EQ(list.GetNextSelectedItem(pos), 0);
    // GetNextSelectedItem moves the position on and sets it to null after the last selected item,
    // which proves that there was just one.
    EXPECT_EQ(pos, nullptr);

    // The owner may refuse a change.
    refuseChanging = true;
    // The refusal also applies to deselecting row 0, so the old selection survives the click.
    Click(PointOn(2, LVHT_ONITEMLABEL));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0) << "LVN_ITEMCHANGING answered TRUE";
}

TEST_F(ListViewTest, CheckBoxesToggleByClickAndSpace)
{
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    EXPECT_FALSE(list.GetCheck(0)) << "items start unchecked";
    // Turning on check boxes gives the items a state image, which can itself be reported as a
    // change.
    changes.clear();
    Click(PointOn(1, LVHT_ONITEMSTATEICON));
    EXPECT_TRUE(list.GetCheck(1));
    // One question and one report: the click changed the check mark and neither focus nor
    // selection. The size check is fatal because changes[1] is read next.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].code, LVN_ITEMCHANGED);
    // The check mark is kept as a state image index in the item state, where 1 is unchecked and 2
    // is checked.
    EXPECT_EQ(changes[1].oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(changes[1].newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(list.GetSelectedCount(), 0u) << "the check box click does not select";

    // The space key toggles the focused item, so row 2 needs the focus first.
    list.SetItemState(2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(list.GetCheck(2));
    list.SetCheck(2, FALSE);
    EXPECT_FALSE(list.GetCheck(2));
}

// SortItems passes the item data, not the row indexes. For 100 and 102 the result is 2, so 102
// goes first. The subtraction fits an int for small values like these.
int CALLBACK ByDataDescending(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

TEST_F(ListViewTest, SortingAndColumnClicks)
{
    list.SortItems(&ByDataDescending, 0);
    EXPECT_EQ(list.GetItemText(0, 0), "600036");
    EXPECT_EQ(list.GetItemText(2, 0), "600000");

    CHeaderCtrl* header = list.GetHeaderCtrl();
    // Column 1 spans 80 to 200, so its centre lies far from the dividers, where a press would
    // start resizing instead of a click.
    CRect second;
    header->GetItemRect(1, &second);
    header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.CenterPoint().x, second.CenterPoint().y));
    header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(second.CenterPoint().x, second.CenterPoint().y));
    EXPECT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(HDN_ITEMCLICKA)), 1) << "the header's notice reaches the parent";
    ASSERT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(LVN_COLUMNCLICK)), 1);
}

TEST_F(ListViewTest, LabelEditing)
{
    // Without this style the list does not let its labels be edited and EditLabel would give no
    // edit control.
    list.ModifyStyle(0, LVS_EDITLABELS);
    std::string ended;
    bool cancelled = false;
    LRESULT accept = TRUE;
    extra = [&](NMHDR* header) -> LRESULT {
        if (header->code == LVN_ENDLABELEDITA) {
            auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
            // A null text is how the list reports a cancelled edit, as opposed to an edit that
            // ended with an empty text.
            cancelled = info->item.pszText == nullptr;
            ended = info->item.pszText ? info->item.pszText : "";
            return accept;
        }
        return 0;
    };
    struct Case {
        const char* name;
        UINT key;
        LRESULT accept;
        const char* text;
        bool cancelled;
    };
    const Case cases[] = {
        {"Enter keeps the new text", VK_RETURN, TRUE, "工商银行", false},
        {"the owner refuses", VK_RETURN, FALSE, "000001", false},
        {"Escape cancels", VK_ESCAPE, TRUE, "000001", true},
    };
    for (const Case& c : cases) {
        // Puts back the starting text, since an accepted edit in an earlier case has replaced it.
        list.SetItemText(1, 0, "000001");
        accept = c.accept;
        CEdit* edit = list.EditLabel(1);
        ASSERT_NE(edit, nullptr) << c.name;
        EXPECT_EQ(parent.Count(WM_NOTIFY, static_cast<int>(LVN_BEGINLABELEDITA)) > 0, true);
        edit->SetWindowText("工商银行");
        // Ends the edit before returning, so the edit pointer must not be used after this line.
        edit->SendMessage(WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(list.GetEditControl(), nullptr) << c.name;
        EXPECT_EQ(cancelled, c.cancelled) << c.name;
        EXPECT_EQ(list.GetItemText(1, 0), c.text) << c.name;
    }
}

TEST_F(ListViewTest, CustomDrawColoursAnItem)
{
    list.InsertItem(3, "601398");  // four rows under three columns
    std::vector<DWORD> stages;
    std::vector<HWND> senders;
    extra = [&](NMHDR* header) -> LRESULT {
        if (header->code != NM_CUSTOMDRAW)
            return 0;
        senders.push_back(header->hwndFrom);
        // The header sends a plain NMCUSTOMDRAW, which is shorter than NMLVCUSTOMDRAW. Casting it
        // below would read past its end.
        if (header->hwndFrom != list.m_hWnd)
            return CDRF_DODEFAULT;  // not a list view's record
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        stages.push_back(cd->nmcd.dwDrawStage);
        // Item stages are sent only if the answer to the first stage asks for them; with the
        // default answer the row below would not turn red.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 1) {
            cd->clrTextBk = RGB(255, 0, 0);
            return CDRF_DODEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    const tidemark::testing::PixelGrid picture = Repainted(list.m_hWnd);
    EXPECT_EQ(std::count(senders.begin(), senders.end(), list.m_hWnd), static_cast<long>(senders.size()))
        << "the header's custom drawing goes to the list view, not to its parent";
    // One notice for the start of drawing plus one for each of the four rows.
    ASSERT_GE(stages.size(), 5u);
    EXPECT_EQ(stages[0], CDDS_PREPAINT);
    const auto passes = std::count(stages.begin(), stages.end(), CDDS_PREPAINT);
    // The window may be painted more than once, so the expected number scales with the passes: two
    // passes over four rows give 8. Counting the three columns by mistake would give 6.
    EXPECT_EQ(std::count(stages.begin(), stages.end(), CDDS_ITEMPREPAINT), list.GetItemCount() * passes)
        << "one notice per row and pass";
    CRect row;
    list.GetItemRect(1, &row, LVIR_BOUNDS);
    // The second row's text background is red, the others not.
    EXPECT_GT(picture.Count(RGB(255, 0, 0)), 100);
    CRect first;
    list.GetItemRect(0, &first, LVIR_BOUNDS);
    EXPECT_NE(picture.at(first.left + 100, first.CenterPoint().y), RGB(255, 0, 0));
    // The point is 20 pixels inside the second column, which starts at 80, and one pixel below the
    // row's top, where it should meet background rather than text.
    EXPECT_EQ(picture.at(row.left + 100, row.top + 1), RGB(255, 0, 0));
}

// A list view that draws its own header, as on Windows: the header's
// custom-draw notices come to the list view (the header's parent).
class CHeaderDrawingList : public CListCtrl {
public:
    std::vector<DWORD> headerStages;

protected:
    // Answers through result and returns void, so the notice counts as handled and does not travel
    // on to the parent.
    afx_msg void OnHeaderCustomDraw(NMHDR* header, LRESULT* result)
    {
        headerStages.push_back(reinterpret_cast<NMCUSTOMDRAW*>(header)->dwDrawStage);
        *result = CDRF_NOTIFYITEMDRAW;
    }
    DECLARE_MESSAGE_MAP()
};

// The header inside a list view has control id 0, and the entry must name that id for its notices
// to arrive here.
BEGIN_MESSAGE_MAP(CHeaderDrawingList, CListCtrl)
    ON_NOTIFY(NM_CUSTOMDRAW, 0, OnHeaderCustomDraw)
END_MESSAGE_MAP()

TEST_F(ListViewTest, TheHeadersCustomDrawGoesToTheListView)
{
    CHeaderDrawingList drawing;
    // The id differs from that of the fixture's own list, which lives in the same parent and is
    // still there.
    ASSERT_TRUE(drawing.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 100), &parent, kListId + 1));
    drawing.InsertColumn(0, "代码", LVCFMT_LEFT, 80);
    drawing.InsertColumn(1, "名称", LVCFMT_LEFT, 120);
    std::vector<HWND> toParent;
    extra = [&](NMHDR* header) -> LRESULT {
        if (header->code == NM_CUSTOMDRAW)
            toParent.push_back(header->hwndFrom);
        return 0;
    };
    Repainted(drawing.m_hWnd);
    ASSERT_FALSE(drawing.headerStages.empty());
    EXPECT_EQ(drawing.headerStages.front(), CDDS_PREPAINT);
    // Two columns give two item notices for each pass over the header, however many passes there
    // are.
    EXPECT_EQ(std::count(drawing.headerStages.begin(), drawing.headerStages.end(), CDDS_ITEMPREPAINT),
              2 * std::count(drawing.headerStages.begin(), drawing.headerStages.end(), CDDS_PREPAINT))
        << "one notice per column and pass";
    EXPECT_EQ(std::count(toParent.begin(), toParent.end(), drawing.m_hWnd), static_cast<long>(toParent.size()))
        << "the parent hears only the list view's own";
    // Destroys the window while the C++ object with its message map is still complete and the
    // parent still exists.
    drawing.DestroyWindow();
}

TEST_F(ListViewTest, DeletingAllItemsTellsTheOwner)
{
    std::vector<LPARAM> deleted;
    extra = [&](NMHDR* header) -> LRESULT {
        if (header->code == LVN_DELETEITEM)
            deleted.push_back(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
        return 0;  // LVN_DELETEALLITEMS answered 0: a notice per item
    };
    list.DeleteAllItems();
    // The order shows that the rows are reported from the top down, each with its item data still
    // readable.
    EXPECT_EQ(deleted, (std::vector<LPARAM>{100, 101, 102}));
    EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
