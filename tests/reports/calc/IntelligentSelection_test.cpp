// Intelligent selection started through the page frame: the stocks that
// satisfied each condition of the last group written to
// "IntelligentSelect.ini" (also when the file is missing at the start), the
// window before the end date, and the value mode of flag 0x0400.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/FileReplace.h"
#include "platform/base/Profile.h"
#include "reports/calc/IntelligentSelection.h"
#include "tests/reports/calc/ScreeningTestSupport.h"
#include "tests/support/KilledSave.h"

using namespace screening_test;

namespace {

class IntelligentTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        const std::filesystem::path path(ToNativePath(IntelligentSelectPath().GetString()));
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::remove(path);
        // 600001 is above 10 at bars 1 and 3, 600002 only at the last bar,
        // 600003 never; all rise from their opens at the last bar but 600003.
        AddStocks({{"600001", {9, 11, 9, 11, 9}, {9, 10, 9, 10, 8}},
                   {"600002", {9, 9, 9, 9, 12}, {9, 9, 9, 9, 11}},
                   {"600003", {9, 9, 9, 9, 8}, {9, 9, 9, 9, 9}}});
        AddFormula("PX", 1, "PX:CLOSE;");
        AddFormula("UP", 2, "CLOSE>OPEN;");
    }

    // Keys of the section, in the file's order.
    static std::vector<std::string> Keys(const char* section)
    {
        char buffer[4096] = {};
        const DWORD n = ::GetPrivateProfileSection(section, buffer, sizeof buffer, IntelligentSelectPath());
        std::vector<std::string> keys;
        for (const char* p = buffer; p < buffer + n && *p; p += std::strlen(p) + 1) {
            std::string entry = p;
            keys.push_back(entry.substr(0, entry.find('=')));
        }
        return keys;
    }

    ConditionUnionList unions;
    void AddUnion(std::initializer_list<ConditionItem> items)
    {
        auto group = std::make_unique<ConditionUnion>();
        for (const ConditionItem& item : items)
            group->items.push_back(std::make_unique<ConditionItem>(item));
        unions.unions.push_back(std::move(group));
    }
};

TEST_F(IntelligentTest, TheLastGroupsConditionsListTheirStocksInTheFile)
{
    AddUnion({Condition("UP", 2, "", 8)});
    AddUnion({Condition("PX", 1, "PX", 0, "10"), Condition("UP", 2, "", 8)});
    ScreeningRequest request;
    request.flags = kScreenIntelligent | kScreenUnions | kScreenHistory;
    request.unions = &unions;
    request.date = 20991231;
    ASSERT_EQ(Screen(request), 1);
    EXPECT_EQ(window.reported, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(window.selected.empty()) << "no hit is attached without flag 0x0400";
    // Each key carries the stock's market with its code, for the dialog that reads them.
    EXPECT_EQ(Keys("PX"), (std::vector<std::string>{"1101600001", "1101600002"}))
        << "the file was missing: its first key stays";
    EXPECT_EQ(Keys("UP"), (std::vector<std::string>{"1101600001", "1101600002"})) << "once each, whatever the bars";

    // An end date at the last bar leaves that bar out: 600002 goes.
    request.date = BarDates(5)[4];
    ASSERT_EQ(Screen(request), 1);
    EXPECT_EQ(Keys("PX"), std::vector<std::string>{"1101600001"}) << "the section is emptied before it is written";
}

TEST_F(IntelligentTest, WithFlag0400EveryStockReportsItsValueAtTheWindowsEnd)
{
    ConditionItem item = Condition("PX", 1, "PX", 0, "0");
    ScreeningRequest request;
    request.flags = kScreenIntelligent | kScreenTechSort;
    request.condition = &item;
    request.date = BarDates(5)[4];
    request.days = 2;
    // The value of each report is read while the hit is alive.
    class Values : public ScreeningWindowRecorder {
    public:
        std::vector<double> seen;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == RWM_COMPILE_DATA && wParam == 4) {
                const auto* progress = reinterpret_cast<const ScreeningProgress*>(lParam);
                seen.push_back(progress->hit ? progress->hit->value : -1);
            }
            return ScreeningWindowRecorder::WindowProc(message, wParam, lParam);
        }
    } recorder;
    ASSERT_TRUE(recorder.CreateEx(0, nullptr, "values", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ScreeningWindow() = &recorder;
    request.ranges = &ranges;
    ASSERT_EQ(frame.OnCompileData(30074, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return recorder.ended > 0; }));
    // Bars 2 and 3 form the window: the value is bar 3's close.
    EXPECT_EQ(recorder.seen, (std::vector<double>{11, 9, 9}));
    ScreeningWindow() = &window;
    recorder.DestroyWindow();
}

TEST(IntelligentSelectFile, AMissingFileIsMadeAndTheFirstKeyWritten)
{
    const std::filesystem::path path(ToNativePath(IntelligentSelectPath().GetString()));
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    EXPECT_EQ(WriteIntelligentSelect("MACD", "600000"), 1);
    char value[16] = "none";
    ::GetPrivateProfileString("MACD", "600000", "none", value, sizeof value, IntelligentSelectPath());
    EXPECT_STREQ(value, "");
    EXPECT_EQ(WriteIntelligentSelect("MACD", ""), 1);
    ::GetPrivateProfileString("MACD", "600000", "none", value, sizeof value, IntelligentSelectPath());
    EXPECT_STREQ(value, "none") << "an empty key removes the section";
}

}  // namespace

TEST(IntelligentSelectFile, AWriteKilledHalfWayLeavesTheOldFile)
{
    const std::filesystem::path path(ToNativePath(IntelligentSelectPath().GetString()));
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    ASSERT_EQ(WriteIntelligentSelect("MACD", "600000"), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_TRUE(testing_support::SaveKilledHalfWay("IntelligentSelect.ini", [] { WriteIntelligentSelect("KDJ", "600001"); }));
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()), old);
    EXPECT_EQ(tidemark::SweepDeadReplacements(path.parent_path().string(), 0), 1u);
}
