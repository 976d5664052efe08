// Market values: share capital, real-time and finance values, the market
// index aligned to the stock's dates, date texts and the sound signal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formula/builtins/SoundSignal.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "tests/formula/builtins/MarketHost.h"

using namespace builtin_test;

namespace {

// Evaluates formula texts whose values come from the host or from the stock's place in its market,
// and checks the texts and sounds they produce. The market tests put a host object on the stack,
// load bars and a stock into the shared source, then compare single values or whole series. Two
// results stand for failure and must be kept apart: X for an invalid value, kNoValue for a getter
// that got no answer. The sound tests swap the player and the clock for a list and a counter, so
// sounds can be counted and hours pass at once.
class MarketTest : public BuiltinTest {
protected:
    // Three day bars of a stock of the market given (dates 1, 4 and 5 July).
    void LoadStock(uint16_t market)
    {
        std::vector<Bar> bars(3);
        const int32_t dates[] = {20050701, 20050704, 20050705};
        for (size_t i = 0; i < bars.size(); ++i) {
            bars[i].date = dates[i];
            bars[i].open = bars[i].high = bars[i].low = bars[i].close = 5;
        }
        LoadBars(bars, kSourceDayBars);
        OneStockRequest request{};
        request.stock.Set(market, "000002");
        m_source->SetStock(&request, 6);
    }
};

TEST_F(MarketTest, CapitalQuoteAndFinanceValues)
{
    {
        // The fake host gives back the field number as a quote's value, so the result shows which
        // field was asked for. The 5000 shares come back as 50 from FINANCE(7) because that item
        // counts hundreds.
        FakeHost host(5000);
        EXPECT_EQ(Evaluate("CAPITAL").value, 5000.0) << "tradable A shares, in shares";
        EXPECT_EQ(Evaluate("DYNAINFO(7.9)").value, 7.0) << "field 7: truncated toward zero";
        EXPECT_EQ(Evaluate("DYNAINFO(10067)").value, 10067.0);
        EXPECT_EQ(Evaluate("FINANCE(7)").value, 50.0) << "the 7th item is 11157, in hundreds of shares";
        EXPECT_EQ(Evaluate("FINANCE(38)").value, kNoValue);
    }
    // The host is gone here as well, yet the result is X and not the kNoValue of the next test: a
    // missing source decides before a missing host does.
    SetDefaultDataSource(nullptr);
    EXPECT_EQ(Evaluate("CAPITAL").value, X) << "no data source";
}

TEST_F(MarketTest, WithoutHostTheGettersHaveNoValue)
{
    EXPECT_EQ(Evaluate("CAPITAL").value, kNoValue);
    EXPECT_EQ(Evaluate("DYNAINFO(7)").value, kNoValue);
    EXPECT_EQ(Evaluate("FINANCE(1)").value, kNoValue);
    EXPECT_EQ(Evaluate("INDEXC").value, X);
}

TEST_F(MarketTest, IndexOfTheStocksExchangeAlignedToItsDates)
{
    MarketHost host;
    std::vector<Bar> index(4);
    const int32_t dates[] = {20050701, 20050704, 20050706, 20050707};
    for (size_t i = 0; i < index.size(); ++i) {
        index[i].date = dates[i];
        // Each field starts from a base of its own, so a mixed-up field shows as a wrong value,
        // and the last digit tells which index bar was read.
        index[i].open = 1000 + i;
        index[i].high = 1100 + i;
        index[i].low = 900 + i;
        index[i].close = 1050 + i;
        index[i].volume = 7000 + i;
        index[i].amount = 8000 + i;
    }
    host.SetIndexBars(index);

    // Bars are matched by date, not by position. The third index bar is 6 July with a close of
    // 1052; matching by position would give that value to the stock's 5 July bar instead of X.
    LoadStock(0x1101);
    EXPECT_TRUE(SeriesNear(Series("INDEXC"), {1050, 1051, X})) << "5 July has no index bar";
    EXPECT_TRUE(SeriesNear(Series("INDEXO"), {1000, 1001, X}));
    EXPECT_TRUE(SeriesNear(Series("INDEXH"), {1100, 1101, X}));
    EXPECT_TRUE(SeriesNear(Series("INDEXL"), {900, 901, X}));
    EXPECT_TRUE(SeriesNear(Series("INDEXV"), {7000, 7001, X}));
    EXPECT_TRUE(SeriesNear(Series("INDEXA"), {8000, 8001, X}));
    ASSERT_FALSE(host.indexCodes.empty());
    EXPECT_EQ(host.indexCodes.back(), "1A0001");

    LoadStock(0x1201);
    EXPECT_EQ(Evaluate("INDEXC", kResultSingleBar, 1).value, 1051.0);
    EXPECT_EQ(host.indexCodes.back(), "2A01") << "Shenzhen stocks read their exchange's index";
    EXPECT_EQ(Evaluate("INDEXC", kResultSingleBar, -1).value, X);
    // Bar 3 exists in the index, which has four bars, but the stock has only three, and the
    // stock's count sets the limit.
    EXPECT_EQ(Evaluate("INDEXC", kResultSingleBar, 3).value, X) << "index at the bar count";
}

TEST_F(MarketTest, DatesAsTexts)
{
    std::vector<Bar> bars(3);
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i].date = 20050725 + static_cast<int32_t>(i);
        bars[i].close = 1;
    }
    LoadBars(bars, kSourceDayBars);
    const Evaluation e = Evaluate("DATETOSTR(REF(DATE,1),'%Y/%m/%d')");
    EXPECT_EQ(e.value, kSeriesMarker);
    // The numbers of the date series stay in the series, while the texts lie beside them in the
    // records, one for each bar.
    EXPECT_TRUE(SeriesNear(e.series, {X, 20050725, 20050726}));
    EXPECT_FALSE(e.records[0].present) << "a leading bar without a date stays without text";
    EXPECT_EQ(e.records[1].text, "2005/07/25");
    EXPECT_EQ(e.records[2].text, "2005/07/26");

    EXPECT_EQ(Evaluate("DATETOSTR(20050725,'%Y')").value, X) << "a number is not a date series";
    EXPECT_EQ(Evaluate("DATETOSTR(DATE,C)").value, X) << "the format must be a quoted text";
}

// The lambdas given to the sound code capture nothing, so the clock, in milliseconds, and the list
// of played paths live at namespace scope. SetUp puts both back for each test.
uint32_t g_now = 0;
std::vector<std::string> g_played;

class SoundTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        g_now = 1000;
        g_played.clear();
        builtin::SetSoundPlayer([](const CString& path) { g_played.push_back(path.str()); });
        builtin::SetSoundTickSource([] { return g_now; });
        // What was played is remembered outside the fixture, so without this reset a sound of an
        // earlier test could silence this one.
        builtin::ResetSoundState();
    }
    void TearDown() override
    {
        builtin::SetSoundPlayer(nullptr);
        builtin::SetSoundTickSource(nullptr);
        builtin::ResetSoundState();
        BuiltinTest::TearDown();
    }
};

TEST_F(SoundTest, PlaysOncePerBarAndAgainAfterTwelveHours)
{
    LoadCloses({1, 2, 3});
    EXPECT_EQ(Evaluate("PLAYSOUND(C>2,'ding.wav')").value, X) << "the sound is the only effect";
    ASSERT_EQ(g_played.size(), 1u);
    // getenv gives null for an unset variable, and a std::string must not be built from null,
    // hence the test first.
    const std::string root = std::getenv("TIDEMARK_ROOT") ? std::getenv("TIDEMARK_ROOT") : "";
    // With a start position of 0, rfind looks only at the beginning, so a result of 0 means that
    // the path starts with the root.
    EXPECT_EQ(g_played[0].rfind(root, 0), 0u) << g_played[0];
    EXPECT_NE(g_played[0].find("/ding.wav"), std::string::npos) << "in the settings folder: " << g_played[0];

    // The clock goes from 1000 to 43201000, exactly 12 hours on, and that is still too soon: the
    // limit itself counts as within the time.
    g_now += 43200000;
    Evaluate("PLAYSOUND(C>2,'ding.wav')");
    EXPECT_EQ(g_played.size(), 1u) << "the same bar within 12 hours";
    g_now += 43200001;
    Evaluate("PLAYSOUND(C>2,'ding.wav')");
    EXPECT_EQ(g_played.size(), 2u) << "12 hours and 1 ms after the last check";

    Evaluate("PLAYSOUND(C>5,'ding.wav')");
    EXPECT_EQ(g_played.size(), 2u) << "a false last bar";
    LoadCloses({1, 2, 4});
    Evaluate("PLAYSOUND(C>2,'ding.wav')");
    EXPECT_EQ(g_played.size(), 3u) << "a new last bar";
    LoadBars({Bar{20050725, 3, 4, 2, 4, 1, 1}}, 0, 7);
    // Two evaluations in a row with the clock standing still add one sound, taking the count from
    // 3 to 4.
    Evaluate("PLAYSOUND(C>2,'ding.wav')");
    Evaluate("PLAYSOUND(C>2,'ding.wav')");
    EXPECT_EQ(g_played.size(), 4u) << "another period plays once";
}

TEST_F(SoundTest, TheStockOfTheRecordCounts)
{
    LoadCloses({3});
    CExpression formula;
    formula.ParseFormula("PLAYSOUND(C>2,'a.wav')");
    // Bars, formula and clock stay the same and only the stock in the record changes: the first
    // 600000 plays, the second is silent and 000001 plays again, which makes two sounds.
    for (const char* code : {"600000", "600000", "000001"}) {
        StockRecord stock{};
        stock.stock.Set(0x1101, code);
        ExprResult record(0u);
        record.stock = &stock;
        formula.Evaluate(formula.GetRoot(), &record);
    }
    EXPECT_EQ(g_played.size(), 2u);
}

}  // namespace
