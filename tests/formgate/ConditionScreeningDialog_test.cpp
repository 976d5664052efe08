// The condition screening dialog against a host window that plays the
// program's part: the request the host is handed for a formula chosen in
// the tree, the hits it reports becoming the block "条件选股" in hit order,
// a run without hits leaving the old block, a stop asked for and reported,
// the settings shown before the first run, and the automatic screening's
// cycle over the saved combined conditions.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/DlgConditionSelStock.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/UnionFile.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/TimerClock.h"
#include "platform/window/detail/TimerClock.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/formgate/ModalTimeout.h"

namespace {

using namespace formgate_test;
using tidemark::testing::DialogDriver;
namespace fs = std::filesystem;

// Each test opens the dialog modally through Open, whose script clicks in it while a lambda in
// `host.onCompileData` answers what the dialog sends. On COMPILE_DATA_SCREEN the lambda plays the
// calculation: Report sends hits, misses and the end back to the window in `screening`. Open
// returns once the dialog has closed, so the checks on block files, drags and captured texts come
// after it. The automatic tests keep this host and add saved lists, intervals in the profile and a
// manual clock that times the runs.
std::string BlockPath(const char* name)
{
    return ToNativePath(std::string(GetFolderPath(FOLDER_MARKET_BLOCK).GetString()) + name + ".blk");
}

// A missing file reads as an empty string. No BlockBytes result equals that, since even a block
// without stocks has its four leading bytes, so a block that was not written fails the comparison.
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The bytes expected in a block file: the int32 888, then eight bytes per stock, two of market and
// six of code characters, with no count. Two stocks make 4 + 2 * 8 = 20 bytes. Comparing whole
// files therefore checks the order of the stocks too.
std::string BlockBytes(const std::vector<const CStockInfo*>& stocks)
{
    std::string bytes(4, '\0');
    const int32_t magic = 888;
    std::memcpy(bytes.data(), &magic, 4);
    for (const CStockInfo* stock : stocks) {
        bytes.append(reinterpret_cast<const char*>(&stock->m_code.m_wMarket), 2);
        bytes.append(stock->m_code.m_szCode, 6);
    }
    return bytes;
}

// The dialog's formula tree: the tab control's child.
CTreeCtrl* TreeOf(DialogDriver& d)
{
    HWND tabs = d.Item(CDlgConditionSelStock::IDC_TABS);
    HWND tree = tabs ? ::GetDlgItem(tabs, 1001) : nullptr;
    // Null when the tab control or its child 1001 is missing; Choose asserts on that before it
    // uses the tree.
    return tree ? static_cast<CTreeCtrl*>(CWnd::FromHandle(tree)) : nullptr;
}

// Selects the item found by its text. A failed ASSERT leaves only this function: the calling
// script goes on to its next step, with whatever was selected before.
void Choose(DialogDriver& d, const char* text)
{
    CTreeCtrl* tree = TreeOf(d);
    ASSERT_TRUE(tree);
    HTREEITEM item = FindItem(*tree, text);
    ASSERT_TRUE(item) << text << " not in the tree";
    tree->SelectItem(item);
}

class ConditionScreeningDialogTest : public ManagerTest {
protected:
    void BeforeManager() override
    {
        host.CreateHost();
        // The window must exist before its handle is published here.
        SetFormgateHostWindow(host.m_hWnd);
        // Not in code order: the block keeps the order of the hits.
        for (const char* code : {"600003", "600001", "600002"}) {
            auto stock = std::make_unique<CStockInfo>();
            stock->m_code.Set(0x1101, code);
            stocks.push_back(std::move(stock));
        }
        // A block left by an earlier test could pass for this run's result, or for one that was
        // wrongly written.
        std::remove(BlockPath(CDlgConditionSelStock::kResultBlock).c_str());
        // Makes the next start count as the first again, so that the settings dialog comes up and
        // takes the script the tests queue for it.
        CDlgConditionSelStock::ForgetFirstRun();
    }
    void TearDown() override
    {
        // The base goes first, so the host window still exists while the manager is taken down.
        ManagerTest::TearDown();
        host.DestroyWindow();
    }

    // Reports the stocks of the indices as hits (others as misses), then the end.
    void Report(const std::vector<int>& hits)
    {
        // One progress record and one hit serve every message and die with this call, so their
        // contents hold only during each send.
        ScreeningProgress progress;
        ScreeningHit hit;
        progress.total = static_cast<int32_t>(stocks.size());
        progress.hit = &hit;
        for (size_t i = 0; i < stocks.size(); ++i) {
            progress.index = static_cast<int32_t>(i);
            const bool selected = std::find(hits.begin(), hits.end(), static_cast<int>(i)) != hits.end();
            // A miss is reported with a null stock, which also clears the previous hit from the
            // shared record.
            hit.stock = selected ? stocks[i].get() : nullptr;
            SendCompileData(screening->m_hWnd, selected ? SCREEN_NOTIFY_HIT : SCREEN_NOTIFY_PROGRESS,
                            reinterpret_cast<LPARAM>(&progress));
        }
        SendCompileData(screening->m_hWnd, SCREEN_NOTIFY_DONE, 0);
    }

    // Opens the dialog the way the program's command does; the script runs inside.
    void Open(std::function<void(DialogDriver&)> script, int type = EXPRESS_CONDITION_SCREEN)
    {
        // Queued before the dispatch, because the dispatch runs the dialog and comes back only
        // when it has closed.
        tidemark::testing::OnNextDialog(std::move(script));
        ExpressRequest request(type);
        // The dialog's window is handed back through this slot while it is open; Report and Serve
        // send their messages to it.
        request.data = &screening;
        request.owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(host.m_hWnd));
        DispatchExpress(*manager, 0, request);
        EXPECT_EQ(screening, nullptr) << "the out slot outlives the dialog";
    }

    CTestHostWnd host;
    CWnd* screening = nullptr;
    // Owns the stocks that hits and expected blocks point to. Index 0 is 600003, 1 is 600001 and 2
    // is 600002.
    std::vector<std::unique_ptr<CStockInfo>> stocks;
};

TEST_F(ConditionScreeningDialogTest, TheHitsOfARunBecomeTheResultBlockInHitOrderAndTheBoardIsHandedIt)
{
    // Both are copies, the condition apart from the request that points to it, because the checks
    // run after the dialog has gone.
    ScreeningRequest sent;
    ConditionItem condition;
    host.onCompileData = [&](WPARAM code, LPARAM data) -> LRESULT {
        if (code != COMPILE_DATA_SCREEN)
            return 0;
        sent = *reinterpret_cast<ScreeningRequest*>(data);
        condition = *sent.condition;
        // The host's calculation may report everything before it answers.
        Report({2, 0});
        // 1 tells the dialog that the run was taken; 0 would refuse it.
        return 1;
    };
    bool closed = false;
    // Nothing in this script cancels the dialog: a run with hits closes it, otherwise Open would
    // not return.
    Open([&](DialogDriver& d) {
        Choose(d, "UPN");
        // The settings come up inside the click on IDOK, so their script has to be queued first.
        // Leaving them with IDCANCEL does not call off the run.
        tidemark::testing::OnNextDialog([](DialogDriver& settings) { settings.Click(IDCANCEL); });
        d.Click(IDOK);
        d.Then([&](DialogDriver&) { closed = true; });
    });
    // The mask picks out the three flags that say what is screened; exactly one may be set, and
    // other bits are not judged here.
    EXPECT_EQ(sent.flags & (kScreenSingle | kScreenUnions | kScreenTechSort), kScreenSingle);
    EXPECT_EQ(sent.date, TodayDate());
    EXPECT_EQ(sent.parameters, nullptr);
    ASSERT_NE(sent.ranges, nullptr);
    EXPECT_EQ(condition.formulaName, CString("UPN"));
    EXPECT_EQ(condition.type, 2);
    EXPECT_EQ(condition.op.code, 8);
    EXPECT_EQ(condition.period, 6) << "日线";
    // Hits arrived for index 0, then 2, so 600003 stands before 600002. Sorting by code would turn
    // them round and fail here.
    EXPECT_EQ(ReadBytes(BlockPath(CDlgConditionSelStock::kResultBlock)),
              BlockBytes({stocks[0].get(), stocks[2].get()}));
    // Stops the test before back() could be called on an empty vector.
    ASSERT_FALSE(host.drags.empty());
    EXPECT_EQ(host.drags.back().code, 0x1005u);
    EXPECT_EQ(host.drags.back().text, "条件选股");
}

TEST_F(ConditionScreeningDialogTest, ARunWithoutHitsKeepsTheOldBlockAndTheDialogOpen)
{
    const std::string old = BlockBytes({stocks[1].get()});
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the dialog opens.
    std::ofstream(BlockPath(CDlgConditionSelStock::kResultBlock), std::ios::binary) << old;
    host.onCompileData = [&](WPARAM code, LPARAM) -> LRESULT {
        if (code == COMPILE_DATA_SCREEN)
            Report({});
        return code == COMPILE_DATA_SCREEN ? 1 : 0;
    };
    std::string status;
    Open([&](DialogDriver& d) {
        Choose(d, "UPN");
        tidemark::testing::OnNextDialog([](DialogDriver& settings) { settings.Click(IDCANCEL); });
        d.Click(IDOK);
        // Without hits the dialog stays open, so the script has to read the status and cancel it
        // itself; otherwise Open would wait on.
        d.Then([&](DialogDriver& again) {
            status = again.Text(CDlgConditionSelStock::IDC_STATUS);
            again.Click(IDCANCEL);
        });
    });
    // rfind from position 0 tests the beginning only; whatever the status adds after it is left
    // open.
    EXPECT_EQ(status.rfind("选股完成!", 0), 0u) << status;
    EXPECT_EQ(ReadBytes(BlockPath(CDlgConditionSelStock::kResultBlock)), old);
    EXPECT_TRUE(host.drags.empty());
}

TEST_F(ConditionScreeningDialogTest, AStoppedRunKeepsTheStocksFoundSoFarAndSaysItStopped)
{
    // Set from the accepted request until the stop, so a stop that arrives with no run under way
    // reports nothing.
    bool running = false;
    bool closedWhileRunning = false;
    host.onCompileData = [&](WPARAM code, LPARAM) -> LRESULT {
        if (code == COMPILE_DATA_SCREEN) {
            // Accepts the run but reports nothing, which leaves the dialog in its running state
            // for the script.
            running = true;
            return 1;
        }
        if (code == COMPILE_DATA_STOP && running) {
            // Cleared before Report, so that another stop sent while the results are delivered
            // cannot report them twice.
            running = false;
            Report({1});
        }
        return 0;
    };
    std::string status;
    tidemark::testing::MessageBoxSeen question;
    Open([&](DialogDriver& d) {
        Choose(d, "MA");
        tidemark::testing::OnNextDialog([](DialogDriver& settings) { settings.Click(IDCANCEL); });
        d.Click(IDOK);
        // The parameter `running` is the dialog's driver here and hides the flag of the same name.
        d.Then([&](DialogDriver& running) {
            // Closing is refused while the host reads the request.
            running.Key(VK_ESCAPE);
            closedWhileRunning = !::IsWindow(running.hwnd());
            // The start button is the stop button while a run is under way, so the same IDOK is
            // clicked again below.
            status = running.Text(IDOK);
            // The question is modal and appears inside the click, so its answer must be waiting
            // beforehand.
            tidemark::testing::AnswerNextMessageBox(IDYES, &question);
            running.Click(IDOK);
        });
    });
    EXPECT_FALSE(closedWhileRunning);
    EXPECT_EQ(status, "中止选股&Z");
    EXPECT_EQ(question.text, "是否中止选股？");
    EXPECT_EQ(ReadBytes(BlockPath(CDlgConditionSelStock::kResultBlock)), BlockBytes({stocks[1].get()}));
}

TEST_F(ConditionScreeningDialogTest, TheCombinedGroupItselfIsNoConditionAndNothingIsSent)
{
    // Every code is recorded, since the dialog may send others; only the count of
    // COMPILE_DATA_SCREEN has to be zero.
    std::vector<WPARAM> codes;
    host.onCompileData = [&](WPARAM code, LPARAM) -> LRESULT {
        codes.push_back(code);
        return 0;
    };
    tidemark::testing::MessageBoxSeen refused;
    Open([&](DialogDriver& d) {
        Choose(d, "组合条件");
        // One click on IDOK brings up both the settings and the refusal, so a script for each is
        // queued before it.
        tidemark::testing::OnNextDialog([](DialogDriver& settings) { settings.Click(IDCANCEL); });
        tidemark::testing::AnswerNextMessageBox(IDOK, &refused);
        d.Click(IDOK);
        d.Then([](DialogDriver& again) { again.Click(IDCANCEL); });
    });
    EXPECT_EQ(refused.text, "请设置合理的条件!");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), COMPILE_DATA_SCREEN), 0);
}

TEST_F(ConditionScreeningDialogTest, TheSettingsShowTheStoredExactRightsAndRefuseAStartAfterTheEnd)
{
    const char* profile = FormgateProfilePath().GetString();
    ::WritePrivateProfileStringA(kScreeningSection, "选项", "4096", profile);  // history on, exact rights off
    ::WritePrivateProfileStringA(kScreeningSection, "时间", "10;20240510", profile);
    host.onCompileData = [](WPARAM, LPARAM) -> LRESULT { return 0; };
    // Starts as the opposite of the expected value, so a settings script that never ran fails the
    // test.
    UINT exactShown = BST_CHECKED;
    tidemark::testing::MessageBoxSeen refused;
    bool stayedOpen = false;
    Open([&](DialogDriver& d) {
        tidemark::testing::OnNextDialog([&](DialogDriver& settings) {
            exactShown = ::IsDlgButtonChecked(settings.hwnd(), 7106);
            // The first opening dropped the historical period: switch it on,
            // then put the start after the end.
            settings.Check(7048);
            // The cast relies on the control's window already being wrapped by a CDateTimeCtrl
            // object of the settings dialog.
            auto* start = static_cast<CDateTimeCtrl*>(CWnd::FromHandle(settings.Item(1019)));
            start->SetTime(CTime(2024, 6, 1, 0, 0, 0));
            tidemark::testing::AnswerNextMessageBox(IDOK, &refused);
            settings.Click(IDCANCEL);
            stayedOpen = ::IsWindow(settings.hwnd());
            // Ends the dialog directly, because clicking would run into the same refusal while the
            // dates are still wrong.
            settings.End(IDOK);
        });
        d.Click(CDlgConditionSelStock::IDC_SETTINGS);
        d.Then([](DialogDriver& again) { again.Click(IDCANCEL); });
    });
    ::WritePrivateProfileStringA(kScreeningSection, nullptr, nullptr, profile);
    EXPECT_EQ(exactShown, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(refused.text, "起始时间设置错误。");
    EXPECT_TRUE(stayedOpen);
}

// Automatic screening, as the program's unattended start opens it: saved
// combined conditions named 甲, 乙 and 丙, one formula condition each.
class AutomaticScreeningTest : public ConditionScreeningDialogTest {
protected:
    // Passed to Open as the request type, in place of EXPRESS_CONDITION_SCREEN.
    static constexpr int kUnattended = 0x980;
    static constexpr int kRunInterval = 2000;
    // Differs from the run interval so that the recorded times show which of the two was waited
    // for.
    static constexpr int kCycleInterval = 9000;

    // One request as the host received it; `list` stays empty when the request carries no combined
    // conditions.
    struct Run {
        CString list;
        long long at;  // ms on the timer clock since the box was ticked
    };

    void BeforeManager() override
    {
        // The base comes first: it sets up the host and the stocks that the runs report.
        ConditionScreeningDialogTest::BeforeManager();
        const char* profile = FormgateProfilePath().GetString();
        ::WritePrivateProfileStringA(kScreeningSection, "选股之间间隔时间", std::to_string(kRunInterval).c_str(), profile);
        ::WritePrivateProfileStringA(kScreeningSection, "下次自动选股间隔时间", std::to_string(kCycleInterval).c_str(),
                                     profile);
        for (const char* name : {"甲", "乙", "丙"}) {
            // Three levels are needed for a saved condition: a list, one union in it, and one item
            // in that. The name goes on both list and union; the list's name is also the name of
            // its block file.
            auto list = std::make_unique<ConditionUnionList>();
            list->name = name;
            auto& union_ = list->unions.emplace_back(std::make_unique<ConditionUnion>());
            union_->name = name;
            auto& item = union_->items.emplace_back(std::make_unique<ConditionItem>());
            item->formulaName = "UPN";
            item->type = 2;
            item->op.code = 8;
            lists.push_back(std::move(list));
            // The refused run is checked by the absence of its block, so none may be left over
            // from an earlier test.
            std::remove(BlockPath(name).c_str());
        }
        // Borrowed pointers in the order of `lists`, which is the order the runs are expected to
        // follow.
        std::vector<const ConditionUnionList*> entries;
        for (const auto& list : lists)
            entries.push_back(list.get());
        ASSERT_TRUE(union_file::WriteFile(union_file::DefaultPath(), entries));
    }
    void TearDown() override
    {
        ConditionScreeningDialogTest::TearDown();
        // The saved lists and the profile section outlast the process, so they are removed to keep
        // later tests from picking them up.
        std::remove(ToNativePath(union_file::DefaultPath().GetString()).c_str());
        ::WritePrivateProfileStringA(kScreeningSection, nullptr, nullptr, FormgateProfilePath().GetString());
    }

    // The host: records each run and, unless `refuse` says no, reports the
    // stocks `hits` gives for the run's number, then the end; after `last`
    // runs the user unticks the box and closes the dialog.
    void Serve(size_t last, std::function<bool(size_t)> refuse, std::function<std::vector<int>(size_t)> hits)
    {
        // Captures by copy because Serve has returned, and its parameters are gone, by the time
        // the dialog asks.
        host.onCompileData = [=, this](WPARAM code, LPARAM data) -> LRESULT {
            if (code != COMPILE_DATA_SCREEN)
                return 0;
            const auto* request = reinterpret_cast<const ScreeningRequest*>(data);
            // Measured from `ticked`, which Tick sets just before it ticks the box.
            const auto elapsed = tidemark::window::detail::TimerNow() - ticked;
            runs.push_back({request->unions ? request->unions->name : CString(),
                            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()});
            flags.push_back(request->flags);
            const size_t n = runs.size() - 1;
            if (n + 1 == last) {
                ::CheckDlgButton(screening->m_hWnd, CDlgConditionSelStock::IDC_AUTO_RUN, BST_UNCHECKED);
                // CheckDlgButton changes the mark without notifying the dialog, so the click is
                // sent as well.
                screening->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgConditionSelStock::IDC_AUTO_RUN, BN_CLICKED), 0);
                // Posted, not sent: the dialog closes only after this request has been answered,
                // so the last run still reports its hits.
                screening->PostMessage(WM_COMMAND, IDCANCEL, 0);
            }
            // A refused run reports neither hits nor an end; the 0 is all the dialog learns.
            if (refuse(n))
                return 0;
            Report(hits(n));
            return 1;
        };
    }

    void Tick()
    {
        // A cycle that stalls leaves the dialog waiting for ever: on the
        // test's clock it is cancelled long after the cycles asked for.
        const ModalTimeout timeout(std::chrono::minutes(10));
        Open(
            [this](DialogDriver& d) {
                // Taken before the box is ticked, so that the first delay is measured in full.
                ticked = tidemark::window::detail::TimerNow();
                d.Check(CDlgConditionSelStock::IDC_AUTO_RUN);
            },
            kUnattended);
        EXPECT_FALSE(ModalTimeout::Fired()) << "the cycle stalled";
    }

    // With time under the test's control, the runs can be compared to the millisecond and the
    // intervals need not really pass.
    tidemark::testing::ManualTimerClock clock;
    std::vector<std::unique_ptr<ConditionUnionList>> lists;
    std::vector<Run> runs;
    std::vector<uint16_t> flags;
    tidemark::window::detail::Clock::time_point ticked;
};

TEST_F(AutomaticScreeningTest, TheSavedListsRunInTurnAtTheProfilesIntervalsIntoTheirOwnBlocks)
{
    // Run n selects stock n % 3.
    Serve(5, [](size_t) { return false; }, [](size_t n) { return std::vector<int>{static_cast<int>(n % 3)}; });
    Tick();
    // The first run comes 1000 ms after the tick. With 2000 between runs and 9000 between cycles,
    // the five fall at 1000, 3000, 5000, 16000 and 18000.
    const std::vector<std::pair<const char*, long long>> expected = {
        {"甲", 1000},
        {"乙", 1000 + kRunInterval},
        {"丙", 1000 + 2 * kRunInterval},
        // After the last list: the interval between runs, then the one between cycles.
        {"甲", 1000 + 3 * kRunInterval + kCycleInterval},
        {"乙", 1000 + 4 * kRunInterval + kCycleInterval},
    };
    // Asserted because the loop below indexes `expected` and `flags` by the run's number.
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].list, CString(expected[i].first)) << "run " << i;
        EXPECT_EQ(runs[i].at, expected[i].second) << "run " << i;
        EXPECT_EQ(flags[i] & (kScreenSingle | kScreenUnions | kScreenTechSort), kScreenUnions) << "run " << i;
    }
    // Each list's block holds its latest run's hits; 条件选股 the last run's.
    EXPECT_EQ(ReadBytes(BlockPath("甲")), BlockBytes({stocks[0].get()}));
    EXPECT_EQ(ReadBytes(BlockPath("乙")), BlockBytes({stocks[1].get()}));
    EXPECT_EQ(ReadBytes(BlockPath("丙")), BlockBytes({stocks[2].get()}));
    // The last run is number 4, and 4 % 3 = 1, so the shared block holds 600001, as 乙's own block
    // does.
    EXPECT_EQ(ReadBytes(BlockPath(CDlgConditionSelStock::kResultBlock)), BlockBytes({stocks[1].get()}));
    EXPECT_TRUE(host.drags.empty()) << "automatic runs hand no block to the board";
}

TEST_F(AutomaticScreeningTest, ARunTheHostRefusesDoesNotStopTheCycle)
{
    // The host is busy for 乙's first run: 丙 follows all the same.
    Serve(3, [](size_t n) { return n == 1; }, [](size_t) { return std::vector<int>{0}; });
    Tick();
    ASSERT_EQ(runs.size(), 3u) << "the cycle stopped at the refused run";
    EXPECT_EQ(runs[2].list, CString("丙"));
    // 5000 ms, the same time as without a refusal: the refused run costs one ordinary interval,
    // and no retry comes in between.
    EXPECT_EQ(runs[2].at, 1000 + 2 * kRunInterval);
    EXPECT_FALSE(fs::exists(BlockPath("乙")));
    EXPECT_EQ(ReadBytes(BlockPath("丙")), BlockBytes({stocks[0].get()}));
}

}  // namespace
