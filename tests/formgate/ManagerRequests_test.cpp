// The manager's side of the host's requests: each request type reaches its
// own service, 0x2000 saves the four trees, 0x100 acts on the manager and
// leaves a trace while there is no editor, QKShowExpression selects the
// formula in the tree of its kind, and the manager's 删除 button deletes the
// selected formula of the current tab into its recycle bin.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/FormulaManExports.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/editor/DlgFormulaEdit.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"

namespace {

using namespace formgate_test;

// Requests are sent through DispatchExpress or FormulaManExports to the manager that the
// ManagerTest fixture provides, and the tests look at what changed: the handler reached, files on
// disk, window states, tree selection or commands sent to the host. Handlers and the host window
// are registered through free functions, outside the fixture, so a test that sets them has to see
// them cleared again. The service count is taken from AddToAlarm, which must stay the last
// enumerator: a service placed after it would be missed both when handlers are registered and when
// they are cleared.
constexpr size_t kServices = static_cast<size_t>(ExpressService::AddToAlarm) + 1;

std::string RunLogText()
{
    std::ifstream file(ToNativePath(GetRunLogPath().GetString()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class ManagerRequestsTest : public ManagerTest {
protected:
    // The base fixture is taken down first, then each service gets an empty handler. The handlers
    // registered below hold a reference to a local variable of their test, so one left in place
    // would write to a dead stack slot when a later test dispatches.
    void TearDown() override
    {
        ManagerTest::TearDown();
        for (size_t s = 0; s < kServices; ++s)
            RegisterExpressHandler(static_cast<ExpressService>(s), {});
    }
};

TEST_F(ManagerRequestsTest, EachRequestTypeReachesItsOwnService)
{
    // Being optional, it can tell "no handler ran" apart from the service with value 0.
    std::optional<ExpressService> reached;
    for (size_t s = 0; s < kServices; ++s) {
        const auto service = static_cast<ExpressService>(s);
        // The service is captured by value because it changes with each pass, while the result is
        // captured by reference so that all handlers report to the same variable.
        RegisterExpressHandler(service, [&reached, service](int, ExpressRequest&) -> LRESULT {
            reached = service;
            return 0;
        });
    }
    using S = ExpressService;
    // Several types may share a service, as 0x701 and 0x801 do, or 0xB00 and 0xB01. Rows with
    // nullopt must reach no registered handler: 0x2000 and 0x100 are dealt with by the manager
    // itself, and 0x901 shows that a near neighbour of 0x900 is not taken for it.
    const std::pair<int, std::optional<S>> cases[] = {
        {0x200, S::FormulaUsage},      {0x300, S::ParamEdit},        {0x401, S::EmbedTree},
        {0xF00, S::NewFormula},        {0x701, S::SelectCondition},  {0x801, S::SelectCondition},
        {0x900, S::ConditionScreen},   {0x910, S::ImportFile},       {0x920, S::IndicatorScreen},
        {0x930, S::IntelligentScreen}, {0x950, S::TradeTest},        {0x960, S::TradeOptimize},
        {0xA00, S::ConditionScreenAlt}, {0xB00, S::BlockAnalysis},   {0xB01, S::BlockAnalysis},
        {0xC00, S::UniteAnalysis},     {0xD00, S::FindFormula},      {0xE00, S::AlarmManager},
        {0x1000, S::AddToAlarm},       {0x980, S::UnattendedScreen},        {0x901, std::nullopt},
        {0x940, std::nullopt},         {0x1900, std::nullopt},       {0x2000, std::nullopt},
        {0x3000, std::nullopt},        {0x100, std::nullopt},
    };
    for (const auto& [type, service] : cases) {
        // Without the reset, a type that reaches nothing would still show the service of the row
        // before.
        reached.reset();
        ExpressRequest request(type);
        DispatchExpress(*manager, 0, request);
        EXPECT_EQ(reached, service) << std::hex << "type 0x" << type;
    }
}

TEST_F(ManagerRequestsTest, RequestTwoThousandSavesTheFourTrees)
{
    ExpressRequest request(EXPRESS_REFRESH_TREES);
    EXPECT_EQ(DispatchExpress(*manager, 0, request), 0);
    // Each tree goes to its own file in the settings folder, named after its tab with the
    // extension .exp. The Ｋ in the last name is the full-width letter, so a plain K would look for
    // a different file.
    for (const char* name : {"技术指标", "交易系统", "条件选股", "五彩Ｋ线"})
        EXPECT_TRUE(std::filesystem::exists(
            ToNativePath(std::string(GetFolderPath(FOLDER_SETTING).GetString()) + name + ".exp")))
            << name;
}

TEST_F(ManagerRequestsTest, OpeningAFormulaOpensTheEditorAndHoldsTheManagersCommands)
{
    CWnd* remove = manager->GetDlgItem(CDlgFormulaMan::IDC_DELETE);
    ASSERT_NE(remove, nullptr);
    // No data is set on this request, which is how "no formula" is expressed.
    ExpressRequest none(EXPRESS_OPEN_FORMULA);
    DispatchExpress(*manager, 0, none);
    EXPECT_FALSE(remove->IsWindowEnabled()) << "no formula: the commands on one formula are off";

    CValue* entry = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("MACD"), 1, entry));
    ExpressRequest open(EXPRESS_OPEN_FORMULA);
    // The request carries the formula as a pointer to the table's own object.
    open.data = entry->GetFormula();
    DispatchExpress(*manager, 0, open);
    CDlgFormulaEdit* editor = manager->GetEditor();
    ASSERT_NE(editor, nullptr) << "the formula opens in the editor";
    EXPECT_TRUE(editor->IsWindowVisible());
    // The button is off here for another reason than above: a formula is present this time, but
    // the editor is open.
    EXPECT_FALSE(remove->IsWindowEnabled()) << "the manager's commands wait while the editor stands";
}

TEST_F(ManagerRequestsTest, ShowExpressionSelectsTheFormulaInTheTabOfItsKind)
{
    // The search text is a lower-case beginning of the name, so "kst" has to find KSTAR without an
    // exact or case-sensitive match.
    CExpression* found = FormulaManExports().ShowExpression(CString("kst"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName(), "KSTAR");
    // The index -1 asks for the current tab, while 0 and up name a fixed one. Comparing it with
    // FindTabTree(8) shows that the tab itself was switched, not just a selection made in a hidden
    // tree.
    CFormulaTreeCtrl* tree = manager->GetTabTree(-1);
    ASSERT_EQ(tree, manager->FindTabTree(8)) << "the colour K-line tab is current";
    EXPECT_TRUE(tree->IsWindowVisible());
    EXPECT_FALSE(manager->GetTabTree(0)->IsWindowVisible());
    // The selected item must hold the very object that was returned, not a formula of equal name.
    EXPECT_EQ(tree->GetItemFormula(tree->GetSelectedItem()), found);

    EXPECT_EQ(FormulaManExports().ShowExpression(CString("NOSUCH")), nullptr);
    EXPECT_EQ(manager->GetTabTree(-1), tree) << "no match changes no selection";
}

TEST_F(ManagerRequestsTest, TheDeleteButtonMovesTheSelectedFormulaToTheBin)
{
    CFormulaTreeCtrl* tree = manager->GetTabTree(0);
    ASSERT_NE(tree, nullptr);
    tree->ExpandAll(nullptr, TVE_EXPAND);
    HTREEITEM kdj = FindItem(*tree, "KDJ-随机指标");
    ASSERT_NE(kdj, nullptr);
    tree->SelectItem(kdj);
    tidemark::testing::MessageBoxSeen asked;
    // The answer has to be prepared before the click, because the question is asked while the
    // click is being handled. The text of the box is kept in asked for the check below.
    tidemark::testing::AnswerNextMessageBox(IDYES, &asked);
    CWnd* remove = manager->GetDlgItem(CDlgFormulaMan::IDC_DELETE);
    ASSERT_TRUE(remove && remove->IsWindowEnabled());
    tidemark::testing::Click(remove->m_hWnd, POINT{5, 5});
    // Lets messages still waiting in the queue run before the tree is read.
    tidemark::testing::DrainMessages();
    EXPECT_EQ(asked.text, "您真的确定删除公式\"KDJ-随机指标\"？(将删除到公式回收站里)");
    // The bin is a root item of the same tree, and the deleted formula must be the only thing
    // listed under it.
    EXPECT_EQ(TreeText(*tree, tree->FindRootItem(CString("回收站"))), "KDJ-随机指标");
}

// The linked-analysis request shows the program's one 联动分析 window: its
// command goes to the host, once per request, and no window of the
// library's own opens.
TEST_F(ManagerRequestsTest, TheLinkedAnalysisRequestAsksTheHostForItsWindow)
{
    class CCommandHost : public CTestHostWnd {
    public:
        std::vector<WPARAM> commands;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // The command is noted and then passed on to the base class, so the host window goes
            // on behaving as usual.
            if (message == WM_COMMAND)
                commands.push_back(wParam);
            return CTestHostWnd::WindowProc(message, wParam, lParam);
        }
    } host;
    ASSERT_TRUE(host.CreateHost());
    SetFormgateHostWindow(host.m_hWnd);
    ExpressRequest request(EXPRESS_UNITE_ANALYSIS);
    EXPECT_EQ(DispatchExpress(*manager, 0, request), 0);
    EXPECT_EQ(DispatchExpress(*manager, 0, request), 0);
    // The whole wParam is compared, so the high word must be zero and the low word the command
    // 30019. The queue is not drained first, which means each command has to arrive before its
    // DispatchExpress call returns.
    EXPECT_EQ(host.commands, (std::vector<WPARAM>{30019, 30019}));
    // The registered handle is cleared before the window is destroyed, so it never refers to a
    // window that is gone.
    SetFormgateHostWindow(nullptr);
    host.DestroyWindow();
}

}  // namespace
