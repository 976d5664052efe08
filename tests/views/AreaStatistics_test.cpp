// The interval statistics of K-line bars: the scaled volume and amount
// texts, the bars an interval takes, and sums that pass the 32-bit range.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "draw/figures/TechKLine.h"
#include "platform/testing/Dialogs.h"
#include "views/AreaStatisticsDlg.h"

namespace {

// Fields not named in the parameters stay zero through the empty braces.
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
    // The divisor says what the value was already divided by, so it is multiplied back: 20 with
    // 1000 is 20000, shown as 2.00万. Amounts count in thousands to begin with: 1234 is 1,234,000
    // and gives 123.40万, and 300 with divisor 1000 is 300,000,000 and gives 3.00亿. Volumes below
    // ten thousand have no decimals, while amounts keep two.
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
    // Both end dates belong to the interval, so the second and third bars are taken. The change is
    // 900 - 1050 = -150, and -150 / 1050 = -14.29%. The amplitude is 1300 - 800 = 500, and 500 /
    // 800 = 62.50%.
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
    // With 0 passed for both dates, the result carries the dates of the first and last bar
    // actually used.
    EXPECT_EQ(whole.start, 20240102);
    EXPECT_EQ(whole.end, 20240105);
}

// Each volume fits a 32-bit integer, but their sum of 4,000,000,000 passes 2,147,483,647. Counted
// in thousands it is 4,000,000, which the text scales back to 40.00亿.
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
    // The interval is handed over before DoModal, so the pickers can take it when the dialog comes
    // up.
    dialog.SetInterval(interval);
    std::string caption;
    // Registered before DoModal, which does not return until the dialog ends. The callback runs
    // while the dialog is open and has to end it, or the test would wait there.
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        caption = d.Caption();
        d.Grab();
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(caption, "浦发银行 区间统计");
    // Read after the dialog has closed with IDCANCEL, so the dates must remain available once its
    // window is gone.
    EXPECT_EQ(dialog.StartDate(), 20240103) << "the start picker keeps the interval's start";
    EXPECT_EQ(dialog.EndDate(), 20240104);
}

}  // namespace

namespace {

// The minute is an index into the trading day, not a time of day, and the volume is the running
// total up to and including this trade.
views::TradeRecord Trade(int16_t minute, int32_t price, int32_t cumulative, int32_t compare)
{
    views::TradeRecord t;
    t.minute = minute;
    t.price = price;
    t.volume = cumulative;
    t.compare = compare;
    return t;
}

// Four trades: a big buy at 9:30, a small sell at 9:31, a big buy at 13:04
// and a small sell at 13:09; the volumes are the day's running totals.
std::vector<views::TradeRecord> FourTrades()
{
    // The differences of the running totals are 100000, 20000, 60000 and 10000, that is 1000, 200,
    // 600 and 100 hands of 100. A price equal to compare counts as a buy here and a price above it
    // as a sell. Index 120 is 11:30 and 121 is 13:00, so 125 is 13:04 and 130 is 13:09.
    return {Trade(0, 10000, 100000, 10000), Trade(1, 10100, 120000, 10000), Trade(125, 9900, 180000, 9900),
            Trade(130, 10000, 190000, 9000)};
}

TEST(AreaStatistics, TradesOfTheWholeDaySplitIntoBigAndSmallOrders)
{
    views::TradeIntervalInput in;
    in.stock = Stock();
    // In hands: the trades of 1000 and 600 reach it and count as big orders, those of 200 and 100
    // do not. Start and end are left alone, which selects the whole day.
    in.threshold = 500;
    in.minutesPerDay = 240;
    const views::TradeIntervalTexts texts = views::MakeTradeIntervalTexts(in, FourTrades());
    EXPECT_STREQ(texts.values[2].GetString(), "240个");
    EXPECT_STREQ(texts.values[8].GetString(), "475") << "1900 hands over 4 trades";
    EXPECT_STREQ(texts.values[11].GetString(), "1600") << "the buys' hands";
    EXPECT_STREQ(texts.values[12].GetString(), "300") << "the sells' hands";
    EXPECT_STREQ(texts.values[13].GetString(), "4");
    EXPECT_STREQ(texts.values[14].GetString(), "1900");
    EXPECT_STREQ(texts.values[15].GetString(), "1600[2个]");
    EXPECT_STREQ(texts.values[17].GetString(), "0[0个]");
    // Big buys are 1600 of 1900 hands, 84.2%, and small sells 300 of 1900, 15.8%. Both are cut to
    // whole numbers, 84 and 15, and the last entry holds the 1 missing from 100.
    EXPECT_EQ(texts.percents, (std::array<int, 5>{84, 0, 0, 15, 1}));
    // Checked fatally because the lines below index the second entry. The big orders stand in the
    // order of the trades, so entry 1 is the 600 hands of 13:04.
    ASSERT_EQ(texts.bigOrders.size(), 2u);
    EXPECT_STREQ(texts.bigOrders[1].direction.GetString(), "主买");
    EXPECT_EQ(texts.bigOrders[1].hands, 600);
    EXPECT_STREQ(texts.bigOrders[1].time.GetString(), " 13:04");
}

TEST(AreaStatistics, ATimeOfDayKeepsItsTradesAndCountsItsMinutes)
{
    struct Case {
        int start;
        int end;
        const char* minutes;
        const char* count;
        const char* hands;  // the buys' hands
    };
    // Inside one session both end minutes count: 780 to 790 gives 11. Over the midday break it is
    // end minus start minus 89, so 11:00 to 13:05 gives 785 - 660 - 89 = 36. The first trade kept
    // is still measured against the trade before the interval: at 13:04 that is 180000 - 120000,
    // or 600 hands, not the running total of 1800.
    const Case cases[] = {
        {1300, 1310, "11个", "2", "600"},  // the afternoon's trades; the first takes its own difference
        {1100, 1305, "36个", "1", "600"},  // over the midday break
        {930, 1000, "31个", "2", "1000"},
        {1200, 1259, "60个", "0", "0"},    // inside the break: no trades, the clock minutes
        {945, 1130, "106个", "0", "0"},    // minutes 585-690
        {1300, 1400, "61个", "2", "600"},
        {1000, 1400, "151个", "2", "600"},  // 840 - 600 - 89
    };
    for (const Case& c : cases) {
        views::TradeIntervalInput in;
        in.stock = Stock();
        in.start = c.start;
        in.end = c.end;
        const views::TradeIntervalTexts texts = views::MakeTradeIntervalTexts(in, FourTrades());
        EXPECT_STREQ(texts.values[2].GetString(), c.minutes) << c.start << "-" << c.end;
        EXPECT_STREQ(texts.values[13].GetString(), c.count) << c.start << "-" << c.end;
        EXPECT_STREQ(texts.values[11].GetString(), c.hands) << c.start << "-" << c.end;
    }
}

// The same four trades as above, so only the market's hours can move them.
TEST(AreaStatistics, HongKongTradesFollowTheirMarketsHours)
{
    // A Hong Kong market of 09:30-12:00 and 13:00-16:00: index 125 is 11:35
    // there, not Shanghai's 13:04.
    FreeAllMarkets();
    // The stock's code 0x2101 has to match a sub-market's m_wType, here the one at index 1;
    // m_nSubMarkets is 2 so that this index counts.
    auto* market = new CMarketData(0x2100);
    market->m_nSubMarkets = 2;
    market->m_subMarkets[1].m_wType = 0x2101;
    market->m_subMarkets[1].m_nPriceUnit = 1000;
    // Sessions are given in minutes since midnight: 570 is 9:30, 720 is 12:00, 780 is 13:00 and
    // 960 is 16:00. The morning has 150 minutes, so indexes 125 and 130 still fall before noon.
    market->m_subMarkets[1].m_sessions[0] = {570, 720};
    market->m_subMarkets[1].m_sessions[1] = {780, 960};
    ASSERT_TRUE(AddMarket(market));
    views::TradeIntervalInput in;
    in.stock.Set(0x2101, "00005");
    in.threshold = 10000;
    struct Case {
        int start, end;
        const char* minutes;
        const char* count;
    } cases[] = {
        {1130, 1140, "11个", "2"},   // 11:35 and 11:40
        {1300, 1310, "11个", "0"},
        {1100, 1305, "66个", "2"},   // 785 - 660 - the 59 minutes of its break
    };
    for (const Case& c : cases) {
        in.start = c.start;
        in.end = c.end;
        const views::TradeIntervalTexts texts = views::MakeTradeIntervalTexts(in, FourTrades());
        EXPECT_STREQ(texts.values[2].GetString(), c.minutes) << c.start << "-" << c.end;
        EXPECT_STREQ(texts.values[13].GetString(), c.count) << c.start << "-" << c.end;
    }
    // The market table is global, so the market added here is removed before other tests look up
    // theirs.
    FreeAllMarkets();
}

TEST(AreaStatistics, TradeAnswersAreReadWithinTheirLength)
{
    // Room for 20 bytes of header and two records. The type is at offset 0, the record count at 16
    // and the records start at 20; the vector zeroes whatever is not written.
    std::vector<uint8_t> answer(20 + 2 * sizeof(views::TradeRecord));
    const uint16_t type = 0x0601;
    std::memcpy(answer.data(), &type, sizeof type);
    const int32_t claimed = 5;  // more than the packet holds
    std::memcpy(answer.data() + 16, &claimed, sizeof claimed);
    bool taken = false;
    // The count claims 5 records but the length has room for 2, so 2 are returned. The length
    // decides, not the count.
    EXPECT_EQ(views::ReadTradeAnswer(answer.data(), answer.size(), &taken).size(), 2u);
    EXPECT_TRUE(taken);
    const int32_t none = 0;
    std::memcpy(answer.data() + 16, &none, sizeof none);
    // taken is still TRUE from the call before, so finding it FALSE afterwards shows that this
    // call wrote it.
    views::ReadTradeAnswer(answer.data(), answer.size(), &taken);
    EXPECT_FALSE(taken) << "an empty answer keeps the trades held";
    // Ten bytes end before the count at offset 16, so nothing is read from the packet and the
    // result is empty.
    EXPECT_TRUE(views::ReadTradeAnswer(answer.data(), 10, &taken).empty());
}

}  // namespace
