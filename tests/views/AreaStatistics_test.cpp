// The interval statistics of K-line bars: the scaled volume and amount
// texts, the bars an interval takes, and sums that pass the 32-bit range.

#include <gtest/gtest.h>

#include <vector>

#include "draw/figures/TechKLine.h"
#include "platform/testing/Dialogs.h"
#include "views/AreaStatisticsDlg.h"

namespace {

KLineRecord Bar(int32_t date, int32_t open, int32_t high, int32_t low, int32_t close, int32_t volume, int32_t amount)
{
    KLineRecord bar{};
    bar.m_nDate = date;
    bar.m_nOpen = open;
    bar.m_nHigh = high;
    bar.m_nLow = low;
    bar.m_nClose = close;
    bar.m_nVolume = volume;
    bar.m_nAmount = amount;
    return bar;
}

StockCode Stock()
{
    StockCode code{};
    code.Set(0x1101, "600000");
    return code;
}

TEST(AreaStatistics, ScaledTexts)
{
    struct Case {
        const char* name;
        bool amount;
        double value;
        int divisor;
        const char* text;
    };
    const Case cases[] = {
        {"volume in lots", false, 9999, 1, "9999"},
        {"volume in ten thousands", false, 12345, 1, "1.23万"},
        {"volume in hundred millions", false, 250000000, 1, "2.50亿"},
        {"volume already in thousands, small", false, 5, 1000, "5000"},
        {"volume already in thousands, large", false, 20, 1000, "2.00万"},
        {"no volume", false, 0, 1, "0"},
        {"amount in ten thousands", true, 1234, 1, "123.40万"},
        {"amount in hundred millions", true, 250000, 1, "2.50亿"},
        {"amount in hundred billions", true, 300000000, 1, "3.00千亿"},
        {"amount already in thousands", true, 300, 1000, "3.00亿"},
        {"amount of a few yuan", true, 0.005, 1, "5.00"},
    };
    for (const Case& c : cases) {
        const CString text = c.amount ? views::FormatScaledAmount(c.value, c.divisor)
                                      : views::FormatScaledVolume(c.value, c.divisor);
        EXPECT_STREQ(text.GetString(), c.text) << c.name;
    }
}

TEST(AreaStatistics, TheIntervalTakesTheBarsBetweenItsDates)
{
    const std::vector<KLineRecord> bars{
        Bar(20240102, 1000, 1100, 900, 1050, 100, 1000),
        Bar(20240103, 1050, 1300, 1000, 1200, 200, 2000),
        Bar(20240104, 1200, 1250, 800, 900, 300, 3000),
        Bar(20240105, 900, 950, 850, 920, 400, 4000),
    };
    const views::BarIntervalTexts middle =
        views::MakeBarIntervalTexts(Stock(), bars.data(), static_cast<int>(bars.size()), 20240103, 20240104);
    EXPECT_STREQ(middle.barCount.GetString(), "2个");
    EXPECT_STREQ(middle.values[0].GetString(), "1050.00") << "start price: the first bar's open";
    EXPECT_STREQ(middle.values[1].GetString(), "1300.00") << "highest high";
    EXPECT_STREQ(middle.values[2].GetString(), "800.00") << "lowest low";
    EXPECT_STREQ(middle.values[3].GetString(), "900.00") << "end price: the last bar's close";
    EXPECT_STREQ(middle.values[4].GetString(), "500") << "volume of the two bars";
    EXPECT_STREQ(middle.values[7].GetString(), "-150.00(-14.29%)") << "change from the start price";
    EXPECT_STREQ(middle.values[8].GetString(), "500.00(62.50%)") << "amplitude over the low";

    const views::BarIntervalTexts whole =
        views::MakeBarIntervalTexts(Stock(), bars.data(), static_cast<int>(bars.size()), 0, 0);
    EXPECT_STREQ(whole.barCount.GetString(), "4个") << "no start date: every bar";
    EXPECT_EQ(whole.start, 20240102);
    EXPECT_EQ(whole.end, 20240105);
}

TEST(AreaStatistics, AVolumeSumPastTheIntegerRangeIsCountedInThousands)
{
    const std::vector<KLineRecord> bars{
        Bar(20240102, 1000, 1000, 1000, 1000, 2000000000, 100),
        Bar(20240103, 1000, 1000, 1000, 1000, 2000000000, 100),
    };
    const views::BarIntervalTexts texts =
        views::MakeBarIntervalTexts(Stock(), bars.data(), static_cast<int>(bars.size()), 0, 0);
    EXPECT_STREQ(texts.values[4].GetString(), "40.00亿") << "4e9 lots, shown from the sum in thousands";
}

TEST(AreaStatistics, TheDialogShowsTheStockAndItsIntervalInThePickers)
{
    const std::vector<KLineRecord> bars{
        Bar(20240102, 1000, 1100, 900, 1050, 100, 1000),
        Bar(20240103, 1050, 1300, 1000, 1200, 200, 2000),
        Bar(20240104, 1200, 1250, 800, 900, 300, 3000),
    };
    CAreaStatisticsDlg dialog(Stock(), "浦发银行", bars.data(), static_cast<int>(bars.size()), 1, nullptr);
    IntervalStatsRecord interval;
    interval.fromDate = 20240103;
    interval.toDate = 20240104;
    dialog.SetInterval(interval);
    std::string caption;
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        caption = d.Caption();
        d.Grab();
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(caption, "浦发银行 区间统计");
    EXPECT_EQ(dialog.StartDate(), 20240103) << "the start picker keeps the interval's start";
    EXPECT_EQ(dialog.EndDate(), 20240104);
}

}  // namespace
