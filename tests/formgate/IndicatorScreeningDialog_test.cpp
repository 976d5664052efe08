// Indicator screening as the request dispatcher opens it (0x920): the
// conditions collected in the embedded combined-condition list, or the
// editor's one condition, handed to the host with 30076; the run the host
// reads outlives the dialog until the host takes a later one.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/DlgIndicatorSelStock.h"
#include "formgate/tools/DlgUnionList.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/UnionFile.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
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

// Opens the indicator screening dialog through the request dispatcher, works it from a script and
// checks what reaches the host. Open queues the script, then dispatches the request, which returns
// once the dialog has closed; the script picks formulas with Choose, fills in operator and value,
// and starts the run. The fixture's host callback records each run in runs and answers with
// accept, which decides whether the run is kept. Answers to nested dialogs and message boxes must
// be queued before the click that raises them.
void Choose(DialogDriver& d, const char* text)
{
    HWND tabs = d.Item(CDlgIndicatorSelStock::IDC_TABS);
    HWND handle = tabs ? ::GetDlgItem(tabs, 1001) : nullptr;
    ASSERT_TRUE(handle);
    auto* tree = static_cast<CTreeCtrl*>(CWnd::FromHandle(handle));
    // The match is on the beginning of the text, so a name finds its item whatever description
    // follows. "MA" also fits MACD; the first one in the tree is taken.
    HTREEITEM item = FindItem(*tree, text);
    ASSERT_TRUE(item) << text << " not in the tree";
    tree->SelectItem(item);
}

std::string UnionPath() { return ToNativePath(union_file::DefaultPath().GetString()); }

// What the host saw of a run when it was handed over.
struct SeenRun {
    // Points at the live request, which may be read only while the run is kept. The other fields
    // are copies made during the handover and stay good afterwards.
    ScreeningRequest* request = nullptr;
    uint16_t flags = 0;
    std::vector<std::string> conditions;  // name:operator:value1
    std::vector<std::string> ranges;
    std::string target;
};

// Used both during the handover and after the dialog has closed, so equal results show that the
// request is still readable. An operator of 4 with value 5 on MA gives "MA:4:5"; the second value
// is not included.
std::vector<std::string> ConditionsOf(const ScreeningRequest& request)
{
    std::vector<std::string> seen;
    const auto add = [&](const ConditionItem& c) {
        seen.push_back(std::string(c.formulaName.GetString()) + ":" + std::to_string(c.op.code) + ":" +
                       c.op.value1.GetString());
    };
    // The list goes before the single condition when a request has both; with neither the result
    // is empty.
    if (request.unions)
        for (const auto& entry : request.unions->unions)
            for (const auto& item : entry->items)
                add(*item);
    else if (request.condition)
        add(*request.condition);
    return seen;
}

class IndicatorScreeningDialogTest : public ManagerTest {
protected:
    // SetUp calls this before it makes the manager, so the host window is already registered when
    // the manager opens.
    void BeforeManager() override
    {
        host.CreateHost();
        SetFormgateHostWindow(host.m_hWnd);
        std::remove(UnionPath().c_str());
        host.onCompileData = [this](WPARAM code, LPARAM data) -> LRESULT {
            if (code == COMPILE_DATA_SCREEN_TO_BLOCK && data) {
                // The host's block dialog picked "自选股1".
                CString block("自选股1");
                // The block name is a local, so its address is good only until this call returns.
                // The dialog gets its answer while it is still waiting in its own message to the
                // host.
                SendCompileData(reinterpret_cast<CWnd*>(data)->m_hWnd, SCREEN_NOTIFY_RUN_INTO_BLOCK,
                                reinterpret_cast<LPARAM>(&block));
                return 0;
            }
            if (code != COMPILE_DATA_SCREEN_INDICATOR)
                return 0;
            auto* request = reinterpret_cast<ScreeningRequest*>(data);
            SeenRun run{request, request->flags, ConditionsOf(*request)};
            for (void* p : *request->ranges)
                run.ranges.emplace_back(static_cast<StockRangeItem*>(p)->name.GetString());
            // Set only for a run into a block, where it points to the block's name; otherwise
            // target stays empty.
            if (request->job)
                run.target = static_cast<CString*>(request->job)->GetString();
            // Recorded before the answer is given, so refused runs are counted in runs as well.
            runs.push_back(run);
            return accept;
        };
    }
    void TearDown() override
    {
        // The manager closes first, while the host window it was opened with still exists.
        ManagerTest::TearDown();
        host.DestroyWindow();
        // Saved conditions and settings would carry over into the next test. The null key in the
        // call below deletes the whole screening section, not one value.
        std::remove(UnionPath().c_str());
        ::WritePrivateProfileStringA(kScreeningSection, nullptr, nullptr, FormgateProfilePath().GetString());
    }

    void Open(std::function<void(DialogDriver&)> script)
    {
        // Queued first, because the dispatch below does not return until the dialog is closed.
        OnNextDialog(std::move(script));
        ExpressRequest request(EXPRESS_INDICATOR_SCREEN);
        // The dialog is reachable through this slot while it is open, and the slot is null again
        // afterwards.
        request.data = &screening;
        request.owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(host.m_hWnd));
        DispatchExpress(*manager, 0, request);
        EXPECT_EQ(screening, nullptr) << "the out slot outlives the dialog";
    }
    // Usable only inside a script, while screening is set.
    CDlgUnionList& ListOf() { return static_cast<CDlgIndicatorSelStock*>(screening)->UnionList(); }
    // Goes to the embedded list directly, since its buttons belong to the list and not to the
    // dialog. SendMessage returns when the click has been handled, so a script can go on at once.
    void ClickInList(int id) { ListOf().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    CTestHostWnd host;
    CWnd* screening = nullptr;
    std::vector<SeenRun> runs;
    LRESULT accept = 1;
};

TEST_F(IndicatorScreeningDialogTest, TheListsConditionsAreHandedOverAndOutliveTheDialog)
{
    MessageBoxSeen repeated;
    Open([&](DialogDriver& d) {
        Choose(d, "MA");
        d.Select(1465, 4);  // 上穿
        d.SetText(1258, "5");
        ClickInList(CDlgUnionList::IDC_ADD);
        // The same indicator line again is refused.
        AnswerNextMessageBox(IDOK, &repeated);
        // Nothing was changed since the first click, so this is the same MA:4:5; the two
        // conditions expected below show that it was not added.
        ClickInList(CDlgUnionList::IDC_ADD);
        Choose(d, "KDJ");
        d.Select(1465, 0);  // 大于
        d.SetText(1258, "80");
        ClickInList(CDlgUnionList::IDC_ADD);
        // A formula chosen in the tree does not replace the list.
        Choose(d, "BOLL");
        d.Click(IDOK);
    });
    EXPECT_EQ(repeated.text, "条件重复，请重新选择！");
    ASSERT_EQ(runs.size(), 1u);
    // A run from the list has kScreenUnions without kScreenSingle.
    EXPECT_EQ(runs[0].flags & (kScreenSingle | kScreenUnions | kScreenTechSort), kScreenUnions);
    EXPECT_EQ(runs[0].conditions, (std::vector<std::string>{"MA:4:5", "KDJ:0:80"}));
    EXPECT_EQ(runs[0].ranges, (std::vector<std::string>{"上证Ａ股", "深证Ａ股"}));
    EXPECT_EQ(runs[0].request->date, TodayDate());
    // The dialog is gone; the host still reads the run it was handed.
    EXPECT_EQ(HandedScreeningRunCount(), 1u);
    EXPECT_EQ(ConditionsOf(*runs[0].request), runs[0].conditions);

    // A refused run was never read and goes; the accepted one stays.
    accept = 0;
    // The list starts empty in a new dialog, so the formula chosen in the tree is run by itself.
    Open([&](DialogDriver& d) {
        Choose(d, "MA");
        d.Click(IDOK);
    });
    EXPECT_EQ(HandedScreeningRunCount(), 1u);
    // Reads the first request again: the refusal must release the new run and leave this one
    // untouched.
    EXPECT_EQ(ConditionsOf(*runs[0].request), runs[0].conditions);
    // A later accepted run means the earlier has stopped: only it stays.
    accept = 1;
    Open([&](DialogDriver& d) {
        Choose(d, "KDJ");
        d.Click(IDOK);
    });
    EXPECT_EQ(HandedScreeningRunCount(), 1u);
    // Three were handed over, the refused one included, although just one is still held.
    ASSERT_EQ(runs.size(), 3u);
    // From here on the requests of the first two runs are gone, so only the last may be read.
    EXPECT_EQ(ConditionsOf(*runs[2].request).size(), 1u);
}

TEST_F(IndicatorScreeningDialogTest, OneConditionRunsAloneWithTheBoxesFlagsAndIntoAChosenBlock)
{
    std::string runText;
    Open([&](DialogDriver& d) {
        // The settings tick exact rights and the history; the box here says no.
        OnNextDialog([](DialogDriver& settings) {
            settings.Check(7106);
            settings.Check(7048);
            settings.Click(IDCANCEL);
        });
        // Opens the settings and returns when they are closed, so the text read next already
        // reflects them.
        d.Click(CDlgIndicatorSelStock::IDC_RANGES);
        runText = d.Text(CDlgIndicatorSelStock::IDC_RUN_TEXT);
        Choose(d, "MA");
        d.Select(1465, 3);  // 介于
        d.SetText(1258, "1");
        d.SetText(1278, "2");
        // Starts the run without OK: the dialog asks the host for a block, the callback answers
        // with 自选股1, and the run arrives with that name as its target.
        d.Click(CDlgIndicatorSelStock::IDC_INTO_BLOCK);
    });
    // Only the beginning is compared; the period that follows is left open.
    EXPECT_EQ(runText.rfind("使用历史时段选股!\r\n选股时段为：", 0), 0u) << runText;
    ASSERT_EQ(runs.size(), 1u);
    // A single condition sets kScreenSingle and kScreenUnions together, so it is kScreenSingle
    // that tells it from a list. The mask includes kScreenExactRights to show that it is absent.
    EXPECT_EQ(runs[0].flags & (kScreenSingle | kScreenUnions | kScreenExactRights | kScreenHistory),
              kScreenSingle | kScreenUnions | kScreenHistory);
    EXPECT_EQ(runs[0].conditions, std::vector<std::string>{"MA:3:1"});
    // The upper bound of 介于 is checked here because ConditionsOf leaves it out.
    EXPECT_EQ(runs[0].request->condition->op.value2, CString("2"));
    EXPECT_EQ(runs[0].target, "自选股1");
}

TEST_F(IndicatorScreeningDialogTest, NothingChosenSendsNothing)
{
    MessageBoxSeen said;
    Open([&](DialogDriver& d) {
        AnswerNextMessageBox(IDOK, &said);
        d.Click(IDOK);
        // The refused OK leaves the dialog open, so it has to be cancelled for Open to return.
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(said.text, "请输入选股条件再执行,谢谢！");
    EXPECT_TRUE(runs.empty());
}

TEST_F(IndicatorScreeningDialogTest, TheListsSavedConditionsGoToUnionExpAndComeBack)
{
    Open([&](DialogDriver& d) {
        Choose(d, "MA");
        d.Select(1465, 1);
        d.SetText(1258, "3");
        ClickInList(CDlgUnionList::IDC_ADD);
        // The proposed name is the conditions' names.
        std::string proposed;
        OnNextDialog([&](DialogDriver& name) {
            proposed = name.Text(1177);
            name.SetText(1177, "均线");
            name.Click(IDOK);
        });
        ClickInList(CDlgUnionList::IDC_SAVE);
        EXPECT_EQ(proposed, "MA");
        // Saving under the same name asks first; No keeps the old one.
        MessageBoxSeen asked;
        OnNextDialog([](DialogDriver& name) {
            name.SetText(1177, "均线");
            name.Click(IDOK);
        });
        // Saving now raises two windows in turn, the name dialog and then the question, and both
        // answers must be waiting before the click.
        AnswerNextMessageBox(IDNO, &asked);
        ClickInList(CDlgUnionList::IDC_SAVE);
        EXPECT_EQ(asked.text, "有重名,请确认是否覆盖?");
        // Cancelling starts no run and does not undo the save, which the file read below shows.
        d.Click(IDCANCEL);
    });
    std::optional<UnionLists> saved = union_file::ReadFile(union_file::DefaultPath());
    ASSERT_TRUE(saved);
    // Still one entry: answering No neither replaced the saved list nor added a second of that
    // name.
    ASSERT_EQ(saved->size(), 1u);
    EXPECT_EQ((*saved)[0]->name, CString("均线"));

    // The next opening loads it into the current list and runs it.
    Open([&](DialogDriver&) {
        // With one saved list the dialog's own selection is enough, so the script just confirms
        // it.
        OnNextDialog([](DialogDriver& pick) { pick.Click(IDOK); });
        ClickInList(CDlgUnionList::IDC_LOAD);
        ::SendMessage(screening->m_hWnd, WM_COMMAND, IDOK, 0);
    });
    // The first opening was cancelled, so this run comes from the second. Its operator 1 and value
    // 3 were never entered there and can only come from the file.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].conditions, std::vector<std::string>{"MA:1:3"});
}

}  // namespace
