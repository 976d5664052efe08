// The formula alarm scan as the library's alarm manager drives it through
// the page frame: the manager's shared block holds the latest bars of the
// watched stocks, "Compile Data" 25 starts the feed and the scan, every hit
// reaches the manager through the frame's code 27, and 26 stops the scan.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "comm/CommDataManager.h"
#include "formula/engine/SharedResultFile.h"
#include "frames/AlarmFeed.h"
#include "platform/frame/Frame.h"
#include "reports/calc/AlarmScan.h"
#include "tests/reports/calc/ScreeningTestSupport.h"

using namespace screening_test;

namespace {

// The library's alarm manager as the frame sees it: the hits it is handed
// (code 0) and the flags it answers with.
class AlarmManagerRecorder : public CWnd {
public:
    struct Hit {
        std::string code;
        int32_t index;
        AlarmWatchEntry* run;
        CString description;
        uint32_t time;
    };
    std::vector<Hit> hits;
    LRESULT answer = 8;  // keep the alarm enabled
    std::function<void()> onHit;  // while the scan waits for the answer

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != RWM_COMPILE_DATA)
            return CWnd::WindowProc(message, wParam, lParam);
        if (wParam == 0 && lParam) {
            const auto* hit = reinterpret_cast<const AlarmHit*>(lParam);
            hits.push_back({hit->stock.GetCode().Trim().GetString(), hit->alarmIndex, hit->run, hit->description,
                            hit->time});
            if (onHit)
                onHit();
        }
        return answer;
    }
};

class AlarmScanTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        // The page frame that answers the library (a frame goes with its window).
        desktop = new CMDIFrameWnd;
        ASSERT_TRUE(desktop->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
        pageFrame = new CQKChildFrame;
        ASSERT_TRUE(pageFrame->Create(nullptr, "frame", WS_CHILD, CRect(0, 0, 100, 100), desktop));
        // The first page frame gives the engine the program's tables; the
        // test's formulas are in its own.
        SetEngineTables(m_formulas, m_shared, m_builtins);
        ASSERT_TRUE(manager.CreateEx(0, nullptr, "alarms", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        // What the manager does when its window is made: the block, and the
        // quote channel the frame sends the feed's requests on.
        ASSERT_TRUE(GetSharedResultFile().Create());
        ASSERT_TRUE(GetCommDataManager()->AddChannel(1, pageFrame->m_hWnd, 257, 0, nullptr));
        pageFrame->OnCompileData(28, reinterpret_cast<LPARAM>(&manager));
    }
    void TearDown() override
    {
        pageFrame->OnCompileData(26, 0);
        EXPECT_TRUE(testing_support::PumpUntil([] { return CalcContext().residentStatus.load() == kCalcIdle; }));
        pageFrame->OnCompileData(28, 0);
        GetCommDataManager()->CloseAll();
        GetSharedResultFile().Close();
        manager.DestroyWindow();
        if (pageFrame && pageFrame->m_hWnd)
            pageFrame->DestroyWindow();
        if (desktop && desktop->m_hWnd)
            desktop->DestroyWindow();
        ScreeningFixture::TearDown();
    }

    // The manager numbers the watched stocks in the code list; the frame's
    // answer road puts the latest bars the quote server gives into their
    // slots of the block.
    void NumberStocks()
    {
        std::vector<CString> codes;
        for (const StockBars& s : latest)
            codes.push_back(s.code.c_str());
        ASSERT_TRUE(WriteSlotList(codes, &slots));
    }
    void AnswerFeed()
    {
        for (const StockBars& s : latest) {
            const std::vector<int32_t> dates = BarDates(s.closes.size());
            std::vector<KLineRecord> bars(s.closes.size());
            for (size_t i = 0; i < bars.size(); ++i) {
                bars[i].m_nDate = dates[i];
                bars[i].m_nClose = bars[i].m_nOpen = bars[i].m_nHigh = bars[i].m_nLow =
                    static_cast<int32_t>(std::lround(s.closes[i] * 1000));
                bars[i].m_nVolume = 1000;
            }
            char code8[8] = {};
            std::memcpy(code8, s.code.data(), 6);
            ASSERT_TRUE(GetSharedResultFile().WriteSlot(slots.at(s.code), code8,
                                                        reinterpret_cast<const uint8_t*>(bars.data()),
                                                        static_cast<int32_t>(bars.size())));
        }
    }

    // An alarm's run as the manager builds it.
    struct Alarm {
        explicit Alarm(const std::vector<const char*>& codes)
        {
            for (const char* code : codes)
                stocks.Add(FindStock(code, 0, 1, FALSE));
            request.flags = 0x0010;
            request.date = 20260301;
            entry.request = &request;
            entry.stocks = &stocks;
            entry.interval = 0;
        }
        CPtrArray stocks;
        ScreeningRequest request;
        ConditionUnionList unions;
        AlarmWatchEntry entry;
    };

    // "Compile Data" 25 as the manager sends it; then the server's answers.
    LRESULT Start(std::vector<Alarm*> alarms)
    {
        NumberStocks();
        entries.RemoveAll();
        for (Alarm* alarm : alarms)
            entries.Add(&alarm->entry);
        const LRESULT started = pageFrame->OnCompileData(25, reinterpret_cast<LPARAM>(&entries));
        AnswerFeed();
        return started;
    }

    // Passes made after the latest bars came (the ones in progress may have
    // read the block before).
    static bool MorePasses(const AlarmWatchEntry& first, int count)
    {
        const int from = first.passes;
        return testing_support::PumpUntil([&] { return first.passes >= from + count + 1; });
    }

    static bool Idle() { return CalcContext().residentStatus.load() == kCalcIdle; }
    // The scan reads the test's alarms and conditions, which live in the
    // test's body: it ends before they go.
    void StopScan()
    {
        pageFrame->OnCompileData(26, 0);
        ASSERT_TRUE(testing_support::PumpUntil(Idle));
    }

    AlarmManagerRecorder manager;
    CPtrArray entries;
    std::vector<StockBars> latest;
    std::map<std::string, int32_t> slots;
    CMDIFrameWnd* desktop = nullptr;  // frames go with their windows
    CQKChildFrame* pageFrame = nullptr;
};

// The files say one thing, the latest bars another: the scan fires on the
// latest bars, names the alarm and its stock, and goes on pass after pass
// until the frame is told to stop.
TEST_F(AlarmScanTest, AnAlarmFiresOnTheLatestBarsUntilStopped)
{
    AddStocks({{"600000", {10, 11, 12, 11}}, {"600001", {10, 9, 8, 9}}});
    latest = {{"600000", {10, 11, 12, 13}}, {"600001", {10, 9, 8, 7}}};
    AddFormula("RISE", 2, "CLOSE>REF(CLOSE,1);");
    Alarm alarm({"600000", "600001"});
    ConditionItem rise = Condition("RISE", 2, "", 8);
    alarm.request.condition = &rise;

    ASSERT_EQ(Start({&alarm}), 1);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return manager.hits.size() >= 3 && alarm.entry.passes >= 3; }));
    StopScan();

    std::set<std::string> fired;
    for (const auto& hit : manager.hits) {
        fired.insert(hit.code);
        EXPECT_EQ(hit.index, 0);
        EXPECT_EQ(hit.run, &alarm.entry);
        EXPECT_FALSE(hit.description.IsEmpty()) << "the single condition's description";
    }
    EXPECT_EQ(fired, std::set<std::string>{"600000"});
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    EXPECT_EQ(manager.hits.front().time / 10000, static_cast<uint32_t>((t.tm_mon + 1) * 100 + t.tm_mday))
        << "stamped MMDDhhmm";
    EXPECT_EQ(alarm.entry.enabled, 1);

    const size_t afterStop = manager.hits.size();
    EXPECT_EQ(pageFrame->OnCompileData(27, 0), -1) << "the scan's end notice";
    EXPECT_EQ(manager.hits.size(), afterStop);
}

// The manager answers without "keep monitoring": the alarm is not evaluated
// again, though the passes go on.
TEST_F(AlarmScanTest, AnAlarmTheManagerDoesNotKeepFiresOnce)
{
    AddStocks({{"600000", {10, 11}}});
    latest = {{"600000", {10, 11}}};
    AddFormula("RISE", 2, "CLOSE>REF(CLOSE,1);");
    Alarm alarm({"600000"});
    ConditionItem rise = Condition("RISE", 2, "", 8);
    alarm.request.condition = &rise;
    manager.answer = 4;

    ASSERT_EQ(Start({&alarm}), 1);
    ASSERT_TRUE(MorePasses(alarm.entry, 4));
    EXPECT_EQ(manager.hits.size(), 1u);
    EXPECT_EQ(alarm.entry.enabled, 0);
    StopScan();
}

// Groups of an alarm: any one of the conditions, all of them at once, and a
// single condition, each in its own entry of one list.
TEST_F(AlarmScanTest, EachAlarmsGroupsDecideItsHits)
{
    AddStocks({{"600000", {10, 11}}, {"600001", {20, 19}}});
    latest = {{"600000", {10, 11}}, {"600001", {20, 19}}};
    AddFormula("RISE", 2, "CLOSE>REF(CLOSE,1);");
    AddFormula("DEAR", 2, "CLOSE>15;");
    ConditionItem rise = Condition("RISE", 2, "", 8);
    auto makeUnion = [](Alarm& alarm, uint8_t mode) {
        auto both = std::make_unique<ConditionUnion>();
        both->mode = mode;
        both->items.push_back(std::make_unique<ConditionItem>(Condition("RISE", 2, "", 8)));
        both->items.push_back(std::make_unique<ConditionItem>(Condition("DEAR", 2, "", 8)));
        alarm.unions.unions.push_back(std::move(both));
        alarm.request.unions = &alarm.unions;
    };
    Alarm single({"600000", "600001"});
    single.request.condition = &rise;
    Alarm allAtOnce({"600000", "600001"});
    makeUnion(allAtOnce, 1);
    Alarm anyOne({"600000", "600001"});
    makeUnion(anyOne, 0);

    ASSERT_EQ(Start({&single, &allAtOnce, &anyOne}), 1);
    ASSERT_TRUE(MorePasses(single.entry, 2));
    StopScan();
    std::set<std::pair<int32_t, std::string>> fired;
    for (const auto& hit : manager.hits)
        fired.insert({hit.index, hit.code});
    const std::set<std::pair<int32_t, std::string>> expected{{0, "600000"}, {2, "600000"}, {2, "600001"}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(std::make_pair(allAtOnce.entry.firstGroup, allAtOnce.entry.endGroup), std::make_pair(1, 2));
}

// An alarm without a condition: the scan ends before its first pass and the
// frame hears the end.
TEST_F(AlarmScanTest, AnAlarmWithoutAConditionEndsTheScanAtOnce)
{
    AddStocks({{"600000", {10, 11}}});
    latest = {{"600000", {10, 11}}};
    Alarm empty({"600000"});
    Start({&empty});
    ASSERT_TRUE(testing_support::PumpUntil(Idle));
    EXPECT_EQ(empty.entry.passes, 0);
    EXPECT_TRUE(manager.hits.empty());
}

// A screening that runs while the alarm scan starts and passes keeps its own
// conditions and data: it selects what it would select alone.
TEST_F(AlarmScanTest, AScreeningRunningBesideTheAlarmScanKeepsItsConditions)
{
    std::vector<StockBars> market;
    std::vector<std::string> rising;
    for (int i = 0; i < 40; ++i) {
        const std::string code = "6000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        const bool up = i % 3 == 0;
        market.push_back({code, {10, up ? 11.0 : 9.0}});
        if (up)
            rising.push_back(code);
    }
    AddStocks(market);
    latest = {{"600000", {11, 10}}};
    AddFormula("RISE", 2, "CLOSE>REF(CLOSE,1);");
    AddFormula("FALL", 2, "CLOSE<REF(CLOSE,1);");
    Alarm alarm({"600000"});
    ConditionItem alarmFall = Condition("FALL", 2, "", 8);
    alarm.request.condition = &alarmFall;

    // At the screening's first stock, the alarm scan starts and makes its
    // first passes while the screening's worker waits for the answer.
    window.onStock = [&] {
        if (window.reported.size() != 1)
            return;
        EXPECT_EQ(Start({&alarm}), 1);
        EXPECT_TRUE(MorePasses(alarm.entry, 2));
    };
    ConditionItem rise = Condition("RISE", 2, "", 8);
    EXPECT_EQ(ScreenOne(rise), rising);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !manager.hits.empty(); })) << "the alarm fires all the same";
    StopScan();
}

// The manager replaces its runs while the scan waits for its answer to a
// hit: the scan told to stop takes no new list until it has ended, since it
// still reads the runs it began with, and the new list then starts a scan
// of its own. The manager frees its old runs on that acceptance.
TEST_F(AlarmScanTest, ANewListIsTakenOnlyOnceTheStoppedScanHasEnded)
{
    AddStocks({{"600000", {10, 11}}});
    latest = {{"600000", {10, 11}}};
    AddFormula("RISE", 2, "CLOSE>REF(CLOSE,1);");
    ConditionItem rise = Condition("RISE", 2, "", 8);
    Alarm alarm({"600000"});
    alarm.request.condition = &rise;
    Alarm renewed({"600000"});
    renewed.request.condition = &rise;
    CPtrArray renewedList;
    renewedList.Add(&renewed.entry);
    std::optional<LRESULT> duringHit;
    manager.onHit = [&] {
        if (duringHit)
            return;
        pageFrame->OnCompileData(26, 0);
        duringHit = pageFrame->OnCompileData(25, reinterpret_cast<LPARAM>(&renewedList));
    };

    ASSERT_EQ(Start({&alarm}), 1);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return duringHit.has_value(); }));
    EXPECT_EQ(*duringHit, 0) << "the stopped scan still waits for its hit's answer";
    ASSERT_TRUE(testing_support::PumpUntil(Idle));
    manager.onHit = nullptr;
    EXPECT_EQ(pageFrame->OnCompileData(25, reinterpret_cast<LPARAM>(&renewedList)), 1);
    ASSERT_TRUE(MorePasses(renewed.entry, 1));
    const int oldPasses = alarm.entry.passes;
    ASSERT_TRUE(MorePasses(renewed.entry, 1));
    EXPECT_EQ(alarm.entry.passes, oldPasses) << "the old run is read no more";
    StopScan();
}

}  // namespace
