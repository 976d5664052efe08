// Formula lines referenced with a period ("KDJ.K#WEEK") are calculated on
// that period's bars and spread back over the current bars; a period the
// current bars cannot be merged into gives invalid values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/engine/ExpValue.h"
#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

// Checks lines referenced with a period against lines worked out the long way. The fixture stores
// this formula as KDJ and builds a repeatable walk of daily bars. A test folds those bars into
// weeks or months by hand, loads them as the current bars and evaluates the plain line, then
// spreads its values over the finer bars to get the expected series. The source holds one set of
// bars at a time, so the period's line must be read before the finer bars are loaded and the
// reference is evaluated.
constexpr const char* kKdj =
    "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;";

// Days since 1970-01-01 of a YYYYMMDD date.
int64_t DayNumber(int32_t date)
{
    int64_t y = date / 10000;
    const int64_t m = date / 100 % 100;
    const int64_t d = date % 100;
    // January and February count as the last months of the year before, so a leap day falls at the
    // very end of a year and shifts no later month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March, counted from 0: 2 January has month index 10, so (153 * 10 + 2) / 5 + 2
    // - 1 = 307.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // For 20240102 the shifted year is 2023, era 5 and year 23 of it: 730485 + 8395 + 5 - 0 + 307
    // - 719468 = 19724. WeekOf makes 2818 of it, and 2819 from Monday 8 January on.
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// Monday-to-Sunday week of a date (1970-01-01 was a Thursday).
int64_t WeekOf(int32_t date) { return (DayNumber(date) + 3) / 7; }
// Keeps the year in the key, 202401 for 20240102, so the same month of two years never falls into
// one group.
int64_t MonthOf(int32_t date) { return date / 100; }

class PeriodReferenceTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        auto* formula = new CExpression;
        formula->SetName(CString("KDJ"));
        formula->SetType(1);
        formula->SetSource(CString(kKdj));
        // The fixture keeps neither pointer: the formula is handed to its entry and the entry to
        // the formula table.
        auto* entry = new CExpValue;
        entry->SetData(formula);
        m_formulas->AddFormula(formula->GetKey(), entry);

        // Weekdays from Tuesday 2 January 2024, with a holiday now and then.
        uint32_t seed = 31415u;
        double close = 20.0;
        // The date and the day counter also move on over skipped days, since continue still runs
        // the loop's step; only bars that were kept count towards the 90.
        for (int32_t date = 20240102, day = 0; m_days.size() < 90; date = NextDate(date), ++day) {
            const int64_t weekday = (DayNumber(date) + 4) % 7;  // 0 Sunday
            // Holidays fall on day 5, 22, 39 and so on. Day 5 is Sunday 7 January anyway, so the
            // first weekday lost is Wednesday 24 January, which leaves that week with four bars.
            if (weekday == 0 || weekday == 6 || day % 17 == 5)
                continue;
            // A fixed seed and unsigned arithmetic, which wraps by definition, give the same
            // prices on every run.
            seed = seed * 1103515245u + 12345u;
            // The step lies between -1.000 and 1.000. The cast to int comes before the subtraction
            // because an unsigned difference would wrap instead of going below zero.
            close += static_cast<double>(static_cast<int>(seed >> 16) % 2001 - 1000) / 1000.0;
            Bar b;
            b.date = date;
            // The open lies 0.25 below the close, the low at least 0.5 below it and the high never
            // under it, so each bar is consistent in itself.
            b.open = close - 0.25;
            b.high = close + static_cast<double>(seed % 700) / 1000.0;
            b.low = close - 0.5 - static_cast<double>(seed % 300) / 1000.0;
            b.close = close;
            b.volume = 1000 + seed % 500;
            b.amount = 20000;
            m_days.push_back(b);
        }
    }

    static int32_t NextDate(int32_t date)
    {
        static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // 2024 is a leap year
        int32_t y = date / 10000, m = date / 100 % 100, d = date % 100 + 1;
        // The table starts at 0 for January, hence m - 1. After 20240131 the day would be 32, so
        // the result is 20240201; after December the year goes up too.
        if (d > kDays[m - 1]) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
        return y * 10000 + m * 100 + d;
    }

    // Bars folded by hand into the groups of a key (consecutive bars of one
    // key): first open, highest high, lowest low, last close and date,
    // summed volume and amount.
    template <class Key>
    static std::vector<Bar> Fold(const std::vector<Bar>& bars, Key key)
    {
        std::vector<Bar> folded;
        for (size_t i = 0; i < bars.size(); ++i) {
            const Bar& b = bars[i];
            // Only neighbours are compared, so the bars must come in date order. The test for i ==
            // 0 comes first because there is no bar before it and no group to add to yet.
            if (i == 0 || key(b.date) != key(bars[i - 1].date)) {
                folded.push_back(b);
                continue;
            }
            Bar& f = folded.back();
            // A group carries the date of its last bar. The loops that spread values back rely on
            // this when they look for the first period that does not end before a day.
            f.date = b.date;
            f.high = std::max(f.high, b.high);
            f.low = std::min(f.low, b.low);
            f.close = b.close;
            f.volume += b.volume;
            f.amount += b.amount;
        }
        return folded;
    }

    std::vector<Bar> Weeks() const { return Fold(m_days, WeekOf); }

    std::vector<Bar> m_days;
};

TEST_F(PeriodReferenceTest, WeeklyLineOfDailyBarsIsTheLineOfTheWeeks)
{
    const std::vector<Bar> weeks = Weeks();
    // The formula looks back over nine bars, so more than 15 weeks leave several with a full
    // window.
    ASSERT_GT(weeks.size(), 15u);
    LoadBars(weeks, kSourceDayBars, 7);
    const std::vector<double> weekly = Series("\"KDJ.K\"");
    ASSERT_EQ(weekly.size(), weeks.size());

    // Each day takes the value of its week.
    std::vector<double> expected;
    size_t w = 0;
    for (const Bar& d : m_days) {
        // The week of 2 to 5 January is dated 20240105, so these days stay on w = 0 and 20240108
        // moves on to 1. The loop cannot run past the end, because the last week has the date of
        // the last day.
        while (weeks[w].date < d.date)
            ++w;
        expected.push_back(weekly[w]);
    }
    LoadBars(m_days, kSourceDayBars, 6);
    const std::vector<double> daily = Series("\"KDJ.K\"");
    const std::vector<double> referenced = Series("\"KDJ.K#WEEK\"");
    EXPECT_TRUE(SeriesNear(referenced, expected));
    EXPECT_FALSE(SeriesNear(referenced, daily)) << "the weekly line is not the daily one";
    EXPECT_TRUE(SeriesNear(Series("\"KDJ.K#DAY\""), daily)) << "the current period is the line itself";
}

TEST_F(PeriodReferenceTest, MonthlyLineTakesOneValuePerMonth)
{
    LoadBars(m_days, kSourceDayBars, 6);
    const std::vector<double> monthly = Series("\"KDJ.J#MONTH\"");
    ASSERT_EQ(monthly.size(), m_days.size());
    for (size_t i = 1; i < m_days.size(); ++i) {
        // Only neighbours within one month are compared; at a change of month the value is free to
        // move.
        if (m_days[i].date / 100 == m_days[i - 1].date / 100) {
            EXPECT_EQ(monthly[i], monthly[i - 1]) << "day " << m_days[i].date;
        }
    }
}

TEST_F(PeriodReferenceTest, MonthlyLineOfWeeklyBarsIsTheLineOfTheirMonths)
{
    // The weeks folded into months by the month of each week's date.
    const std::vector<Bar> weeks = Weeks();
    // A week belongs whole to the month of its last day: the one ending 20240202 goes to February
    // with its January days. Folding the daily bars by month would give other groups.
    const std::vector<Bar> months = Fold(weeks, MonthOf);
    ASSERT_GE(months.size(), 4u);
    LoadBars(months, kSourceDayBars, 8);
    const std::vector<double> monthly = Series("\"KDJ.K\"");

    std::vector<double> expected;
    size_t m = 0;
    for (const Bar& w : weeks) {
        while (months[m].date < w.date)
            ++m;
        expected.push_back(monthly[m]);
    }
    LoadBars(weeks, kSourceDayBars, 7);
    const std::vector<double> referenced = Series("\"KDJ.K#MONTH\"");
    EXPECT_TRUE(SeriesNear(referenced, expected));
    EXPECT_FALSE(SeriesNear(referenced, Series("\"KDJ.K\""))) << "the monthly line is not the weekly one";
}

TEST_F(PeriodReferenceTest, DayWeekAndMonthLinesOfMinuteBarsAreTheLinesOfTheirPeriods)
{
    // Minute bars of the days, stamped (year - 1990) * 100000000 + MMDDhhmm,
    // past 2^31 in 2024 (read as unsigned); the days have 1 to 31 bars, 7
    // and 30 among them.
    auto stampOf = [](int32_t date) {
        // 20240102 becomes 34 * 100000000 + 1020000 = 3401020000, which fits only an unsigned
        // word. The bars store it as int32_t, where it is negative.
        return static_cast<uint32_t>(date / 10000 - 1990) * 100000000u + static_cast<uint32_t>(date % 10000) * 10000u;
    };
    std::vector<Bar> minutes;
    std::vector<Bar> days;
    for (size_t d = 0; d < 70; ++d) {
        const Bar& day = m_days[d];
        const uint32_t stamp = stampOf(day.date);
        // 7 and 31 have no common factor, so every count from 1 to 31 comes up within 31 days: 1,
        // 8, 15, 22, 29, 5 and so on.
        const int bars = 1 + static_cast<int>(d * 7 % 31);
        std::vector<Bar> ofDay;
        for (int k = 0; k < bars; ++k) {
            Bar b = day;
            b.date = static_cast<int32_t>(stamp + 931u + static_cast<uint32_t>(k));
            b.open = day.open + 0.01 * k;
            b.close = day.close - 0.02 * (k % 5);
            b.high = std::max({b.open, b.close, day.high - 0.03 * (k % 3)});
            b.low = std::min({b.open, b.close, day.low + 0.01 * (k % 4)});
            b.volume = 100 + k;
            b.amount = 1000 + k;
            ofDay.push_back(b);
        }
        minutes.insert(minutes.end(), ofDay.begin(), ofDay.end());
        // A key that is the same for every bar folds the whole day into one bar. There is at least
        // one minute bar a day, so back() has an element.
        Bar folded = Fold(ofDay, [](int32_t) { return 0; }).back();
        // Puts the plain date in place of the last minute's stamp, because WeekOf and MonthOf read
        // YYYYMMDD.
        folded.date = day.date;
        days.push_back(folded);
    }

    struct Case {
        const char* text;
        std::vector<Bar> periodBars;
        int32_t periodCode;
    };
    const std::vector<Bar> weeks = Fold(days, WeekOf);
    const Case cases[] = {
        {"\"KDJ.K#DAY\"", days, 6},
        {"\"KDJ.K#WEEK\"", weeks, 7},
        {"\"KDJ.K#MONTH\"", Fold(days, MonthOf), 8},
    };
    ASSERT_GT(weeks.size(), 10u);
    for (const Case& c : cases) {
        LoadBars(c.periodBars, kSourceDayBars, c.periodCode);
        const std::vector<double> line = Series("\"KDJ.K\"");

        // Each minute bar takes the value of the period bar holding its day.
        std::vector<double> expected;
        size_t p = 0;
        for (const Bar& m : minutes) {
            const uint32_t stamp = static_cast<uint32_t>(m.date);
            // Undoes stampOf: 3401020931 gives 34 + 1990 = 2024 and 1020931 / 10000 = 102,
            // together 20240102. The stamp must be unsigned here, since dividing the negative word
            // would give a wrong year.
            const int32_t date = static_cast<int32_t>((stamp / 100000000u + 1990u) * 10000u + stamp % 100000000u / 10000u);
            while (c.periodBars[p].date < date)
                ++p;
            expected.push_back(line[p]);
        }
        LoadBars(minutes, kSourceMinuteBars, 1);
        const std::vector<double> referenced = Series(c.text);
        EXPECT_TRUE(SeriesNear(referenced, expected)) << c.text;
        EXPECT_FALSE(SeriesNear(referenced, Series("\"KDJ.K\""))) << c.text << " is not the minute line";
    }
}

TEST_F(PeriodReferenceTest, PeriodsTheBarsCannotMakeAreInvalid)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t periodCode;
        const char* text;
    };
    const Case cases[] = {
        {"days from weeks", kSourceDayBars, 7, "\"KDJ.K#DAY\""},
        {"minutes from days", kSourceDayBars, 6, "\"KDJ.K#MIN5\""},
        {"days of a source without a period", 0, 0, "\"KDJ.K#WEEK\""},
    };
    for (const Case& c : cases) {
        // The same daily bars serve every case: the flags and the period code, not the dates, say
        // which period the bars have.
        LoadBars(m_days, c.flags, c.periodCode);
        // The answer is a full series with X at each bar, not a single invalid value.
        EXPECT_TRUE(SeriesNear(Series(c.text), std::vector<double>(m_days.size(), X))) << c.name;
    }
}

}  // namespace
