// The condition picker ("选择指标") as the request dispatcher opens it: for
// each kind of request the formula chosen reaches the place the type names
// (the request itself, the host's ranking report, the host's chart), a
// cancelled ranking picker still answers the report, the tree offers the
// kinds asked for, and the combined-condition editors get back the
// condition the user changed.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/ConditionEditor.h"
#include "formgate/tools/DlgSelCondition.h"
#include "formgate/tools/ScreeningHost.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/Expression.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/formgate/ModalTimeout.h"

namespace {

using namespace formgate_test;
using tidemark::testing::DialogDriver;

// Looks the tree up in two steps, since it is a child of the tab control and not of the dialog
// itself. Null comes back when either window is missing.
CTreeCtrl* TreeOf(DialogDriver& d)
{
    HWND tabs = d.Item(CDlgSelCondition::IDC_TABS);
    HWND tree = tabs ? ::GetDlgItem(tabs, 1001) : nullptr;
    return tree ? static_cast<CTreeCtrl*>(CWnd::FromHandle(tree)) : nullptr;
}

// Walks the top-level siblings only, in display order, so callers can compare both the set of
// kinds and their order. The texts are copied, which lets them be checked after the dialog and its
// tree are gone. An empty tree gives an empty vector.
std::vector<std::string> RootTexts(CTreeCtrl& tree)
{
    std::vector<std::string> roots;
    for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root))
        roots.emplace_back(tree.GetItemText(root).GetString());
    return roots;
}

class ConditionPickerTest : public ManagerTest {
protected:
    void BeforeManager() override
    {
        host.CreateHost();
        SetFormgateHostWindow(host.m_hWnd);
        // Records each message in arrival order and answers 0. The tests read the list once the
        // picker has closed.
        host.onCompileData = [this](WPARAM code, LPARAM data) -> LRESULT {
            sent.push_back({code, data});
            return 0;
        };
    }
    void TearDown() override
    {
        // The base teardown runs first, while the host window registered in BeforeManager still
        // exists; only then is the window destroyed.
        ManagerTest::TearDown();
        host.DestroyWindow();
    }

    // The picker opened the way the program's request opens it; the script runs inside.
    void Open(ExpressRequest& request, std::function<void(DialogDriver&)> script)
    {
        // The script has to be queued before the dispatch, because the dispatch runs the dialog
        // modally and returns only once it has closed.
        tidemark::testing::OnNextDialog(std::move(script));
        // Stays in scope until the end of the method, so Fired below is read while the guard is
        // still alive.
        const ModalTimeout timeout(std::chrono::seconds(20));
        EXPECT_EQ(DispatchExpress(*manager, 0, request), 0);
        EXPECT_FALSE(ModalTimeout::Fired()) << "the script left the picker open";
    }

    // Gives the table's own formula object, or null when the name and type pair is not found or
    // has no entry. The tests compare this pointer by identity with what the picker delivers.
    CExpression* Formula(const char* name, uint8_t type)
    {
        CValue* entry = nullptr;
        return LookupFormula(&table.Formulas(), name, type, entry) && entry ? entry->GetFormula() : nullptr;
    }

    // One message to the host. The data is either a formula pointer cast to LPARAM or
    // kIndicatorSortCancelled.
    struct Sent {
        WPARAM code;
        LPARAM data;
    };
    CTestHostWnd host;
    std::vector<Sent> sent;
};

TEST_F(ConditionPickerTest, TheChosenFormulaGoesWhereTheRequestTypeSays)
{
    struct Case {
        int32_t type;
        const char* formula;
        WPARAM report;    // "Compile Data" to the host, 0: none
        WPARAM drag;      // "Compile Drag Data" to the host, 0: none
        bool intoRequest;  // the request's data takes the formula
    };
    // Each row names one destination. For 0x711, choosing MA must leave the sent list empty, put
    // one drag with code 0x1004 and MA's pointer in the host, and leave the request's data without
    // a formula.
    const Case cases[] = {
        {0x721, "MACD", COMPILE_DATA_INDICATOR_SORT, 0, false},
        {0x731, "MACD", COMPILE_DATA_INDICATOR_SORT_ALT, 0, false},
        {0x711, "MA", 0, 0x1004, false},  // main-chart indicators only
        {0x701, "MACD", 0, 0x1003, false},
        {0x801, "MACD", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "type 0x" << c.type);
        CExpression* chosen = Formula(c.formula, 1);
        ASSERT_NE(chosen, nullptr);
        // The host serves all the cases, so its records are emptied each time. Otherwise the
        // message left by 0x721 would make the count 2 for 0x731.
        sent.clear();
        host.drags.clear();
        ExpressRequest request(c.type);
        CString title("请选择技术指标");
        // The request holds only a pointer, so the title has to outlive the Open call.
        request.text = &title;
        std::string caption;
        Open(request, [&](DialogDriver& d) {
            caption = d.Caption();
            CTreeCtrl* tree = TreeOf(d);
            if (HTREEITEM item = FindItem(*tree, c.formula))
                tree->SelectItem(item);
            else
                ADD_FAILURE() << "no " << c.formula << " in the tree";
            d.Click(IDOK);
        });
        EXPECT_EQ(caption, "请选择技术指标");
        if (c.report) {
            // The count is asserted before indexing, and it also catches a formula reported twice.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].code, c.report);
            EXPECT_EQ(sent[0].data, reinterpret_cast<LPARAM>(chosen));
        } else {
            EXPECT_TRUE(sent.empty());
        }
        if (c.drag) {
            ASSERT_EQ(host.drags.size(), 1u);
            EXPECT_EQ(host.drags[0].code, c.drag);
            EXPECT_EQ(host.drags[0].lParam, reinterpret_cast<LPARAM>(chosen));
        } else {
            EXPECT_TRUE(host.drags.empty());
        }
        // Checked for every row, so a formula that went to the host must not show up in the
        // request as well.
        EXPECT_EQ(request.data.Formula(), c.intoRequest ? chosen : nullptr);
    }
}

TEST_F(ConditionPickerTest, ACancelledRankingPickerAnswersTheReportAndOthersSayNothing)
{
    for (const int32_t type : {0x721, 0x731, 0x701, 0x801}) {
        SCOPED_TRACE(testing::Message() << std::hex << "type 0x" << type);
        sent.clear();
        ExpressRequest request(type);
        Open(request, [](DialogDriver& d) { d.Click(IDCANCEL); });
        // The two ranking types answer with their own code even on cancel, with the cancelled
        // marker in place of a formula pointer.
        if (type == 0x721 || type == 0x731) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].code, type == 0x721 ? COMPILE_DATA_INDICATOR_SORT : COMPILE_DATA_INDICATOR_SORT_ALT);
            EXPECT_EQ(sent[0].data, kIndicatorSortCancelled);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_FALSE(request.data);
    }
}

TEST_F(ConditionPickerTest, TheTreeOffersTheKindsTheTypeNamesAndStartsOnTheGivenFormula)
{
    std::vector<std::string> indicators, every;
    std::string selected;
    ExpressRequest technical(0x721);
    Open(technical, [&](DialogDriver& d) {
        indicators = RootTexts(*TreeOf(d));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(indicators, std::vector<std::string>{"技术指标"});

    ExpressRequest screening(0x806);  // screening formulas and trading systems
    // A formula already in the request is the picker's starting selection, so it is set before
    // opening.
    screening.data = Formula("MTX", 4);
    Open(screening, [&](DialogDriver& d) {
        every = RootTexts(*TreeOf(d));
        CTreeCtrl* tree = TreeOf(d);
        selected = tree->GetItemText(tree->GetSelectedItem()).GetString();
        // OK is pressed without touching the tree, so the result depends on the initial selection
        // alone.
        d.Click(IDOK);
    });
    EXPECT_EQ(every, (std::vector<std::string>{"条件选股", "交易系统"}));
    // A match at position 0 is a prefix test, which allows the item's text to go on after the
    // formula's name.
    EXPECT_EQ(selected.rfind("MTX", 0), 0u) << selected;
    EXPECT_EQ(screening.data.Formula(), Formula("MTX", 4)) << "OK keeps the formula it started on";
}

TEST_F(ConditionPickerTest, OkWithoutAFormulaAsksForOneAndStaysOpen)
{
    tidemark::testing::MessageBoxSeen asked;
    bool stayed = false;
    ExpressRequest request(0x721);
    Open(request, [&](DialogDriver& d) {
        CTreeCtrl* tree = TreeOf(d);
        tree->SelectItem(tree->GetRootItem());  // the root, no formula
        // The answer is armed before the click, because the message box opens and closes inside
        // it.
        tidemark::testing::AnswerNextMessageBox(IDOK, &asked);
        d.Click(IDOK);
        // Sampled between OK and Cancel, the one moment that shows whether OK left the dialog
        // open.
        stayed = ::IsWindow(d.hwnd());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(asked.text, CDlgSelCondition::kChooseFormula);
    EXPECT_EQ(asked.caption, " 提示 ");
    EXPECT_TRUE(stayed);
    // A single entry proves that the refused OK sent nothing to the host.
    ASSERT_EQ(sent.size(), 1u) << "only the cancel's answer";
    EXPECT_EQ(sent[0].data, kIndicatorSortCancelled);
}

// The combined-condition editors open the picker on one condition: it
// starts where the condition stands and gives back what the user set.
TEST_F(ConditionPickerTest, EditingAConditionShowsItAndGivesBackTheChange)
{
    // The condition goes in as type 1, period 7, operator 0 and value 20. The script changes just
    // the operator to 1 and the value to 80, so name, type and period must come back as they were.
    ConditionItem start;
    start.formulaName = "KDJ";
    start.type = 1;
    start.period = 7;  // 周线
    start.op.code = 0;
    start.op.value1 = "20";
    CDlgSelCondition picker(manager, nullptr);
    picker.SetMode(CDlgSelCondition::kEditCondition);
    // Mode and condition are set before DoModal, as the script reads them from the controls once
    // the dialog is up.
    picker.SetCondition(start);
    std::string caption, period, value, selected;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        caption = d.Caption();
        period = d.Text(CConditionEditor::IDC_PERIOD);
        value = d.Text(CConditionEditor::IDC_VALUE1);
        CTreeCtrl* tree = TreeOf(d);
        selected = tree->GetItemText(tree->GetSelectedItem()).GetString();
        d.Select(CConditionEditor::IDC_OPERATOR, 1);  // 小于
        d.SetText(CConditionEditor::IDC_VALUE1, "80");
        d.Click(IDOK);
    });
    ASSERT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(caption, "选择条件");
    EXPECT_EQ(period, "周线");
    EXPECT_EQ(value, "20");
    EXPECT_EQ(selected.rfind("KDJ", 0), 0u) << selected;
    // A reference into the picker, which is still in scope after its window has closed.
    const ConditionItem& got = picker.GetCondition();
    EXPECT_EQ(got.formulaName, CString("KDJ"));
    EXPECT_EQ(got.type, 1);
    EXPECT_EQ(got.period, 7);
    EXPECT_EQ(got.op.code, 1);
    EXPECT_EQ(got.op.value1, CString("80"));
}

TEST_F(ConditionPickerTest, EditingWithNothingChosenAsksForAFormula)
{
    // No condition is given here, so the picker starts with nothing to edit and OK has no formula
    // to take.
    CDlgSelCondition picker(manager, nullptr);
    picker.SetMode(CDlgSelCondition::kEditCondition);
    tidemark::testing::MessageBoxSeen asked;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        // The fundamental root stands last, after every formula kind.
        std::vector<std::string> roots = RootTexts(*TreeOf(d));
        EXPECT_EQ(roots.back(), "当前<基本面/行情>选股");
        tidemark::testing::AnswerNextMessageBox(IDOK, &asked);
        d.Click(IDOK);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(picker.DoModal(), IDCANCEL);
    EXPECT_EQ(asked.text, CDlgSelCondition::kChooseFormula);
    // INT_MIN is the type of a condition that was never filled in; neither the refused OK nor the
    // cancel may change it.
    EXPECT_EQ(picker.GetCondition().type, INT_MIN);
}

}  // namespace
