// The formula alarm monitor's window as the host drives it: the library's
// request opens it, the host answers its codes (stocks by code, the code
// list, the start and stop of its alarm thread) and reports hits with code
// 0. Each hit is named by the run the host found it for, runs the host may
// still read are never freed under it, and a refused code list leaves
// monitoring off.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/alarm/AlarmServices.h"
#include "formgate/tools/alarm/DlgAlarmMan.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDir.h"

using namespace formgate_test;
namespace fs = std::filesystem;

namespace {

class AlarmManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        for (const char* code : {"600000", "600036", "000001"}) {
            auto stock = std::make_unique<CStockInfo>();
            stock->m_code.Set(code[0] == '6' ? 0x1101 : 0x1201, code);
            stocks[code] = std::move(stock);
        }
        ASSERT_TRUE(host.CreateHost());
        host.onCompileData = [this](WPARAM code, LPARAM data) -> LRESULT {
            switch (code) {
            case 19: {
                const auto found = stocks.find(reinterpret_cast<const char*>(data));
                return found == stocks.end() ? 0 : reinterpret_cast<LRESULT>(found->second.get());
            }
            case 25:
                // A stopped thread that has not ended yet takes no list.
                if (threadEnding)
                    return 0;
                handed.push_back(*reinterpret_cast<const CPtrArray*>(data));
                return startAnswer;
            case 26:
                stops.push_back(data);
                threadEnding = threadEnding || (data == 0 && stopsLinger);
                return 0;
            case 81:
                return codeListAnswer;
            default:
                return 0;
            }
        };
        SetFormgateHostWindow(host.m_hWnd);
        alarmPath = (dir.str() + "/AlarmCondition.dat").c_str();
        hitPath = (dir.str() + "/AlarmInfo.dat").c_str();
        RegisterAlarmServices();
    }
    void TearDown() override
    {
        CDlgAlarmMan::DestroyInstance();
        RegisterExpressHandler(ExpressService::AlarmManager, {});
        RegisterExpressHandler(ExpressService::AddToAlarm, {});
        SetFormgateHostWindow(nullptr);
        host.DestroyWindow();
        tidemark::testing::ClearPendingHooks();
    }

    CDlgAlarmMan* Open()
    {
        auto* manager = new CDlgAlarmMan(alarmPath, hitPath);
        if (!manager->CreateManager(nullptr)) {
            delete manager;
            return nullptr;
        }
        return manager;
    }

    // An alarm on the given stocks with a single screening condition.
    static std::unique_ptr<AlarmCondition> Alarm(const char* name, uint16_t flags, const std::vector<CStockInfo*>& on)
    {
        auto alarm = std::make_unique<AlarmCondition>();
        alarm->name = name;
        alarm->flags = flags;
        for (CStockInfo* stock : on)
            alarm->stocks.Add(stock);
        auto item = std::make_unique<ConditionItem>();
        item->formulaName = "XGJY";
        item->type = 2;
        item->op.code = 8;
        alarm->SetItem(std::move(item));
        return alarm;
    }

    // Two alarms defined, both ticked, monitoring started.
    CDlgAlarmMan* StartTwo()
    {
        CDlgAlarmMan* manager = Open();
        if (!manager)
            return nullptr;
        manager->AddAlarm(Alarm("甲", 0xC04E & ~alarm_flags::kKeepAfterHit, {stocks["600000"].get()}));
        manager->AddAlarm(Alarm("乙", 0xC04E | alarm_flags::kKeepAfterHit, {stocks["600036"].get()}));
        for (int row = 0; row < 2; ++row)
            manager->AlarmListCtrl().SetCheck(row, TRUE);
        handed.clear();
        stops.clear();
        manager->StartOrStop();
        return manager;
    }

    AlarmHit HitFor(const CPtrArray& runs, int index, const char* code)
    {
        AlarmHit hit;
        hit.time = 3051405;
        hit.stock = stocks[code]->m_code;
        hit.alarmIndex = index;
        hit.run = static_cast<AlarmWatchEntry*>(runs[index]);
        return hit;
    }

    testing_support::TempDir dir;
    CString alarmPath;
    CString hitPath;
    std::map<std::string, std::unique_ptr<CStockInfo>> stocks;
    CTestHostWnd host;
    std::vector<CPtrArray> handed;
    std::vector<LPARAM> stops;
    LRESULT startAnswer = 1;
    LRESULT codeListAnswer = 1;
    // As the program's alarm thread: told to stop, it ends within its
    // current stock, and reports what it found there meanwhile.
    bool stopsLinger = false;
    bool threadEnding = false;
};

TEST_F(AlarmManagerTest, TheLibrarysRequestShowsTheOneManagerAndAnswersIt)
{
    ExpressRequest request(0x0E00);
    const LRESULT first = ClassifyExpressType(0x0E00) == ExpressService::AlarmManager ? OpenAlarmManager(request) : 0;
    ASSERT_NE(first, 0);
    auto* manager = reinterpret_cast<CDlgAlarmMan*>(first);
    EXPECT_TRUE(manager->IsWindowVisible());
    EXPECT_EQ(OpenAlarmManager(request), first) << "one window per process";
    CString caption;
    manager->GetWindowText(caption);
    EXPECT_TRUE(caption == "选股" || caption == "已完成更新" || caption.Find("正在更新数据:") == 0);
    // It told the host where the hits go.
    EXPECT_NE(std::find(host.dataRequests.begin(), host.dataRequests.end(), 28u), host.dataRequests.end());
}

TEST_F(AlarmManagerTest, StartingHandsTheHostTheTickedRunsAfterTheCodeList)
{
    CDlgAlarmMan* manager = StartTwo();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(CDlgAlarmMan::IsRunning());
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_EQ(handed[0].GetSize(), 2);
    const auto* run = static_cast<const AlarmWatchEntry*>(handed[0][0]);
    ASSERT_TRUE(run->request && run->request->condition);
    EXPECT_EQ(run->request->flags, 0x0010);
    EXPECT_EQ(run->request->condition->formulaName, "XGJY");
    EXPECT_EQ(run->stocks->GetSize(), 1);
    EXPECT_EQ(run->enabled, 1);
    CString button;
    manager->GetDlgItemText(CDlgAlarmMan::IDC_START, button);
    EXPECT_EQ(button, "关闭选股");
}

TEST_F(AlarmManagerTest, AHitIsNamedByItsRunRecordedOnceAndStopsAnAlarmThatDoesNotKeepWatching)
{
    CDlgAlarmMan* manager = StartTwo();
    ASSERT_TRUE(manager);
    ASSERT_EQ(handed.size(), 1u);
    const CPtrArray runs = handed[0];
    // The host names 乙's run with the index of another list: the run decides.
    AlarmHit second = HitFor(runs, 1, "600036");
    second.alarmIndex = 0;
    const LRESULT flags = manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(second.condition, "乙");
    EXPECT_TRUE(flags & alarm_flags::kKeepAfterHit);
    EXPECT_TRUE(flags & alarm_flags::kMonitored) << "乙 keeps watching";
    ASSERT_EQ(manager->Hits().size(), 1u);
    EXPECT_EQ(manager->Hits()[0]->condition, "乙");
    EXPECT_EQ(manager->Hits()[0]->run, nullptr);
    // The same stock for the same alarm again: answered, not recorded.
    AlarmHit again = HitFor(runs, 1, "600036");
    manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&again));
    EXPECT_EQ(manager->Hits().size(), 1u);
    EXPECT_EQ(manager->Alarms()[1]->hitCount, 1);
    EXPECT_EQ(manager->HitListCtrl().GetItemCount(), 1);
    EXPECT_EQ(manager->HitListCtrl().GetItemText(0, 1), "乙");
    EXPECT_EQ(manager->HitListCtrl().GetItemText(0, 2), "03-05 14:05");
    // 甲 does not keep watching after its hit.
    AlarmHit first = HitFor(runs, 0, "600000");
    const LRESULT firstFlags =
        manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&first));
    EXPECT_FALSE(firstFlags & alarm_flags::kMonitored);
    EXPECT_FALSE(firstFlags & alarm_flags::kKeepAfterHit);
    EXPECT_EQ(manager->AlarmListCtrl().GetItemText(0, 4), "选股停止");
    EXPECT_EQ(manager->AlarmListCtrl().GetItemText(1, 4), "选股中...");
    // A hit for no run of this window is refused with no flag: no sound,
    // no prompt, nothing recorded.
    AlarmWatchEntry stranger;
    AlarmHit unknown = HitFor(runs, 0, "600000");
    unknown.run = &stranger;
    EXPECT_EQ(manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&unknown)), 0);
    // Nor does a hit that names neither a run nor a started alarm.
    AlarmHit nameless = HitFor(runs, 0, "600000");
    nameless.run = nullptr;
    nameless.alarmIndex = 7;
    EXPECT_EQ(manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&nameless)), 0);
    EXPECT_EQ(manager->Hits().size(), 2u);
}

TEST_F(AlarmManagerTest, ARefusedCodeListLeavesMonitoringOffAndSaysSo)
{
    CDlgAlarmMan* manager = Open();
    ASSERT_TRUE(manager);
    manager->AddAlarm(Alarm("甲", 0xC04E, {stocks["600000"].get()}));
    codeListAnswer = 0;
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    manager->AlarmListCtrl().SetCheck(0, TRUE);
    manager->StartOrStop();
    EXPECT_FALSE(CDlgAlarmMan::IsRunning());
    EXPECT_TRUE(handed.empty()) << "nothing was handed to a host without its code list";
    CString button;
    manager->GetDlgItemText(CDlgAlarmMan::IDC_START, button);
    EXPECT_EQ(button, "启动选股");
    EXPECT_NE(seen.text.find("预警没有启动"), std::string::npos);
    EXPECT_EQ(manager->AlarmListCtrl().GetItemText(0, 4), "选股停止");
}

// The thread the host was told to stop still reports a hit for the run it
// began with: the hit is its alarm's, and the old runs go once the host has
// started its thread anew on the new ones.
TEST_F(AlarmManagerTest, AStockAddedWhileWatchingReachesTheHostAndAHitOfTheOldRunIsItsAlarms)
{
    stopsLinger = true;
    CDlgAlarmMan* manager = StartTwo();
    ASSERT_TRUE(manager);
    const CPtrArray before = handed[0];
    const auto* old = static_cast<const AlarmWatchEntry*>(before[0]);
    manager->SendMessage(GetFormulaMessages().compileData, 3, 0);  // 甲 is the current alarm
    stops.clear();
    const LRESULT added =
        manager->SendMessage(GetFormulaMessages().compileData, 1, reinterpret_cast<LPARAM>(stocks["000001"].get()));
    EXPECT_EQ(added, 0);
    EXPECT_NE(std::find(stops.begin(), stops.end(), 0), stops.end()) << "the host's thread was told to stop";
    EXPECT_EQ(handed.size(), 1u) << "the ending thread took no list";
    // The run the host's thread began with is still whole.
    EXPECT_EQ(old->stocks->GetSize(), 1);
    EXPECT_EQ(old->request->condition->formulaName, "XGJY");
    EXPECT_EQ(manager->RetiredRunCount(), 2u);

    AlarmHit late = HitFor(before, 0, "600000");
    const LRESULT flags = manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&late));
    EXPECT_EQ(late.condition, "甲");
    EXPECT_EQ(flags, manager->Alarms()[0]->flags) << "甲's flags, not every flag";
    EXPECT_FALSE(flags & alarm_flags::kMonitored) << "甲 does not keep watching";
    ASSERT_EQ(manager->Hits().size(), 1u);
    EXPECT_EQ(manager->Alarms()[0]->hitCount, 1);

    // The thread has ended: the window's timer hands the new runs over.
    threadEnding = false;
    ASSERT_TRUE(testing_support::PumpUntil([&] { return handed.size() == 2; }));
    EXPECT_EQ(manager->RetiredRunCount(), 0u) << "no thread reads the old runs any more";
    const auto* renewed = static_cast<const AlarmWatchEntry*>(handed[1][0]);
    EXPECT_EQ(renewed->stocks->GetSize(), 2);
    EXPECT_EQ(manager->SendMessage(GetFormulaMessages().compileData, 1,
                                   reinterpret_cast<LPARAM>(stocks["000001"].get())),
              1)
        << "a stock the alarm holds changes nothing";
    EXPECT_EQ(handed.size(), 2u);
}

// Monitoring stopped, an alarm deleted: the hit the ending thread still
// reports for the deleted alarm's run records nothing and asks for nothing.
TEST_F(AlarmManagerTest, AHitOfADeletedAlarmsRunIsAnsweredWithNoFlag)
{
    stopsLinger = true;
    CDlgAlarmMan* manager = StartTwo();
    ASSERT_TRUE(manager);
    const CPtrArray before = handed[0];
    manager->StartOrStop();
    ASSERT_FALSE(CDlgAlarmMan::IsRunning());
    manager->SendMessage(GetFormulaMessages().compileData, 3, 1);  // 乙
    manager->DeleteAlarm();
    ASSERT_EQ(manager->Alarms().size(), 1u);

    AlarmHit gone = HitFor(before, 1, "600036");
    EXPECT_EQ(manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&gone)), 0);
    EXPECT_TRUE(manager->Hits().empty());
    AlarmHit kept = HitFor(before, 0, "600000");
    const LRESULT flags = manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&kept));
    EXPECT_EQ(flags, manager->Alarms()[0]->flags);
    EXPECT_EQ(kept.condition, "甲");

    // Started again once the thread has ended: the old runs go.
    threadEnding = false;
    manager->AlarmListCtrl().SetCheck(0, TRUE);
    manager->StartOrStop();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(manager->RetiredRunCount(), 0u);
}

TEST_F(AlarmManagerTest, NamesAreFoundWithoutRegardToCase)
{
    CDlgAlarmMan* manager = Open();
    ASSERT_TRUE(manager);
    manager->AddAlarm(Alarm("Macd系统", 0xC04E, {}));
    const struct {
        const char* name;
        LRESULT answer;
    } cases[] = {{"MACD系统", 1}, {"macd系统", 1}, {"KDJ系统", 0}, {"", -1}};
    for (const auto& c : cases) {
        CString name = c.name;
        EXPECT_EQ(manager->SendMessage(GetFormulaMessages().compileData, 4, reinterpret_cast<LPARAM>(&name)), c.answer)
            << c.name;
    }
}

TEST_F(AlarmManagerTest, AlarmsAndSavedHitsComeBackWithTheNextWindow)
{
    CDlgAlarmMan* manager = StartTwo();
    ASSERT_TRUE(manager);
    AlarmHit hit = HitFor(handed[0], 1, "600036");
    manager->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&hit));
    manager->CloseWindow();
    EXPECT_TRUE(fs::exists(alarmPath.GetString()));
    CDlgAlarmMan::DestroyInstance();
    EXPECT_TRUE(fs::exists(hitPath.GetString()));

    CDlgAlarmMan* again = Open();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->Alarms().size(), 2u);
    EXPECT_EQ(again->Alarms()[0]->name, "甲");
    ASSERT_EQ(again->Alarms()[1]->stocks.GetSize(), 1);
    EXPECT_EQ(again->Alarms()[1]->stocks[0], stocks["600036"].get()) << "resolved through the host";
    ASSERT_EQ(again->Hits().size(), 1u) << "the default options store the hits";
    EXPECT_EQ(again->Hits()[0]->condition, "乙");
    EXPECT_EQ(again->Hits()[0]->flags & 1, 0) << "stored hits load as seen";
}

TEST_F(AlarmManagerTest, ADamagedAlarmFileIsReportedAndKeptAside)
{
    const std::string damaged = "\x02\x00\x00\x00\x07xx";
    std::ofstream(alarmPath.GetString(), std::ios::binary) << damaged;
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    CDlgAlarmMan* manager = Open();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->Alarms().empty());
    EXPECT_NE(seen.text.find("预警条件文件"), std::string::npos);
    manager->AddAlarm(Alarm("新", 0xC04E, {}));
    manager->CloseWindow();
    std::ifstream kept((alarmPath + ".bak").GetString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(bytes, damaged) << "the refused file is kept as it was";
    bool missing = false;
    auto alarms = alarm_file::ReadFile(alarmPath, [](const StockCode&) { return nullptr; }, &missing);
    ASSERT_TRUE(alarms);
    EXPECT_EQ(alarms->size(), 1u);
}

}  // namespace

namespace {

TEST_F(AlarmManagerTest, AddingTheCurrentStockWithoutOneSaysSoAndOpensNoDialog)
{
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    ExpressRequest request(0x1000);
    EXPECT_EQ(AddStockToAlarm(request), 0);
    EXPECT_EQ(seen.text, "没有加入！");
    EXPECT_EQ(seen.caption, "提示");
    EXPECT_NE(std::find(host.dataRequests.begin(), host.dataRequests.end(), 32u), host.dataRequests.end());
    ASSERT_TRUE(CDlgAlarmMan::GetInstance(false)) << "the manager is made, hidden";
    EXPECT_FALSE(CDlgAlarmMan::GetInstance(false)->IsWindowVisible());
}

}  // namespace
