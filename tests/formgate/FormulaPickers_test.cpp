// The formula pickers: the copies that fill them from the manager's trees,
// the pickers a host embeds through the request dispatch, their refill, and
// the tab control of the tool dialogs as a user sees it.

#include "formgate/manager/FormulaPickers.h"

#include <gtest/gtest.h>

#include <string>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/FormulaTabCtrl.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/support/Pictures.h"

namespace {

using namespace formgate_test;

// Checks the flags and the stored record an embed request yields, without a window. In the type,
// 0x400 stands for no kind, its low bits name kinds and 0x10 asks for the narrower copy. The
// record is what later becomes a copy plan, so a wrong field here would change the picker's
// contents.
TEST(FormulaPickers, EmbeddedPickerFlagsAndRecords)
{
    // Type and argument are the request's input; flags and record are the expected results of two
    // separate functions, which have to agree because the record's first field repeats the flags.
    struct Case {
        const char* name;
        int32_t type;
        int32_t argument;
        uint32_t flags;
        PickerRecord record;
    };
    // Records read flags, argument, type. With no kind bits both argument and type are stored as
    // 0, so the 5 of the first row is dropped while the second row keeps it. The fourth row's sum
    // is 0x230008: bit 0x80000 leaves 0x90008, giving 0x10008, and 0x220000 joins it. The last row
    // ends at 0x230000, having no 0x8 to carry.
    const Case cases[] = {
        {"no kind bits: all four trees", 0x400, 5, 0x10000, {0x10000, 0, 0}},
        {"technical indicators", 0x401, 5, 0x10000, {0x10000, 5, 0x401}},
        {"kinds of group 0x10", 0x411, 0, 0x90008, {0x90008, 0, 0x411}},
        {"large argument: no flat copy, empty items go", 0x411, 0x1000000, 0x90008 - 0x80000 + 0x220000,
         {0x230008, 0x1000000, 0x411}},
        {"large argument without the flat flag", 0x402, 0x1000000, 0x230000, {0x230000, 0x1000000, 0x402}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EmbedCopyFlags(c.type, c.argument), c.flags) << c.name;
        EXPECT_EQ(EmbedPickerRecord(c.type, c.argument), c.record) << c.name;
    }
}

// Turns records into ordered copies of the form kind, flags, argument. The order matters because a
// copy that clears the picker would wipe whatever earlier copies put there.
TEST(FormulaPickers, PlansCopyTheNamedKindsOrAllFourTrees)
{
    // 0x405 is 0x400 with bits 1 and 4, so two copies result, both keeping the argument 7 and the
    // flags as recorded.
    EXPECT_EQ(PlanPickerCopies({0x10000, 7, 0x405}),
              (std::vector<PickerCopy>{{1, 0x10000, 7}, {4, 0x10000, 7}}));
    // All four trees: exactly kCopyAppend clears the picker with the first copy.
    EXPECT_EQ(PlanPickerCopies({0x10000, 0, 0}),
              (std::vector<PickerCopy>{{1, 0x20000, 0}, {4, 0x10000, 0}, {2, 0x10000, 0}, {8, 0x10000, 0}}));
    // Flags without the clearing bit 0x20000 pass unchanged to the four copies. The kinds run 1,
    // 4, 2, 8, the manager's tab order, not ascending order.
    EXPECT_EQ(PlanCopyAllTrees(0x90008),
              (std::vector<PickerCopy>{{1, 0x90008, 0}, {4, 0x90008, 0}, {2, 0x90008, 0}, {8, 0x90008, 0}}));
    // A clearing plan clears with its first copy only, so every kind asked for stays.
    EXPECT_EQ(PlanPickerCopies({0x230000, 0x1000000, 0x403}),
              (std::vector<PickerCopy>{{1, 0x230000, 0x1000000}, {2, 0x210000, 0x1000000}}));
    // Clearing flags are split the same way here: 0x230000 less 0x20000 is 0x210000 for the second
    // copy onward, so bit 0x200000 still applies to each tree.
    EXPECT_EQ(PlanCopyAllTrees(0x230000),
              (std::vector<PickerCopy>{{1, 0x230000, 0}, {4, 0x210000, 0}, {2, 0x210000, 0}, {8, 0x210000, 0}}));
}

// A formula manager over a table of the usual formulas, in grouped form
// for the indicators, and a host window to embed pickers in.
class PickerTest : public ManagerTest {
protected:
    // The flag is set before the base class's SetUp so that it is in place while the manager is
    // made. The check on tree 1 stops a test early when the manager has no indicator tree to copy
    // from.
    void SetUp() override
    {
        showManager = false;
        ManagerTest::SetUp();
        ASSERT_NE(manager->FindTabTree(1), nullptr);
    }
    void BeforeManager() override { ASSERT_TRUE(host.CreateHost(0, 0, 500, 360)); }
    // The manager goes first because its tear-down also destroys pickers, which sit in containers
    // that are children of the host window.
    void TearDown() override
    {
        ManagerTest::TearDown();
        host.DestroyWindow();
    }

    // EXPRESS_EMBED_TREE through the dispatch, as the host sends it.
    CFormulaTreeCtrl* Embed(CWnd& container, int type, int32_t argument = 0)
    {
        // The request lives on the stack for the length of the call; its data field carries the
        // container's address. The dispatch answers with an integer that holds the picker's
        // address, so an answer of 0 reads as a null pointer here.
        ExpressRequest request(type);
        request.data = &container;
        request.argument = argument;
        return reinterpret_cast<CFormulaTreeCtrl*>(DispatchExpress(*manager, 0, request));
    }

    // A container window inside the host.
    bool MakeContainer(CWnd& container, int x)
    {
        // No border style is given, so the client area is the full 160 by 300, a width the tests
        // compare with the picker's. The x position lets two containers stand side by side.
        return container.CreateEx(0, nullptr, "picker", WS_CHILD | WS_VISIBLE, x, 10, 160, 300, host.m_hWnd, nullptr);
    }

    CTestHostWnd host;
};

TEST_F(PickerTest, TheManagerBuildsItsFourTreesFromTheTable)
{
    // Rows are in tab order, so the index i can be checked against the kind in the same row. The
    // bin's root appears in each manager tree, but not in the picker texts expected further down.
    const std::pair<int, const char*> trees[] = {
        {1, "技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF},回收站"},
        {4, "交易系统{MTX-均线交易},回收站"},
        {2, "条件选股{UPN-连涨},回收站"},
        {8, "五彩Ｋ线{KSTAR-早晨之星},回收站"},
    };
    for (size_t i = 0; i < 4; ++i) {
        const auto& [type, text] = trees[i];
        ASSERT_EQ(manager->GetTabTree(static_cast<int>(i)), manager->FindTabTree(type)) << "tab order";
        EXPECT_EQ(TreeText(*manager->FindTabTree(type)), text);
        EXPECT_EQ(manager->FindTabTree(type)->GetMode(), kTreeManager);
    }
    // Kind 16 is the one the recycle bin's root uses; it is a root inside the trees and has no tab
    // of its own.
    EXPECT_EQ(manager->FindTabTree(16), nullptr);
}

TEST_F(PickerTest, EmbeddedPickersHoldTheKindsTheirRequestNames)
{
    // Formulas a flag in a large argument asks for: MACD, and DMI, a
    // screening formula in the manager's tree.
    CValue* macd = nullptr;
    // The flag is set on the table's own formula object, to which the manager's tree item also
    // leads, so this formula needs no second insertion.
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("MACD"), 1, macd));
    static_cast<CExpression*>(macd->GetData())->SetFlags(kFormulaBoundArgument);
    CExpValue* dmi = table.Add("DMI", 2, "", kFormulaBoundArgument);
    // Adding to the table is not enough: pickers are filled from the manager's trees, so DMI needs
    // an item there before a picker can show it.
    manager->FindTabTree(2)->InsertFormulaItem(CString("条件选股"), 2, CString(), dmi);

    struct Case {
        const char* name;
        int type;
        int32_t argument;
        const char* expected;
    };
    // The last two rows differ in what happens to roots. The large argument adds the bits that
    // remove empty items and clear first, yet both kinds survive because the second copy does not
    // clear. The small argument keeps 条件选股 as an empty root, although no formula below it carries
    // the flag.
    const Case cases[] = {
        {"no kind bits: all four trees in tab order", 0x400, 0,
         "技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF},交易系统{MTX-均线交易},条件选股{DMI,UPN-连涨},"
         "五彩Ｋ线{KSTAR-早晨之星}"},
        {"the technical indicators", 0x401, 0, "技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF}"},
        {"kinds of group 0x10: flat, main-chart formulas", 0x411, 0, "技术指标{BOLL-布林线,MA-均线}"},
        {"a flag in a large argument: both kinds stay", 0x403, kFormulaBoundArgument, "技术指标{MACD},条件选股{DMI}"},
        {"a small argument is a required flag too", 0x403, kFormulaCommon, "技术指标{KDJ-随机指标,MA-均线},条件选股"},
    };
    int x = 0;
    for (const Case& c : cases) {
        // A new container for each case, destroyed at the end of the pass, keeps one case's picker
        // from standing over the next one's.
        CWnd container;
        ASSERT_TRUE(MakeContainer(container, x));
        CFormulaTreeCtrl* picker = Embed(container, c.type, c.argument);
        ASSERT_NE(picker, nullptr) << c.name;
        EXPECT_EQ(picker->GetParent(), &container) << c.name;
        EXPECT_EQ(picker->GetDlgCtrlID(), 1001) << c.name;
        EXPECT_EQ(picker->GetMode(), kTreePicker) << c.name;
        CRect inside;
        picker->GetWindowRect(&inside);
        EXPECT_EQ(inside.Width(), 160) << c.name << ": the picker covers its container";
        EXPECT_EQ(TreeText(*picker), c.expected) << c.name;
        container.DestroyWindow();
    }
    // The containers and the picker windows in them are gone by now, yet the count still equals
    // the number of cases: the manager holds its pickers apart from their windows' lives.
    EXPECT_EQ(manager->GetPickerCount(), std::size(cases)) << "the manager keeps its pickers";
}

TEST_F(PickerTest, RefreshedPickersShowNewFormulasOnceEach)
{
    CWnd left, right;
    ASSERT_TRUE(MakeContainer(left, 0));
    ASSERT_TRUE(MakeContainer(right, 200));
    // The two pickers refill by different plans: the one for 0x401 is a single copy with 0x10000,
    // the one for 0x400 is four copies of which the first has 0x20000.
    CFormulaTreeCtrl* indicators = Embed(left, 0x401);
    CFormulaTreeCtrl* all = Embed(right, 0x400);
    ASSERT_TRUE(indicators && all);

    CExpValue* added = table.Add("WR", 1, "威廉指标");
    // The new item goes into the manager's tree, the source of the copies; the open pickers are
    // brought up to date by the refresh that follows.
    manager->FindTabTree(1)->InsertFormulaItem(CString("技术指标"), 1, CString(), added);
    manager->RefreshPickers();
    // The second refresh has nothing new to add, so a refill that merely appended would show WR
    // and the others twice.
    manager->RefreshPickers();
    EXPECT_EQ(TreeText(*indicators), "技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF,WR-威廉指标}");
    EXPECT_EQ(TreeText(*all),
              "技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF,WR-威廉指标},交易系统{MTX-均线交易},"
              "条件选股{UPN-连涨},五彩Ｋ线{KSTAR-早晨之星}");
}

// Choosing in an embedded picker: a double click or Enter on a formula
// sends it to the host window ("Compile Drag Data" 0x100B, then 0x1002
// with the formula); Enter on a root opens or closes it.
TEST_F(PickerTest, AFormulaChosenInAPickerGoesToTheHostWindow)
{
    // The host window is global state that outlives the picker, so the test puts it back to null
    // before it ends.
    SetFormgateHostWindow(host.m_hWnd);
    CWnd container;
    ASSERT_TRUE(MakeContainer(container, 0));
    CFormulaTreeCtrl* picker = Embed(container, 0x401);
    ASSERT_NE(picker, nullptr);
    HTREEITEM root = picker->GetRootItem();
    // The root must be open before the item is measured, since a tree view gives no rectangle for
    // an item under a closed parent.
    picker->Expand(root, TVE_EXPAND);
    HTREEITEM kdj = picker->GetNextSiblingItem(picker->GetChildItem(root));
    ASSERT_EQ(std::string(picker->GetItemText(kdj).GetString()), "KDJ-随机指标");
    ASSERT_TRUE(tidemark::testing::DrainMessages());

    CRect text;
    ASSERT_TRUE(picker->GetItemRect(kdj, &text, TRUE));
    tidemark::testing::MouseDoubleClick(picker->m_hWnd, text.CenterPoint());
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    ASSERT_EQ(host.drags.size(), 2u);
    EXPECT_EQ(host.drags[0].code, 0x100Bu);
    EXPECT_EQ(host.drags[0].lParam, 0);
    EXPECT_EQ(host.drags[1].code, 0x1002u);
    // The message carries the formula's address itself, so the test compares pointers rather than
    // names.
    EXPECT_EQ(reinterpret_cast<CExpression*>(host.drags[1].lParam), picker->GetItemFormula(kdj));
    EXPECT_EQ(picker->GetSelectedItem(), kdj);

    host.drags.clear();
    // No item is chosen again here: Enter acts on the selection the double click left behind,
    // which the check above has confirmed.
    picker->SetFocus();
    tidemark::testing::KeyDown(picker->m_hWnd, VK_RETURN);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    ASSERT_EQ(host.drags.size(), 2u) << "Enter sends the selected formula";
    EXPECT_EQ(host.drags[1].code, 0x1002u);

    host.drags.clear();
    picker->SelectItem(root);
    tidemark::testing::KeyDown(picker->m_hWnd, VK_RETURN);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(host.drags.empty()) << "a root is no choice";
    // The root was opened at the start of the test, so one Enter has to close it.
    EXPECT_EQ(picker->GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED, 0u) << "Enter closed the root";
    SetFormgateHostWindow(nullptr);
    container.DestroyWindow();
}

TEST_F(PickerTest, PickersGoWithTheManagerAfterTheirContainers)
{
    {
        CWnd container;
        ASSERT_TRUE(MakeContainer(container, 0));
        ASSERT_NE(Embed(container, 0x400), nullptr);
        // Destroying the container takes the picker's window with it, while the manager still has
        // the picker on its list.
        container.DestroyWindow();
    }
    CWnd kept;
    ASSERT_TRUE(MakeContainer(kept, 200));
    ASSERT_NE(Embed(kept, 0x401), nullptr);
    manager->RefreshPickers();  // the one whose window went is skipped
    manager->DestroyWindow();
    EXPECT_EQ(GetFormulaManDlg(), nullptr);
    // The container is a child of the host and outlives the manager, so a picker still found in it
    // would be one the manager had left behind.
    EXPECT_EQ(::GetDlgItem(kept.m_hWnd, 1001), nullptr) << "the manager's tear-down destroys its pickers";
    // Without a manager the request has no window to run it.
    kept.DestroyWindow();
}

TEST_F(PickerTest, AContainerlessRequestMakesNoPicker)
{
    // The data field is not set, so there is no container; the answer must be 0 and nothing may be
    // added to the manager's list.
    ExpressRequest request(0x401);
    EXPECT_EQ(DispatchExpress(*manager, 0, request), 0);
    EXPECT_EQ(manager->GetPickerCount(), 0u);
}

// The tab control as a dialog of the library holds it: the dialog puts
// the indicator root and the combined-condition root in its tree, a click
// on a tab fills the tree with that tab's copy.
TEST_F(PickerTest, TheTabControlFillsItsTreeByTheTabClicked)
{
    CFormulaTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 250, 330), &host, 1080));
    ASSERT_EQ(tabs.GetItemCount(), 4);
    const char* captions[] = {"公式组", "所有", "常用", "自编"};
    for (int i = 0; i < 4; ++i) {
        char text[64] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ASSERT_TRUE(tabs.GetItem(i, &item));
        EXPECT_STREQ(text, captions[i]);
    }
    CFormulaTreeCtrl* tree = tabs.GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetDlgCtrlID(), 1001);
    EXPECT_EQ(tree->GetMode(), kTreeTabPicker);
    // Placed below the headers when the control is sized.
    tabs.MoveWindow(10, 10, 240, 320);
    CRect header, placed;
    ASSERT_TRUE(tabs.CTabCtrl::GetItemRect(0, &header));
    tree->GetWindowRect(&placed);
    // The tree's rectangle is in screen coordinates and the header's in the tab control's client
    // coordinates, so it is converted before comparing. The expected top overlaps the header's
    // last pixel row by one.
    tabs.ScreenToClient(&placed);
    EXPECT_EQ(placed.top, header.bottom - 1);

    tree->InsertItem("技术指标");
    tree->InsertItem(kCombinedRoot);
    // Each click lands on a tab other than the current one, since a tab control reports no change
    // for the tab already selected. Short and full lists alternate, 2, 5, 1 and 5 formulas, so
    // leftovers from the previous tab would show.
    const std::pair<int, const char*> clicks[] = {
        {2, "组合条件,技术指标{KDJ-随机指标,MA-均线}"},
        {0, "组合条件,技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF}"},
        {3, "组合条件,技术指标{SELF}"},
        {1, "组合条件,技术指标{BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF}"},
    };
    for (const auto& [tab, expected] : clicks) {
        CRect at;
        ASSERT_TRUE(tabs.CTabCtrl::GetItemRect(tab, &at));
        tidemark::testing::Click(tabs.m_hWnd, at.CenterPoint());
        ASSERT_TRUE(tidemark::testing::DrainMessages());
        EXPECT_EQ(tabs.GetCurSel(), tab);
        EXPECT_EQ(TreeText(*tree), expected) << captions[tab];
    }

    // What a user sees on the "常用" tab: the tabs above, the first root
    // selected, the formulas in the tree below.
    CRect at;
    ASSERT_TRUE(tabs.CTabCtrl::GetItemRect(2, &at));
    tidemark::testing::Click(tabs.m_hWnd, at.CenterPoint());
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    tree->Expand(tree->FindRootItem(CString("技术指标")), TVE_EXPAND);
    ::RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    const std::string path = testing_support::PicturePath("formula_tab_picker.png");
    EXPECT_TRUE(tidemark::testing::SaveWindowPng(tabs.m_hWnd, path, true)) << path;
    const auto grid = tidemark::testing::GrabWindow(tabs.m_hWnd, true);
    ASSERT_GT(grid.width, 0);
    // Counts matching pixels in an area given in the tab control's coordinates. The area is cut to
    // the picture first, so a rectangle reaching past an edge reads no pixel outside it; right and
    // bottom are exclusive.
    auto count = [&](const RECT& area, auto match) {
        int n = 0;
        for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, grid.height); ++y)
            for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, grid.width); ++x)
                n += match(grid.at(x, y));
        return n;
    };
    // The sum of the three channels runs from 0 for black to 765 for white. A mid grey of 128 each
    // gives 384 and does not count, so faint lines are not taken for text.
    auto dark = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 200; };
    EXPECT_GT(count(at, dark), 20) << "the caption 常用 on its tab";
    CRect selected;
    ASSERT_TRUE(tree->GetItemRect(tree->GetSelectedItem(), &selected, TRUE));
    // The picture is of the tab control, so rectangles measured in the tree are moved into the tab
    // control's coordinates before counting.
    tree->MapWindowPoints(&tabs, &selected);
    EXPECT_GT(count(selected, [](COLORREF c) { return c == ::GetSysColor(COLOR_HIGHLIGHT); }), 30)
        << "the first root is selected";
    CRect formula;
    HTREEITEM root = tree->FindRootItem(CString("技术指标"));
    // On this tab the root's first child is KDJ, as the click table above expects for tab 2.
    ASSERT_TRUE(tree->GetItemRect(tree->GetChildItem(root), &formula, TRUE));
    tree->MapWindowPoints(&tabs, &formula);
    EXPECT_GT(count(formula, dark), 20) << "the formula KDJ-随机指标 below its root";
    tabs.DestroyWindow();
}

TEST_F(PickerTest, ATabPickersSelectionGoesToItsDialog)
{
    CFormulaTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 250, 330), &host, 1080));
    CFormulaTreeCtrl* tree = tabs.GetTree();
    tree->InsertItem("技术指标");
    // Fills the tree directly, without a click on a tab.
    tabs.FillTab(kCopyFlat);
    // Cleared after the fill, so that messages sent while the tree was being built cannot satisfy
    // the check below.
    host.userMessages.clear();
    HTREEITEM root = tree->FindRootItem(CString("技术指标"));
    tree->SelectItem(tree->GetChildItem(root));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    // Looks for the message among those received instead of comparing the whole list, since other
    // user messages may arrive as well. It must reach the host, the tab control's parent.
    EXPECT_NE(std::find(host.userMessages.begin(), host.userMessages.end(), 0x468u), host.userMessages.end())
        << "WM_FORMULA_OPEN to the dialog holding the tab control";
    tabs.DestroyWindow();
}

}  // namespace
