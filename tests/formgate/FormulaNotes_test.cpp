// The editor's small dialogs: the default period among the periods left
// allowed, and the function browser listing the built-in functions by
// category and inserting the chosen one into the editor's view.

#include "formgate/editor/DlgDisablePeriod.h"

#include <gtest/gtest.h>

#include <string>

#include "formgate/editor/DlgFunctionMan.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/ComboBox.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/support/Pictures.h"

namespace {

using namespace formgate_test;
namespace tt = tidemark::testing;

// Runs the real dialog as a modeless window, so a test can click its boxes and read the combo
// between clicks. Each test gets a new dialog object.
class PeriodDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(dialog.Create(CDlgDisablePeriod::IDD, nullptr));
        dialog.ShowWindow(SW_SHOW);
        tt::DrainMessages();
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        tt::ClearPendingHooks();
        tt::DrainMessages();
    }
    // Ticks or unticks a period's box as a click does.
    void Toggle(int index)
    {
        // The period boxes have consecutive ids, so an index from 0 picks one: 2 is the 5 minute
        // period and 6 the daily one.
        tt::DialogDriver(dialog.m_hWnd).Click(static_cast<int>(CDlgDisablePeriod::IDC_FIRST_PERIOD) + index);
        tt::DrainMessages();
    }
    std::string Chosen()
    {
        auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(CDlgDisablePeriod::IDC_DEFAULT_PERIOD));
        CString text;
        // With nothing selected GetCurSel gives -1, which is no valid index for GetLBText, so the
        // text stays empty and "" stands for no choice.
        if (combo->GetCurSel() >= 0)
            combo->GetLBText(combo->GetCurSel(), text);
        return text.GetString();
    }
    int Offered() { return static_cast<CComboBox*>(dialog.GetDlgItem(CDlgDisablePeriod::IDC_DEFAULT_PERIOD))->GetCount(); }

    CDlgDisablePeriod dialog;
};

TEST_F(PeriodDialogTest, TheDefaultPeriodIsChosenAmongTheAllowedOnes)
{
    EXPECT_EQ(Chosen(), "日线");
    EXPECT_EQ(dialog.GetDefaultPeriod(), 64);
    // Ten periods are offered at first. Forbidding one that is not chosen leaves nine and keeps
    // the choice.
    Toggle(2);  // 5分钟线 not allowed: daily stays chosen
    EXPECT_EQ(Offered(), 9);
    EXPECT_EQ(Chosen(), "日线");
    tt::SaveWindowPng(dialog.m_hWnd, testing_support::PicturePath("period-dialog.png"));
    // Forbidding the chosen period does not move the choice to a neighbour: the combo is left
    // empty and the code is 0.
    Toggle(6);  // daily itself not allowed: nothing is chosen
    EXPECT_EQ(Chosen(), "");
    EXPECT_EQ(dialog.GetDefaultPeriod(), 0);
    // OK without a default asks for one and stays.
    tt::MessageBoxSeen asked;
    // The answer is queued before OK is clicked, because the message box opens during that click.
    tt::AnswerNextMessageBox(IDOK, &asked);
    tt::DialogDriver(dialog.m_hWnd).Click(IDOK);
    tt::DrainMessages();
    EXPECT_EQ(asked.text, "请选择默认周期，谢谢！");
    EXPECT_EQ(asked.caption, "禁用周期");
    EXPECT_TRUE(dialog.IsWindowVisible());
    Toggle(6);  // daily allowed again while nothing is chosen: daily
    EXPECT_EQ(Chosen(), "日线");
    Toggle(8);
    EXPECT_EQ(Chosen(), "日线");

    struct Case {
        const char* name;
        uint16_t code;
    };
    // Each known period has a bit of its own, such as 8 for 15分钟线, and 0 stands for a name that is
    // empty or unknown. The blanks around 周线 belong to the name being looked up.
    const Case codes[] = {{"分笔成交", 1}, {"15分钟线", 8}, {" 周线 ", 128}, {"多日线", 512}, {"", 0}, {"年线", 0}};
    for (const Case& c : codes)
        EXPECT_EQ(CDlgDisablePeriod::PeriodCode(c.name), c.code) << c.name;
    // Boxes 2 and 8 are still forbidden here, so a count of ten shows that Reset allowed them
    // again.
    dialog.Reset();
    EXPECT_EQ(Offered(), 10);
    EXPECT_EQ(Chosen(), "日线");
}

// A stand-in for the editor's source view: keeps what it is asked to insert.
class CInsertTarget : public CWnd {
public:
    std::string text;
    int caret = -1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 0x467) {
            // Must match the layout the sender uses, a short followed by a pointer, since the
            // message carries nothing but an address.
            struct Record {
                short caret;
                void* text;
            };
            const auto* record = reinterpret_cast<const Record*>(lParam);
            caret = record->caret;
            // The characters are copied out during the call, so the test does not depend on how
            // long the sender keeps its string.
            text = static_cast<CString*>(record->text)->GetString();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(FunctionBrowser, CategoriesListTheirFunctionsAndInsertPutsOneInTheEditor)
{
    EnsureGui();
    auto* builtins = new CSymbolMap;
    RegisterBuiltinFunctions(&builtins);
    ASSERT_NE(builtins, nullptr);
    CWnd editor;
    ASSERT_TRUE(editor.CreateEx(0, nullptr, "editor", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    CInsertTarget view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, editor.m_hWnd, nullptr));
    CDlgFunctionMan* browser = nullptr;
    int all = 0;
    // Counts what category 0 should list. An id with its top bit set turns negative as int16_t,
    // for instance 0x8001 becomes -32767, and is left out; values that are no functions give null.
    builtins->ForEach([&](const CString&, CValue* value) {
        if (CFunExpresion* function = CFunExpresion::FromValue(value); function && static_cast<int16_t>(function->GetId()) >= 0)
            ++all;
    });
    // The browser shows itself through its own loop: the user's part runs inside it.
    bool ran = false;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        ran = true;
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->Categories().GetItemCount(), 12);
        EXPECT_EQ(browser->Categories().GetItemText(11, 0), "绘图函数");
        EXPECT_EQ(browser->Functions().GetItemCount(), all) << "category 0: every function but the extensions";

        // The drawing category, chosen as a click chooses it.
        browser->Categories().SetItemState(11, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // The list view reports the selection change while SetItemState runs, so the function list
        // is already refilled here. A count below the full one shows that the category really
        // filters.
        const int drawing = browser->Functions().GetItemCount();
        ASSERT_GT(drawing, 0);
        ASSERT_LT(drawing, all);
        int chosen = -1;
        for (int i = 0; i < drawing; ++i) {
            // The item data is a pointer to a function in the builtins map, so the map must
            // outlive the browser.
            auto* function = reinterpret_cast<CFunExpresion*>(browser->Functions().GetItemData(i));
            EXPECT_EQ(function->GetCategory(), 11) << function->GetName().GetString();
            if (chosen < 0 && function->GetArgCount() == 2)
                chosen = i;
        }
        ASSERT_GE(chosen, 0) << "a drawing function with two arguments";
        auto* function = reinterpret_cast<CFunExpresion*>(browser->Functions().GetItemData(chosen));
        browser->Functions().SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Setting the selected state does not move the selection mark, so both are set, as a real
        // click would leave them.
        browser->Functions().SetSelectionMark(chosen);
        EXPECT_EQ(browser->GetHelpText(), function->GetHelpText());
        d.GrabPng(testing_support::PicturePath("function-browser.png"));
        d.Click(CDlgFunctionMan::IDC_INSERT);
        CString expected;
        const int caret = function->GetInsertText(&expected);
        EXPECT_EQ(view.text, expected.GetString());
        EXPECT_EQ(view.caret, caret);
        EXPECT_TRUE(::IsWindow(d.hwnd())) << "the browser stays open";
        // 关闭 destroys it and clears the editor's pointer.
        d.Click(IDCANCEL);
    });
    // The browser gets the address of this very variable and sets it to null when closed, as
    // checked below. Assigning it before CreateAndShow lets the script use it.
    browser = new CDlgFunctionMan(&editor, &view, builtins, nullptr, &browser);
    ASSERT_TRUE(browser->CreateAndShow());
    tt::DrainMessages();
    // Without this check a script that was not run would let the test pass with its expectations
    // unchecked.
    EXPECT_TRUE(ran) << "the browser did not come";
    EXPECT_EQ(browser, nullptr);
    // The child view goes before its parent editor, and the function map is deleted after both,
    // once nothing points into it.
    view.DestroyWindow();
    editor.DestroyWindow();
    CSymbolMap::DeleteAll(builtins, true);
    tt::DrainMessages();
}

}  // namespace
