// What a user does in the formula manager's trees: the context menu each
// item offers, deleting through the recycle bin and for good, passwords on
// protected formulas (case matters, a refusal keeps everything, the seventh
// wrong entry locks the formula instead of ending the program), new groups,
// renaming in place, dragging a formula back out of the bin, ticking a
// protected formula in a tick list, and a drag from another program over
// the tree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgPassword.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"

namespace {

using namespace formgate_test;
using tidemark::testing::DialogDriver;
using tidemark::testing::MessageBoxSeen;

// The popup's entries as "text,text,-,text" (separators as "-").
std::string MenuText(HMENU menu)
{
    std::string text;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char entry[64] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), entry, sizeof entry, MF_BYPOSITION);
        if (!text.empty())
            text += ",";
        text += entry[0] ? entry : "-";
    }
    return text;
}

CPoint ItemPoint(const CTreeCtrl& tree, HTREEITEM item)
{
    CRect rect;
    EXPECT_TRUE(tree.GetItemRect(item, &rect, TRUE));
    return rect.CenterPoint();
}

class FormulaTreeCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        RemoveManagerTreeFiles();
        ASSERT_TRUE(host.CreateHost());
        table.AddUsualFormulas();
        constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                 TVS_EDITLABELS | TVS_SHOWSELALWAYS;
        ASSERT_TRUE(tree.Create(kStyle, CRect(0, 0, 300, 380), &host, 1001));
        tree.SetMode(kTreeManager);
        tree.LoadTree(CString("技术指标"), 1, 0);
        tree.ExpandAll(nullptr, TVE_EXPAND);
    }
    void TearDown() override
    {
        tidemark::testing::ClearPendingHooks();
        tidemark::testing::TakeShownMessageBoxes();
        tree.DestroyWindow();
        host.DestroyWindow();
        tidemark::testing::DrainMessages();
        RemoveManagerTreeFiles();
    }

    HTREEITEM Item(const std::string& text)
    {
        HTREEITEM item = FindItem(tree, text);
        EXPECT_NE(item, nullptr) << text << " in " << TreeText(tree);
        return item;
    }
    CExpression* Formula(const char* name, uint8_t type = 1)
    {
        CValue* entry = nullptr;
        return LookupFormula(&table.Formulas(), CString(name), type, entry) ? entry->GetFormula() : nullptr;
    }
    // A right click on the item; the menu's entries, the menu then left
    // with the command given (0: dismissed).
    std::string RightClick(HTREEITEM item, UINT command = 0)
    {
        std::string shown = "(no menu)";
        tidemark::testing::OnNextPopupMenu([&](HMENU menu, HWND) {
            shown = MenuText(menu);
            return command;
        });
        const CPoint at = ItemPoint(tree, item);
        tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        tidemark::testing::DrainMessages();
        if (shown == "(no menu)")
            tidemark::testing::ClearPendingHooks();
        return shown;
    }
    // The password dialog's answer: the text typed, then OK; Cancel after
    // each "wrong" message (as many as wrongBefore says).
    void AnswerPassword(const std::string& typed, bool thenCancel, std::string* title = nullptr)
    {
        tidemark::testing::OnNextDialog([=](DialogDriver& d) {
            if (title)
                *title = d.Caption();
            d.SetText(CDlgPassword::IDC_TEXT, typed);
            d.Click(IDOK);
            if (thenCancel && ::IsWindow(d.hwnd()))
                d.Click(IDCANCEL);
        });
    }

    CTestHostWnd host;
    FormulaTable table;
    CFormulaTreeCtrl tree{CString("技术指标")};
};

TEST_F(FormulaTreeCommandsTest, EachItemOffersTheEntriesOfItsPlace)
{
    CValue* self = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("SELF"), 1, self));
    tree.InsertFormulaItem(CString("回收站"), 16, CString(), static_cast<CExpValue*>(self));
    tree.InsertFormulaItem(CString("技术指标"), 1, CString("趋势"), static_cast<CExpValue*>(self));
    tree.ExpandAll(nullptr, TVE_EXPAND);
    const std::pair<const char*, const char*> cases[] = {
        {"MA-均线", "展开,折叠,-,新建公式,修改公式,-,删除公式,-,常用指标"},
        {"技术指标", "新建公式组,展开,折叠"},
        {"回收站", "展开,折叠"},
        {"趋势", "展开,折叠,-,新建公式,删除公式组"},
    };
    for (const auto& [item, entries] : cases)
        EXPECT_EQ(RightClick(Item(item)), entries) << item;
    // The bin's formula offers only its deletion.
    HTREEITEM bin = Item("回收站");
    EXPECT_EQ(RightClick(tree.GetChildItem(bin)), "删除公式");
}

TEST_F(FormulaTreeCommandsTest, AFormulaGoesToTheBinAndFromThereForGood)
{
    MessageBoxSeen asked;
    tidemark::testing::AnswerNextMessageBox(IDYES, &asked);
    RightClick(Item("MA-均线"), ID_TREE_DELETE_FORMULA);
    EXPECT_EQ(asked.text, "您真的确定删除公式\"MA-均线\"？(将删除到公式回收站里)");
    EXPECT_EQ(asked.caption, "提示：");
    EXPECT_EQ(asked.type & MB_DEFBUTTON2, static_cast<UINT>(MB_DEFBUTTON2)) << "No is the default";
    EXPECT_EQ(TreeText(tree, Item("回收站")), "MA-均线");
    EXPECT_EQ(TreeText(tree, Item("技术指标")).find("MA-"), std::string::npos);
    ASSERT_NE(Formula("MA"), nullptr) << "the bin keeps the formula in the table";

    // From the bin it goes for good, table and all.
    tidemark::testing::AnswerNextMessageBox(IDYES, &asked);
    RightClick(tree.GetChildItem(Item("回收站")), ID_TREE_DELETE_FORMULA);
    EXPECT_EQ(asked.text, "您真的确定删除公式\"MA-均线\"？(公式回收站里的删除将是永久删除)");
    EXPECT_EQ(TreeText(tree, Item("回收站")), "");
    EXPECT_EQ(Formula("MA"), nullptr);

    // No still keeps it; the roots every tree has are never deleted.
    tidemark::testing::AnswerNextMessageBox(IDNO);
    RightClick(Item("KDJ-随机指标"), ID_TREE_DELETE_FORMULA);
    EXPECT_NE(FindItem(tree, "KDJ-随机指标", Item("技术指标")), nullptr);
    const std::string before = TreeText(tree);
    EXPECT_FALSE(tree.DeleteItem(Item("回收站"), FALSE));
    EXPECT_FALSE(tree.DeleteItem(Item("技术指标"), TRUE));
    EXPECT_EQ(TreeText(tree), before);
}

// A protected formula asks for its password before it moves; only the
// exact text opens it.
TEST_F(FormulaTreeCommandsTest, AProtectedFormulaMovesOnlyWithItsExactPassword)
{
    Formula("KDJ")->SetPassword(CString("Abc"));
    struct Case {
        const char* typed;
        bool moved;
    };
    const Case cases[] = {{"abc", false}, {"ABC", false}, {"", false}, {"Abc ", false}, {"Abc", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tidemark::testing::TakeShownMessageBoxes();
        std::string title;
        tidemark::testing::AnswerNextMessageBox(IDYES);  // the deletion's question
        if (!c.moved)
            tidemark::testing::AnswerNextMessageBox(IDOK);  // "wrong"
        AnswerPassword(c.typed, !c.moved, &title);
        tree.SelectItem(Item("KDJ-随机指标"));
        tree.SendMessage(WM_COMMAND, ID_TREE_DELETE_FORMULA, 0);
        EXPECT_EQ(title, "请输入公式密码");
        const std::vector<MessageBoxSeen> shown = tidemark::testing::TakeShownMessageBoxes();
        ASSERT_EQ(shown.size(), c.moved ? 1u : 2u);
        if (!c.moved)
            EXPECT_EQ(shown[1].text, " 密码输入不对，请重新输入... ");
        EXPECT_EQ(TreeText(tree, Item("回收站")) == "KDJ-随机指标", c.moved) << TreeText(tree);
    }
    WrongPasswordCount() = 1;
}

// Deleting for good with the password refused keeps the item and the
// formula: neither is left without the other.
TEST_F(FormulaTreeCommandsTest, ARefusedPasswordKeepsTheItemAndTheFormula)
{
    CValue* kdj = nullptr;
    CValue* macd = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("KDJ"), 1, kdj));
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("MACD"), 1, macd));
    Formula("KDJ")->SetPassword(CString("pw"));
    // A group in the bin holding the protected formula and a free one,
    // which stand nowhere else.
    tree.InsertFormulaItem(CString("回收站"), 16, CString("旧"), static_cast<CExpValue*>(kdj));
    tree.InsertFormulaItem(CString("回收站"), 16, CString("旧"), static_cast<CExpValue*>(macd));
    tree.CTreeCtrl::DeleteItem(FindItem(tree, "KDJ-随机指标", Item("技术指标")));
    tree.CTreeCtrl::DeleteItem(FindItem(tree, "MACD", Item("技术指标")));
    tree.ExpandAll(nullptr, TVE_EXPAND);

    tidemark::testing::AnswerNextMessageBox(IDYES);
    tidemark::testing::OnNextDialog([](DialogDriver& d) { d.Click(IDCANCEL); });
    tree.SelectItem(Item("旧"));
    tree.SendMessage(WM_COMMAND, ID_TREE_DELETE_GROUP, 0);
    EXPECT_EQ(TreeText(tree, Item("回收站")), "旧{KDJ  随机指标}") << "the free formula went, the refused one stays";
    EXPECT_NE(Formula("KDJ"), nullptr);
    EXPECT_EQ(Formula("MACD"), nullptr);
}

// The seventh wrong entry of a run used to end the whole program; now the
// formula takes no password again in this run, and the user is told.
TEST_F(FormulaTreeCommandsTest, TheSeventhWrongEntryLocksTheFormulaAndTheProgramGoesOn)
{
    Formula("BOLL")->SetPassword(CString("b"));
    WrongPasswordCount() = 7;  // six wrong entries made before
    tidemark::testing::TakeShownMessageBoxes();
    tidemark::testing::AnswerNextMessageBox(IDYES);
    tidemark::testing::AnswerNextMessageBox(IDOK);
    AnswerPassword("x", false);
    tree.SelectItem(Item("BOLL-布林线"));
    tree.SendMessage(WM_COMMAND, ID_TREE_DELETE_FORMULA, 0);
    std::vector<MessageBoxSeen> shown = tidemark::testing::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].text.find("本次运行中不再接受"), std::string::npos) << shown[1].text;
    MSG quit{};
    EXPECT_FALSE(::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program was asked to quit";

    // The right password is no longer asked for, and refused.
    int dialogs = 0;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        ++dialogs;
        d.Click(IDCANCEL);
    });
    tidemark::testing::AnswerNextMessageBox(IDYES);
    tidemark::testing::AnswerNextMessageBox(IDOK);
    tree.SendMessage(WM_COMMAND, ID_TREE_DELETE_FORMULA, 0);
    tidemark::testing::ClearPendingHooks();
    EXPECT_EQ(dialogs, 0);
    shown = tidemark::testing::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].text.find("本次运行中不再接受"), std::string::npos);
    EXPECT_NE(FindItem(tree, "BOLL-布林线", Item("技术指标")), nullptr);
    WrongPasswordCount() = 1;
}

TEST_F(FormulaTreeCommandsTest, ANewGroupTakesAFreeNameOnly)
{
    std::string shownPreset;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "新建公式组");
        EXPECT_EQ(d.Text(CDlgPassword::IDC_PROMPT), "请输入公式组名");
        shownPreset = d.Text(CDlgPassword::IDC_TEXT);
        d.Click(IDOK);
    });
    RightClick(Item("技术指标"), ID_TREE_NEW_GROUP);
    EXPECT_EQ(shownPreset, "新组");
    ASSERT_NE(FindItem(tree, "新组", Item("技术指标")), nullptr);

    // An empty name is refused in the box; a taken one after it.
    MessageBoxSeen empty;
    MessageBoxSeen taken;
    tidemark::testing::AnswerNextMessageBox(IDOK, &empty);
    tidemark::testing::AnswerNextMessageBox(IDOK, &taken);
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        d.SetText(CDlgPassword::IDC_TEXT, "");
        d.Click(IDOK);
        ASSERT_TRUE(::IsWindow(d.hwnd())) << "an empty name closed the box";
        d.SetText(CDlgPassword::IDC_TEXT, "新组");
        d.Click(IDOK);
    });
    RightClick(Item("技术指标"), ID_TREE_NEW_GROUP);
    EXPECT_EQ(empty.text, " 名称不能为空，请重新输入... ");
    EXPECT_EQ(taken.text, "\"新组\"组名已经存在...");
    EXPECT_EQ(TreeText(tree, Item("技术指标")).find("新组,新组"), std::string::npos) << TreeText(tree);
}

TEST_F(FormulaTreeCommandsTest, RenamingUpperCasesAndRefusesATakenName)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    // In turn on the same item.
    const Case cases[] = {{"ma2", "MA2  均线"}, {"kdj", "MA2  均线"}, {"MA2", "MA2  均线"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        HTREEITEM item = tree.FindRootItem(CString());
        item = FindItem(tree, c.typed == cases[0].typed ? "MA-均线" : "MA2  均线");
        ASSERT_NE(item, nullptr) << TreeText(tree);
        tree.SetFocus();
        CEdit* edit = tree.EditLabel(item);
        ASSERT_NE(edit, nullptr);
        edit->SetWindowText(c.typed);
        tree.SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
        tidemark::testing::DrainMessages();
        EXPECT_EQ(std::string(tree.GetItemText(item).GetString()), c.shown);
    }
    EXPECT_NE(Formula("MA2"), nullptr);
    EXPECT_NE(Formula("KDJ"), nullptr);
}

// A formula dragged from the bin onto its kind's root stands there again;
// a drag onto the group it is in already changes nothing.
TEST_F(FormulaTreeCommandsTest, AFormulaDraggedOutOfTheBinStandsInItsRootAgain)
{
    tidemark::testing::AnswerNextMessageBox(IDYES);
    RightClick(Item("MACD"), ID_TREE_DELETE_FORMULA);
    ASSERT_EQ(TreeText(tree, Item("回收站")), "MACD");
    auto drag = [&](HTREEITEM item, HTREEITEM onto) {
        const CPoint from = ItemPoint(tree, item);
        const CPoint to = ItemPoint(tree, onto);
        const CPoint middle((from.x + to.x) / 2, (from.y + to.y) / 2 + 3);
        tree.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
        tree.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        tidemark::testing::DrainMessages();
    };
    drag(tree.GetChildItem(Item("回收站")), Item("技术指标"));
    EXPECT_EQ(TreeText(tree, Item("回收站")), "");
    EXPECT_EQ(TreeText(tree, Item("技术指标")), "BOLL-布林线,KDJ-随机指标,MA-均线,MACD,SELF");
    EXPECT_EQ(std::string(tree.GetItemText(tree.GetSelectedItem()).GetString()), "MACD");

    const std::string before = TreeText(tree);
    drag(Item("KDJ-随机指标"), Item("技术指标"));
    EXPECT_EQ(TreeText(tree), before);

    // Released outside the tree over a window (a chart's), the formula goes
    // to the host window.
    SetFormgateHostWindow(host.m_hWnd);
    const CPoint from = ItemPoint(tree, Item("KDJ-随机指标"));
    tree.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(450, 100));
    tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(450, 100));
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    tidemark::testing::DrainMessages();
    SetFormgateHostWindow(nullptr);
    ASSERT_EQ(host.drags.size(), 1u);
    EXPECT_EQ(host.drags[0].code, 0x1004u);
    EXPECT_EQ(reinterpret_cast<CExpression*>(host.drags[0].lParam), Formula("KDJ"));
    EXPECT_EQ(TreeText(tree), before);
}

// In a tick list, ticking a group asks for the password of its protected
// formula; refused, that formula stays unticked and the group shows a
// partial tick.
TEST_F(FormulaTreeCommandsTest, TickingAProtectedFormulaAsksForItsPassword)
{
    CFormulaTreeCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_CHECKBOXES, CRect(300, 0, 600, 380), &host,
                            1557));
    ASSERT_EQ(list.GetMode(), kTreeCheckList);
    Formula("KDJ")->SetPassword(CString("k"));
    CValue* kdj = nullptr;
    CValue* ma = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("KDJ"), 1, kdj));
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("MA"), 1, ma));
    list.InsertFormulaItem(CString("技术指标"), 1, CString("组"), static_cast<CExpValue*>(kdj));
    list.InsertFormulaItem(CString("技术指标"), 1, CString("组"), static_cast<CExpValue*>(ma));
    list.ExpandAll(nullptr, TVE_EXPAND);
    HTREEITEM group = FindItem(list, "组");
    tidemark::testing::OnNextDialog([](DialogDriver& d) { d.Click(IDCANCEL); });
    list.ToggleItemCheck(group);
    EXPECT_EQ(list.GetItemCheck(FindItem(list, "KDJ  随机指标")), 1);
    EXPECT_EQ(list.GetItemCheck(FindItem(list, "MA  均线")), 2);
    EXPECT_EQ(list.GetItemCheck(group), 3);

    // Selecting it asks too; refused, the selection goes back.
    tidemark::testing::OnNextDialog([](DialogDriver& d) { d.Click(IDCANCEL); });
    list.SelectItem(FindItem(list, "MA  均线"));
    list.SelectItem(FindItem(list, "KDJ  随机指标"));
    EXPECT_EQ(std::string(list.GetItemText(list.GetSelectedItem()).GetString()), "MA  均线");
    AnswerPassword("k", false);
    list.SelectItem(FindItem(list, "KDJ  随机指标"));
    EXPECT_EQ(std::string(list.GetItemText(list.GetSelectedItem()).GetString()), "KDJ  随机指标");
    list.DestroyWindow();
}

}  // namespace

// Something another program drags over the tree (a formula's text): copy is
// offered, move with Shift; the item under the cursor opens and is marked as
// the drop place; near the bottom and top edges the tree scrolls a line;
// leaving, or the drop the tree does not take, clears the mark.
TEST_F(FormulaTreeCommandsTest, ADragFromAnotherProgramMarksTheItemUnderItAndScrollsAtTheEdges)
{
    using tidemark::testing::DragStep;
    using tidemark::testing::ForeignDrag;
    HTREEITEM root = Item("技术指标");
    tree.Expand(root, TVE_COLLAPSE);
    tidemark::testing::DrainMessages();
    ASSERT_FALSE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);

    const CPoint over = ItemPoint(tree, root);
    EXPECT_EQ(ForeignDrag(tree.m_hWnd, DragStep::Over, over, "MACD"), DROPEFFECT_COPY);
    EXPECT_EQ(ForeignDrag(tree.m_hWnd, DragStep::Over, over, "MACD"), DROPEFFECT_COPY);
    tidemark::testing::DrainMessages();
    EXPECT_EQ(tree.GetDropHilightItem(), root);
    EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED) << TreeText(tree);
    EXPECT_EQ(ForeignDrag(tree.m_hWnd, DragStep::Over, over, "MACD", {.shift = true}), DROPEFFECT_MOVE);

    ForeignDrag(tree.m_hWnd, DragStep::Leave, over, "MACD");
    tidemark::testing::DrainMessages();
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);

    // A tree a few lines high: the cursor at its foot scrolls it down a
    // line at each move, at its head up again.
    tree.MoveWindow(0, 0, 300, 60);
    tidemark::testing::DrainMessages();
    CRect client;
    tree.GetClientRect(&client);
    const HTREEITEM first = tree.GetFirstVisibleItem();
    const CPoint foot(client.Width() / 2, client.bottom - 3);
    ForeignDrag(tree.m_hWnd, DragStep::Over, foot, "MACD");
    ForeignDrag(tree.m_hWnd, DragStep::Over, foot, "MACD");
    tidemark::testing::DrainMessages();
    const HTREEITEM scrolled = tree.GetFirstVisibleItem();
    EXPECT_NE(scrolled, first) << "the foot of the tree did not scroll it";
    EXPECT_EQ(scrolled, tree.GetNextVisibleItem(first)) << "more than a line at one move";
    const CPoint head(client.Width() / 2, 3);
    ForeignDrag(tree.m_hWnd, DragStep::Over, head, "MACD");
    tidemark::testing::DrainMessages();
    EXPECT_EQ(tree.GetFirstVisibleItem(), first);
    EXPECT_NE(tree.GetDropHilightItem(), nullptr);

    // Dropped: the tree takes nothing and keeps no mark.
    const std::string before = TreeText(tree);
    EXPECT_EQ(ForeignDrag(tree.m_hWnd, DragStep::Drop, head, "MACD"), 0u);
    tidemark::testing::DrainMessages();
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    EXPECT_EQ(TreeText(tree), before);
}
