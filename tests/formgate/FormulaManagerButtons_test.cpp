// The formula manager's commands on one formula follow what the current
// tab's tree shows selected, whatever changed it: a click on a formula, a
// delete into 回收站 (where 删除 still takes the formula out for good), a
// switch of tabs, the editor closing.

#include <gtest/gtest.h>

#include <string>

#include "formgate/editor/DlgFormulaEdit.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formula/engine/SharedRecords.h"
#include "platform/controls/TabCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"

namespace {

using namespace formgate_test;

class FormulaManagerButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        RemoveManagerTreeFiles();
        table.AddUsualFormulas();
        manager = new CDlgFormulaMan(&FormulaManSlot());
        FormulaManSlot() = manager;
        ASSERT_TRUE(manager->CreateManager(nullptr));
        manager->ShowWindow(SW_SHOW);
        // A user's own formula, in a group of its own.
        CExpValue* trix = table.Add("TRIX", 1, "三重指数");
        trix->GetFormula()->SetSource("TR:EMA(EMA(EMA(CLOSE,12),12),12);");
        indicators = manager->FindTabTree(1);
        ASSERT_NE(indicators, nullptr);
        ASSERT_NE(indicators->InsertFormulaItem(CString("技术指标"), 1, CString("趋势"), trix), nullptr);
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }
    void TearDown() override
    {
        tidemark::testing::ClearPendingHooks();
        if (CDlgFormulaMan* open = GetFormulaManDlg())
            open->DestroyWindow();
        tidemark::testing::DrainMessages();
        RemoveManagerTreeFiles();
    }

    // A click on the item's text, where a person clicks it.
    void ClickItem(CTreeCtrl& tree, const std::string& text)
    {
        HTREEITEM item = FindItem(tree, text);
        ASSERT_NE(item, nullptr) << TreeText(tree);
        tree.EnsureVisible(item);
        CRect rect;
        ASSERT_TRUE(tree.GetItemRect(item, &rect, TRUE));
        tidemark::testing::Click(tree.m_hWnd, rect.CenterPoint());
        ASSERT_TRUE(tidemark::testing::DrainMessages());
        ASSERT_EQ(tree.GetSelectedItem(), item);
    }
    void ClickButton(UINT id)
    {
        CWnd* button = manager->GetDlgItem(static_cast<int>(id));
        ASSERT_NE(button, nullptr);
        tidemark::testing::Click(button->m_hWnd, POINT{5, 5});
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }
    // A click on the tab, where a person clicks it.
    void ClickTab(int index)
    {
        auto* tabs = static_cast<CTabCtrl*>(manager->GetDlgItem(static_cast<int>(CDlgFormulaMan::IDC_TABS)));
        ASSERT_NE(tabs, nullptr);
        CRect rect;
        ASSERT_TRUE(tabs->CTabCtrl::GetItemRect(index, &rect));
        tidemark::testing::Click(tabs->m_hWnd, rect.CenterPoint());
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }
    // "修改删除注释参数" read as the four buttons' states: a letter for an
    // enabled one, "-" for a greyed one.
    std::string Buttons() const
    {
        std::string states;
        for (auto [id, mark] : {std::pair{CDlgFormulaMan::IDC_MODIFY, 'M'}, std::pair{CDlgFormulaMan::IDC_DELETE, 'D'},
                                std::pair{CDlgFormulaMan::IDC_NOTES, 'N'}, std::pair{CDlgFormulaMan::IDC_PARAMS, 'P'}}) {
            CWnd* button = manager->GetDlgItem(static_cast<int>(id));
            states += button && button->IsWindowEnabled() ? mark : '-';
        }
        return states;
    }

    FormulaTable table;
    CDlgFormulaMan* manager = nullptr;
    CFormulaTreeCtrl* indicators = nullptr;
};

TEST_F(FormulaManagerButtonsTest, DeleteFollowsTheFormulaIntoTheBinAndAcrossTabs)
{
    ClickItem(*indicators, "TRIX  三重指数");
    EXPECT_EQ(Buttons(), "MDNP") << "a formula of its type root";

    // 删除 into 回收站: the formula stands selected there, and only 删除 takes it.
    tidemark::testing::AnswerNextMessageBox(IDYES);
    ClickButton(CDlgFormulaMan::IDC_DELETE);
    HTREEITEM inBin = indicators->GetSelectedItem();
    ASSERT_TRUE(inBin && indicators->IsInRecycleBin(inBin)) << TreeText(*indicators);
    EXPECT_EQ(Buttons(), "-D--") << "the formula selected in 回收站";

    // Another tab shows its own selection (its root), and back again the bin's formula.
    ClickTab(1);
    ASSERT_NE(manager->GetTabTree(-1), indicators) << "a click switched no tab";
    EXPECT_EQ(Buttons(), "----") << "the next tab's root";
    ClickTab(0);
    ASSERT_EQ(manager->GetTabTree(-1), indicators);
    EXPECT_EQ(Buttons(), "-D--") << "back on the tab with the formula in 回收站";

    // 删除 again: out for good, and nothing is left for the commands.
    tidemark::testing::AnswerNextMessageBox(IDYES);
    ClickButton(CDlgFormulaMan::IDC_DELETE);
    CValue* entry = nullptr;
    EXPECT_FALSE(LookupFormula(&table.Formulas(), CString("TRIX"), 1, entry)) << "the formula is still in the table";
    EXPECT_EQ(FindItem(*indicators, "TRIX  三重指数"), nullptr) << TreeText(*indicators);
    EXPECT_EQ(Buttons(), indicators->GetItemFormula(indicators->GetSelectedItem()) ? "-D--" : "----");
    EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0);
}

// The editor, closed, gives the manager back its commands as the selection
// allows, not all of them.
TEST_F(FormulaManagerButtonsTest, TheEditorClosedGivesBackOnlyWhatTheSelectionAllows)
{
    HTREEITEM root = indicators->GetRootItem();
    ASSERT_NE(root, nullptr);
    ClickItem(*indicators, std::string(indicators->GetItemText(root).GetString()));
    EXPECT_EQ(Buttons(), "----") << "a root";
    ClickButton(CDlgFormulaMan::IDC_NEW);
    CDlgFormulaEdit* editor = manager->GetEditorDlg(nullptr);
    ASSERT_TRUE(editor && editor->IsWindowVisible()) << "新建 opened no editor";
    editor->SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(manager->GetDlgItem(CDlgFormulaMan::IDC_NEW)->IsWindowEnabled()) << "the manager is back";
    EXPECT_EQ(Buttons(), "----") << "the root still selected";
}

}  // namespace
