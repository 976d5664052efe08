// The bar forecast over a page holding a day chart: a price typed shows
// its change against the previous close and a change typed shows the
// price; one bar compares with itself; the amount is shown in its unit and
// read back in the same; volume keeps one scale both ways; 应用 puts the
// typed bar into the chart and 下一天 after a Friday adds a Monday bar that
// opens at the close. The date steps of every period as a table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/panes/BarTime.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/panes/KLineDataHolder.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/tools/FutureDlg.h"
#include "tests/grid/GridTestSupport.h"

namespace tt = tidemark::testing;

namespace {

// The test program's one application: the dialogs read the profile through it.
CWinApp& App()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp("FutureDlgTest");
    return *app;
}

constexpr RECT kRect{0, 0, 800, 500};

KLineRecord Bar(int32_t date, int32_t open, int32_t close, int32_t volume, int32_t amount)
{
    KLineRecord b{};
    b.m_nDate = date;
    b.m_nOpen = open;
    b.m_nClose = close;
    b.m_nHigh = std::max(open, close);
    b.m_nLow = std::min(open, close);
    b.m_nVolume = volume;
    b.m_nAmount = amount;
    return b;
}

class FutureDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        GetPublicData()->InitDefaults();
        grid_test::InstallMarketStocks(1);  // 600000: price unit 1000, two decimals
        stock.m_code.Set(0x1101, "600000");
        stock.SetName("浦发银行");
        u = GetStockPriceUnit(&stock.m_code);
        ASSERT_EQ(u, 1000);
        pane = std::make_unique<CCutTechAnalysis>(&kRect, nullptr, &stock, 2, bar_time::kDay);
        view.AddObject(pane.get());
    }
    void TearDown() override
    {
        view.RemoveAllObjects();
        tt::ClearPendingHooks();
        FreeAllMarkets();  // the next tests make markets of their own
    }
    // Thursday and Friday, 2024-03-14 and 15: the close goes from 10 to 10.50.
    void TwoBars(int32_t amount = 50000)
    {
        pane->ReplaceMainBars({Bar(20240314, 10 * u, 10 * u, 1000, 40000), Bar(20240315, 10 * u, 21 * u / 2, 1200, amount)});
    }
    std::vector<KLineRecord> Bars() const
    {
        const auto bars = pane->MainData()->RawBars();
        return {bars.begin(), bars.end()};
    }
    void Run(std::function<void(tt::DialogDriver&)> script)
    {
        tt::OnNextDialog(std::move(script));
        CFutureDlg(&view, nullptr).DoModal();
    }

    CStockInfo stock;
    int32_t u = 1;
    std::unique_ptr<CCutTechAnalysis> pane;
    CQKView view;
};

TEST_F(FutureDlgTest, PricesAndTheirChangesFollowEachOther)
{
    TwoBars();
    Run([](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "未来预测：");
        EXPECT_EQ(d.Text(CFutureDlg::kDate), "2024年3月15日");
        EXPECT_EQ(d.Text(CFutureDlg::kClose), "10.50");
        EXPECT_EQ(d.Text(CFutureDlg::kClosePct), "+5.00");
        EXPECT_EQ(d.Text(CFutureDlg::kOpenPct), "0.00");
        d.SetText(CFutureDlg::kClose, "11.00");
        EXPECT_EQ(d.Text(CFutureDlg::kClosePct), "+10.00");
        d.SetText(CFutureDlg::kLowPct, "-5");
        EXPECT_EQ(d.Text(CFutureDlg::kLow), "9.50");
        d.SetText(CFutureDlg::kVolume, "1500");
        EXPECT_EQ(d.Text(CFutureDlg::kVolumePct), "+50.00") << "against the previous 1000 lots";
        d.Click(CFutureDlg::kApply);
        d.Click(IDCANCEL);
    });
    const std::vector<KLineRecord> bars = Bars();
    ASSERT_EQ(bars.size(), 2u) << "the same date replaces the last bar";
    EXPECT_EQ(bars[1].m_nClose, 11 * u);
    EXPECT_EQ(bars[1].m_nLow, 95 * u / 10);
    EXPECT_EQ(bars[1].m_nVolume, 1500) << "volume is read back in lots, as it is shown";
}

TEST_F(FutureDlgTest, OneBarIsItsOwnReference)
{
    pane->ReplaceMainBars({Bar(20240315, 10 * u, 10 * u, 1200, 50000)});
    Run([](tt::DialogDriver& d) {
        for (int id : {CFutureDlg::kOpenPct, CFutureDlg::kClosePct, CFutureDlg::kHighPct, CFutureDlg::kLowPct,
                       CFutureDlg::kVolumePct, CFutureDlg::kAmountPct})
            EXPECT_EQ(d.Text(id), "0.00") << id;
        d.Click(IDCANCEL);
    });
}

TEST_F(FutureDlgTest, TheAmountIsShownAndReadInItsUnit)
{
    TwoBars(123456);
    Run([](tt::DialogDriver& d) {
        EXPECT_EQ(d.Text(CFutureDlg::kAmountUnit), "亿");
        EXPECT_EQ(d.Text(CFutureDlg::kAmount), "1.23");
        d.SetText(CFutureDlg::kAmount, "2.00");
        EXPECT_EQ(d.Text(CFutureDlg::kAmountPct), "+400.00") << "200000 against the previous 40000";
        d.Click(IDOK);
    });
    EXPECT_EQ(Bars().back().m_nAmount, 200000);
}

TEST_F(FutureDlgTest, NextDayAfterFridayAddsAMondayBarOpeningAtTheClose)
{
    TwoBars();
    Run([](tt::DialogDriver& d) {
        d.Click(CFutureDlg::kNext);
        EXPECT_EQ(d.Text(CFutureDlg::kDate), "2024年3月18日");
        EXPECT_EQ(d.Text(CFutureDlg::kOpen), "10.50");
        EXPECT_EQ(d.Text(CFutureDlg::kClosePct), "0.00");
        d.Click(IDCANCEL);
    });
    const std::vector<KLineRecord> bars = Bars();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[2].m_nDate, 20240318);
    for (int32_t price : {bars[2].m_nOpen, bars[2].m_nHigh, bars[2].m_nLow, bars[2].m_nClose})
        EXPECT_EQ(price, 21 * u / 2);
}

TEST_F(FutureDlgTest, PreviousDayShowsTheBarBeforeWithoutTouchingTheChart)
{
    pane->ReplaceMainBars({Bar(20240313, 10 * u, 10 * u, 900, 30000), Bar(20240314, 10 * u, 11 * u, 1000, 40000),
                           Bar(20240315, 11 * u, 12 * u, 1200, 50000)});
    Run([](tt::DialogDriver& d) {
        d.Click(CFutureDlg::kPrevious);
        EXPECT_EQ(d.Text(CFutureDlg::kDate), "2024年3月14日");
        EXPECT_EQ(d.Text(CFutureDlg::kClosePct), "+10.00");
        d.Click(CFutureDlg::kPrevious);
        EXPECT_FALSE(::IsWindowEnabled(d.Item(CFutureDlg::kPrevious))) << "no bar before the first";
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(Bars().size(), 3u);
}

struct DateStep {
    int period;
    int32_t from;
    int32_t to;
};

TEST(FutureBarDates, OnePeriodOn)
{
    using namespace bar_time;
    const auto minute = [](int y, int m, int d, int h, int min) {
        return MinuteBarDate(PackMinute(CivilTime{y, m, d, h, min}));
    };
    const std::vector<DateStep> steps = {
        {kDay, 20240314, 20240315},
        {kDay, 20240315, 20240318},       // Friday to Monday
        {kMultiDay, 20240316, 20240318},  // a Saturday bar moves on to Monday
        {kWeek, 20240315, 20240322},
        {kMonth, 20240315, 20240415},
        {kMonth, 20240131, 20240229},  // the day held as far as the month reaches
        {kMinute5, minute(2024, 3, 14, 10, 0), minute(2024, 3, 14, 10, 5)},
        {kMinute5, minute(2024, 3, 15, 15, 0), minute(2024, 3, 18, 9, 35)},  // the last bar of Friday
    };
    for (const DateStep& s : steps)
        EXPECT_EQ(CFutureDlg::NextBarDate(s.period, s.from), s.to) << s.period << " from " << s.from;
}

}  // namespace
