// The combined-condition editor as the condition screening dialog opens it:
// "新建组合&N" on the group 组合条件 builds a list of unions from conditions
// picked in the condition picker, with a day window; the list joins the
// tree and Union.exp keeps every field. "修改组合&G" edits a saved list in
// place, and a list emptied there goes from the tree and the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/DlgConditionSelStock.h"
#include "formgate/tools/DlgUnionCondition.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/UnionFile.h"
#include "platform/base/PathMap.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"

namespace {

using namespace formgate_test;
using tidemark::testing::AnswerNextMessageBox;
using tidemark::testing::DialogDriver;
using tidemark::testing::MessageBoxSeen;
using tidemark::testing::OnNextDialog;

constexpr int kPickerTabs = 1080;

// The formula tree inside a dialog's tab control.
CTreeCtrl* FormulaTreeOf(DialogDriver& d)
{
    HWND tabs = d.Item(kPickerTabs);
    HWND tree = tabs ? ::GetDlgItem(tabs, 1001) : nullptr;
    return tree ? static_cast<CTreeCtrl*>(CWnd::FromHandle(tree)) : nullptr;
}

void Choose(DialogDriver& d, const char* text)
{
    CTreeCtrl* tree = FormulaTreeOf(d);
    ASSERT_TRUE(tree);
    HTREEITEM item = FindItem(*tree, text);
    ASSERT_TRUE(item) << text << " not in the tree";
    tree->SelectItem(item);
}

CTreeCtrl* EditorTree(DialogDriver& d)
{
    return static_cast<CTreeCtrl*>(CWnd::FromHandle(d.Item(CDlgUnionCondition::IDC_TREE)));
}

// The editor's item of that text, selected.
void SelectInEditor(DialogDriver& d, const char* text)
{
    CTreeCtrl* tree = EditorTree(d);
    HTREEITEM item = FindItem(*tree, text);
    ASSERT_TRUE(item) << text << " not in the editor";
    tree->SelectItem(item);
}

// The next condition picker chooses the formula; the indicator line is
// compared with the operator and value given.
void PickNext(const char* formula, int op = -1, const char* value = nullptr)
{
    OnNextDialog([=](DialogDriver& picker) {
        Choose(picker, formula);
        if (op >= 0) {
            picker.Select(1465, op);
            picker.SetText(1258, value);
        }
        picker.Click(IDOK);
    });
}

std::string UnionPath() { return ToNativePath(union_file::DefaultPath().GetString()); }

class CombinedConditionEditorTest : public ManagerTest {
protected:
    void BeforeManager() override
    {
        host.CreateHost();
        SetFormgateHostWindow(host.m_hWnd);
        host.onCompileData = [](WPARAM, LPARAM) -> LRESULT { return 0; };
        std::remove(UnionPath().c_str());
        CDlgConditionSelStock::ForgetFirstRun();
    }
    void TearDown() override
    {
        ManagerTest::TearDown();
        host.DestroyWindow();
        std::remove(UnionPath().c_str());
    }

    // Opens condition screening as the program's command does.
    void Open(std::function<void(DialogDriver&)> script)
    {
        OnNextDialog(std::move(script));
        ExpressRequest request(EXPRESS_CONDITION_SCREEN);
        request.data = &screening;
        request.owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(host.m_hWnd));
        DispatchExpress(*manager, 0, request);
    }

    UnionLists Saved()
    {
        std::optional<UnionLists> lists = union_file::ReadFile(union_file::DefaultPath());
        EXPECT_TRUE(lists) << "no readable Union.exp";
        return lists ? std::move(*lists) : UnionLists{};
    }

    CTestHostWnd host;
    CWnd* screening = nullptr;
};

TEST_F(CombinedConditionEditorTest, ANewCombinedConditionJoinsTheTreeAndUnionExpWithItsDayWindow)
{
    std::string description;
    Open([&](DialogDriver& d) {
        Choose(d, kCombinedRoot);
        OnNextDialog([](DialogDriver& editor) {
            // The new list's one union, then a condition on MA's last line.
            EXPECT_EQ(EditorTree(editor)->GetItemText(EditorTree(editor)->GetRootItem()), CString("下列条件同时成立"));
            PickNext("MA", 4, "20");
            editor.Click(CDlgUnionCondition::IDC_ADD);
            // A union of its own within 1 to 3 days back, holding UPN.
            editor.Click(CDlgUnionCondition::IDC_ADVANCED);
            editor.SetText(CDlgUnionCondition::IDC_FROM_DAYS, "1");
            editor.SetText(CDlgUnionCondition::IDC_TO_DAYS, "3");
            editor.Click(CDlgUnionCondition::IDC_ADD_WINDOW);
            PickNext("UPN");
            editor.Click(CDlgUnionCondition::IDC_ADD);
            editor.SetText(CDlgUnionCondition::IDC_NAME, "均线连涨");
            editor.Click(IDOK);
        });
        d.Click(CDlgConditionSelStock::IDC_NEW_UNION);
        d.Then([&](DialogDriver& again) {
            // The new list is selected and described.
            description = again.Text(CDlgConditionSelStock::IDC_DESCRIPTION);
            again.Click(IDCANCEL);
        });
    });
    const UnionLists saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const ConditionUnionList& list = *saved[0];
    EXPECT_EQ(list.name, CString("均线连涨"));
    ASSERT_EQ(list.unions.size(), 2u);
    const ConditionUnion& first = *list.unions[0];
    EXPECT_EQ(first.mode, kUnionAll);
    EXPECT_EQ(first.name, CString("下列条件同时成立"));
    ASSERT_EQ(first.items.size(), 1u);
    EXPECT_EQ(first.items[0]->formulaName, CString("MA"));
    EXPECT_EQ(first.items[0]->type, 1);
    EXPECT_EQ(first.items[0]->op.code, 4) << "上穿";
    EXPECT_EQ(first.items[0]->op.value1, CString("20"));
    EXPECT_EQ(first.items[0]->period, 6) << "日线";
    // The windowed union is "any" and its text says so: one meaning for
    // the editor, the file and the calculation.
    const ConditionUnion& windowed = *list.unions[1];
    EXPECT_EQ(windowed.mode, kUnionAny);
    EXPECT_EQ(windowed.values[0], 1);
    EXPECT_EQ(windowed.values[1], 3);
    EXPECT_EQ(windowed.name, CString("向前1-3天之间,下列条件之一成立"));
    ASSERT_EQ(windowed.items.size(), 1u);
    EXPECT_EQ(windowed.items[0]->formulaName, CString("UPN"));
    EXPECT_EQ(windowed.items[0]->op.code, 8);
    EXPECT_NE(description.find("2.向前1-3天之间,下列条件之一成立\r\n2.1[日线]条件选股:UPN"), std::string::npos)
        << description;
}

TEST_F(CombinedConditionEditorTest, TheEditorRefusesWhatItCannotKeep)
{
    std::vector<std::string> said;
    Open([&](DialogDriver& d) {
        Choose(d, kCombinedRoot);
        OnNextDialog([&](DialogDriver& editor) {
            MessageBoxSeen seen;
            const auto press = [&](int button, int answer = IDOK) {
                AnswerNextMessageBox(answer, &seen);
                seen = {};
                editor.Click(button);
                said.push_back(seen.text);
            };
            press(CDlgUnionCondition::IDC_ADD_WINDOW);
            editor.SetText(CDlgUnionCondition::IDC_FROM_DAYS, "5");
            editor.SetText(CDlgUnionCondition::IDC_TO_DAYS, "3");
            press(CDlgUnionCondition::IDC_ADD_WINDOW);
            // The base union has no window to reset; the edits are cleared.
            press(CDlgUnionCondition::IDC_RESET_WINDOW);
            said.push_back(editor.Text(CDlgUnionCondition::IDC_FROM_DAYS) + "|" +
                           editor.Text(CDlgUnionCondition::IDC_TO_DAYS));
            press(IDOK);
            editor.SetText(CDlgUnionCondition::IDC_NAME, "连涨");
            // No keeps the editor: a condition can still be added and kept.
            press(IDOK, IDNO);
            PickNext("UPN");
            editor.Click(CDlgUnionCondition::IDC_ADD);
            editor.Click(IDOK);
        });
        d.Click(CDlgConditionSelStock::IDC_NEW_UNION);
        d.Then([](DialogDriver& again) { again.Click(IDCANCEL); });
    });
    const std::vector<std::string> expected = {"请输入天数.", "请输入天数不合法.", "基础条件不能设置.", "|",
                                               "名称不能为空！", "组合条件为空，确认是否删除？"};
    EXPECT_EQ(said, expected);
    const UnionLists saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->name, CString("连涨"));
    EXPECT_EQ(saved[0]->unions.size(), 1u) << "the refused window added no union";
}

TEST_F(CombinedConditionEditorTest, EditingASavedListKeepsItsReservedFieldsAndAnEmptiedListGoes)
{
    ConditionUnionList kept;
    kept.name = "两个条件";
    auto entry = std::make_unique<ConditionUnion>();
    SetUnionMode(*entry, kUnionAll);
    entry->values[2] = 7;
    entry->values[3] = 9;
    for (const char* name : {"UPN", "KSTAR"}) {
        auto item = std::make_unique<ConditionItem>();
        item->formulaName = name;
        item->type = std::string(name) == "UPN" ? 2 : 8;
        item->op.code = item->type == 2 ? 8 : 10;
        item->period = 7;
        entry->items.push_back(std::move(item));
    }
    kept.unions.push_back(std::move(entry));
    ConditionUnionList other;
    other.CopyFrom(kept);
    other.name = "另一个";
    ASSERT_TRUE(union_file::WriteFile(union_file::DefaultPath(), {&kept, &other}));

    Open([&](DialogDriver& d) {
        // The first list loses KSTAR and becomes "any".
        Choose(d, "两个条件");
        OnNextDialog([](DialogDriver& editor) {
            SelectInEditor(editor, "[周线]五彩Ｋ线:KSTAR");
            editor.Click(CDlgUnionCondition::IDC_DELETE);
            editor.Click(CDlgUnionCondition::IDC_ANY);
            editor.Click(IDOK);
        });
        d.Click(CDlgConditionSelStock::IDC_EDIT_UNION);
        // The second loses both conditions and is confirmed away.
        Choose(d, "另一个");
        OnNextDialog([](DialogDriver& editor) {
            for (const char* text : {"[周线]条件选股:UPN", "[周线]五彩Ｋ线:KSTAR"}) {
                SelectInEditor(editor, text);
                editor.Click(CDlgUnionCondition::IDC_DELETE);
            }
            AnswerNextMessageBox(IDYES);
            editor.Click(IDOK);
        });
        d.Click(CDlgConditionSelStock::IDC_EDIT_UNION);
        d.Then([](DialogDriver& again) {
            EXPECT_EQ(FindItem(*FormulaTreeOf(again), "另一个"), nullptr) << "the emptied list is still in the tree";
            again.Click(IDCANCEL);
        });
    });
    const UnionLists saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const ConditionUnion& edited = *saved[0]->unions.at(0);
    EXPECT_EQ(saved[0]->name, CString("两个条件"));
    EXPECT_EQ(edited.mode, kUnionAny);
    EXPECT_EQ(edited.name, CString("下列条件之一成立"));
    EXPECT_EQ(edited.values[2], 7);
    EXPECT_EQ(edited.values[3], 9);
    ASSERT_EQ(edited.items.size(), 1u);
    EXPECT_EQ(edited.items[0]->formulaName, CString("UPN"));
    EXPECT_EQ(edited.items[0]->period, 7);
}

}  // namespace
