// The money-flow page as a window: the day message loads the stock's day
// from its history file and the page draws the net amount of each class,
// rises labelled red above the zero line and falls cyan below it; a day the
// file lacks draws every class at zero; today's day is the live record.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "draw/base/PublicData.h"
#include "draw/panes/ChartDataHolder.h"
#include "draw/tables/TableShared.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/AnalysisUnitTable.h"
#include "pages/QKSplitViewBase.h"
#include "views/ViewTopPage.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

constexpr COLORREF kRiseText = 0x0000FF;
constexpr COLORREF kFallText = 0xFFFF00;

// A live record: group g (超大 first) with amounts C and D in hundredths.
std::vector<uint8_t> LiveRecord(const float (&c)[4], const float (&d)[4])
{
    std::vector<uint8_t> record(kMoneyFlowLiveSize);
    for (size_t g = 0; g < 4; ++g) {
        std::memcpy(&record[10 + 30 * g + 8], &c[g], 4);
        std::memcpy(&record[10 + 30 * g + 12], &d[g], 4);
    }
    return record;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

int32_t Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

class TopPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallMarket();
        CViewTopPage::SetDataFolder(folder.str().c_str());
        // 超大 +3.00, 大户 +2.00, 中户 +1.00, 散户 -4.00 (in 万元 after the 0.01).
        const float c[4] = {400, 300, 200, 100};
        const float d[4] = {100, 100, 100, 500};
        std::vector<uint8_t> history(4);
        const int32_t date = 20240506;
        std::memcpy(history.data(), &date, 4);
        const std::vector<uint8_t> live = LiveRecord(c, d);
        history.insert(history.end(), live.begin(), live.end());
        WriteFile(folder.path() / "zjlxday" / "600000.zjlx", history);
    }
    void TearDown() override { CViewTopPage::SetDataFolder(""); }

    CViewTopPage* Show(Host& host, int kind)
    {
        auto* page = MakePage<CViewTopPage>(host.get());
        PageStockRecord block;
        block.m_nPageKind = kind;
        block.m_code.Set(0x1101, "600000");
        page->ChangeStock(&block, 1, 1, 0, 0);
        return page;
    }
    void SendDay(CViewTopPage* page, int32_t date)
    {
        MoneyFlowDayRequest request;
        request.date = date;
        std::memcpy(request.code, "600000", 6);
        page->SendMessage(WM_MONEY_FLOW_DAY, 0, reinterpret_cast<LPARAM>(&request));
        tt::DrainMessages();
        page->UpdateWindow();
    }

    testing_support::TempDir folder;
};

TEST_F(TopPageTest, DrawsTheNetAmountOfEachClass)
{
    Host host(640, 400);
    CViewTopPage* page = Show(host, 118);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTitleText(), "沃澜实时监控");
    EXPECT_EQ(CViewTopPage::RegisteredPage(118), page);
    SendDay(page, 20240506);
    EXPECT_FLOAT_EQ(MoneyFlowDay().amountC[0] - MoneyFlowDay().amountD[0], -4.0f)
        << "散户 comes first";
    tt::SaveWindowPng(host.get()->m_hWnd, testing_support::PicturePath("money-flow-118.png"));
    const tt::PixelGrid grab = tt::GrabWindow(page->m_hWnd, true);
    EXPECT_EQ(grab.at(5, 200), 0x303030u) << "the page's background";
    // Left quarter of the columns: 散户 falls; the three others rise.
    const int left = 640 * 12 / 63;
    const int column = (640 - 10 - left) / 4;
    int fallInFirst = 0, riseInOthers = 0, riseInFirst = 0;
    for (int y = 20; y < 400; ++y) {
        for (int x = left; x < left + column; ++x) {
            fallInFirst += grab.at(x, y) == kFallText;
            riseInFirst += grab.at(x, y) == kRiseText;
        }
        for (int x = left + column; x < left + 4 * column; ++x)
            riseInOthers += grab.at(x, y) == kRiseText;
    }
    EXPECT_GT(fallInFirst, 10) << "散户's fall labelled below the line";
    EXPECT_EQ(riseInFirst, 0);
    EXPECT_GT(riseInOthers, 30) << "the rises labelled above the line";
}

TEST_F(TopPageTest, ADayTheFileLacksDrawsZeroAndTodayTakesTheLiveRecord)
{
    Host host(640, 400);
    CViewTopPage* page = Show(host, 119);
    ASSERT_NE(page, nullptr);
    SendDay(page, 20240507);
    for (float v : MoneyFlowChartValues(MoneyFlowDay(), 119))
        EXPECT_EQ(v, 0.0f);
    EXPECT_NE(MoneyFlowTodayFlag(), 1);

    const float c[4] = {0, 0, 0, 0};
    const float d[4] = {0, 0, 0, 0};
    std::vector<uint8_t> live = LiveRecord(c, d);
    const int32_t volumeB = 700;  // 超大's volume B
    std::memcpy(&live[10 + 4], &volumeB, 4);
    WriteFile(folder.path() / "WLSS" / "WL.css", live);
    SendDay(page, Today());
    EXPECT_EQ(MoneyFlowTodayFlag(), 1);
    EXPECT_FLOAT_EQ(MoneyFlowChartValues(MoneyFlowDay(), 119)[3], 700.0f) << "超大 comes last";
    tt::SaveWindowPng(host.get()->m_hWnd, testing_support::PicturePath("money-flow-119-today.png"));
}

// A day a chart of the frame passes on: the page finds it among the
// stock's fund-flow days (series 103 of the chart's data) by date and shows
// it; anything else leaves the day record as it was.
TEST_F(TopPageTest, APassedDayIsFoundInTheStocksFundFlowDays)
{
    Host host(640, 400);
    CViewTopPage* page = Show(host, 118);
    ASSERT_NE(page, nullptr);
    StockCode stock;
    stock.Set(0x1101, "600000");
    std::vector<uint8_t> days;
    for (int32_t date : {20240502, 20240506, 20240507, 20240510}) {
        MoneyFlowDayRecord day{};
        day.date = date;
        day.amountC[0] = static_cast<float>(date % 100);
        const auto* p = reinterpret_cast<const uint8_t*>(&day);
        days.insert(days.end(), p, p + sizeof day);
    }
    CChartDataHolder holder(stock);
    holder.SetBlock(kFundFlowDaySeries, days);
    struct Case {
        const char* what;
        int flag;
        int32_t date;
        size_t cut;  // bytes taken off the block
        int result;
        int32_t shown;  // the day record's date afterwards
    };
    const Case cases[] = {
        {"a day of the block", 0, 20240507, 0, 1, 20240507},
        {"the first day", 0, 20240502, 0, 1, 20240502},
        {"the last day", 0, 20240510, 0, 1, 20240510},
        {"a day the block lacks", 0, 20240508, 0, 0, 20240510},
        {"another flag", 1, 20240506, 0, 0, 20240510},
        {"a block of no whole records", 0, 20240506, 7, 0, 20240510},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block(days.begin(), days.end() - static_cast<std::ptrdiff_t>(c.cut));
        holder.SetBlock(kFundFlowDaySeries, block);
        FramePassRecord pass;
        pass.stock = stock;
        pass.date = c.date;
        EXPECT_EQ(page->PassToFrameViews(c.flag, &pass), c.result) << c.what;
        EXPECT_EQ(MoneyFlowDay().date, c.shown) << c.what;
    }
    EXPECT_FLOAT_EQ(MoneyFlowDay().amountC[0], 10.0f) << "the whole record is the day's";
    EXPECT_NE(MoneyFlowTodayFlag(), 1) << "a chosen day is no live day";
    FramePassRecord other;
    other.stock.Set(0x1101, "600036");
    other.date = 20240506;
    EXPECT_EQ(page->PassToFrameViews(0, &other), 0) << "a stock no chart keeps data for";
    EXPECT_EQ(page->PassToFrameViews(0, nullptr), 0);
}

// The cell menu's units 40597 and 40598 (插入内容 → Level2) put the money-flow
// page into a split page's cell, titled by its kind.
TEST_F(TopPageTest, TheLevel2UnitsOfASplitCellAreMoneyFlowPages)
{
    BuildAnalysisUnitTable();
    struct Case {
        int unit;
        const char* title;
    };
    for (const Case& c : {Case{40597, "沃澜实时监控"}, Case{40598, "沃澜分类统计"}}) {
        Host host(640, 400);
        auto* cell = new CQKSplitViewBase;
        ASSERT_TRUE(cell->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 400), host.get(), 1));
        ASSERT_EQ(cell->OnUnitCommand(c.unit, FALSE), 1) << c.unit;
        auto* page = dynamic_cast<CViewTopPage*>(cell->GetActiveWnd());
        ASSERT_NE(page, nullptr) << "unit " << c.unit << " is no money-flow page";
        EXPECT_EQ(page->GetTitleText(), c.title);
    }
    FreeAnalysisUnitTable();
}

}  // namespace
