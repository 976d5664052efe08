// The extension indicators VOLKA .. VOLKAZ over short hand-made series: the
// common frame (arguments, bounds, selectors), the window and smoothing
// steps, and each family's own arithmetic.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

struct Case {
    const char* text;
    std::vector<double> expected;
};

class ExtensionTest : public BuiltinTest {
protected:
    void ExpectAll(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            const Evaluation e = Evaluate(c.text);
            EXPECT_EQ(e.value, kSeriesMarker) << c.text;
            EXPECT_TRUE(SeriesNear(e.series, c.expected)) << c.text;
        }
    }
    // A failed frame: the invalid value and no series.
    void ExpectRefused(const char* text)
    {
        const Evaluation e = Evaluate(text);
        EXPECT_EQ(e.value, X) << text;
        EXPECT_FALSE(e.hasSeries) << text << ": the result record stays untouched";
    }
    void LoadHighs(const std::vector<double>& highs)
    {
        std::vector<Bar> bars;
        for (double h : highs)
            bars.push_back(Bar{20050725, h, h, h, h, 100, 1000});
        LoadBars(bars);
    }
    int FirstValidBar(const std::vector<double>& series)
    {
        for (size_t i = 0; i < series.size(); ++i) {
            if (series[i] != X)
                return static_cast<int>(i);
        }
        return static_cast<int>(series.size());
    }
};

TEST_F(ExtensionTest, FrameArgumentsAndBounds)
{
    LoadCloses({1, 2, 3, 4, 5, 6});
    ExpectRefused("VOLKJ(9,2,9)");   // N2 = 0 fails its bound
    ExpectRefused("VOLKAD(2)");      // N = 0
    ExpectRefused("VOLKAX(2)");
    ExpectRefused("VOLKAN(-1,0)");
    ExpectRefused("VOLKAR(25,53,19,0)");
    ExpectRefused("VOLKAR(2,53,19,1)");
    ExpectRefused("VOLKAV(0)");
    ExpectRefused("VOLKZ(-1)");
    ExpectAll({
        {"VOLKJ(1,9,9)", {X, X, X, X, X, X}},   // N1 = 0: every window empty
        {"VOLKM(1)", {X, X, X, X, X, X}},
        {"VOLKAL(1,9)", {X, X, X, X, X, X}},
        {"VOLKAN(5,0)", {X, X, X, X, X, X}},   // a selector that names no line
        {"VOLKAP(6)", {X, X, X, X, X, X}},
        {"VOLKAH(1.5)", {X, X, X, X, X, X}},
    });
    const Evaluation above = Evaluate("VOLKAV(6)");
    EXPECT_EQ(above.value, X) << "above 5: invalid, though the output was sized";
    EXPECT_TRUE(SeriesNear(above.series, {X, X, X, X, X, X}));

    // Too few arguments, as a direct call can give them: status 0.
    ExprNode nine;
    nine.type = kNodeNumber;
    nine.number = 9;
    CalcArgList two;
    two.Add(&nine);
    two.Add(&nine);
    CExpression formula;
    ExprResult record(0u);
    double value = 0.0;
    EXPECT_EQ(Entry("VOLKJ")->Call(&formula, &two, &record, &value), 0);
    EXPECT_EQ(value, X);
    EXPECT_FALSE(record.series);
    EXPECT_EQ(Entry("VOLKE")->Call(&formula, nullptr, &record, &value), -1) << "no parameters: the list is not read";
}

TEST_F(ExtensionTest, LaggedClosesAndFiveBarChanges)
{
    LoadCloses({1, 2, 3, 4, 5, 6});
    ExpectAll({
        {"VOLKC(9,9)", {X, X, X, X, 0, 0}},
        {"VOLKC(1,9)", {X, X, X, X, 4, 4}},
        // A negative half period looks ahead: only bars whose lags stay inside.
        {"VOLKC(-3,1)", {2, 2, 2, 2, X, X}},
        {"VOLKD(3,1)", {X, 2, 2, 2, 2, 2}},
        {"VOLKE", {X, X, X, X, X, 5.0 / 6 * 10}},
    });
    LoadCloses({1, 2, 3, 4, 5});
    ExpectAll({{"VOLKE", {X, X, X, X, X}}});
    LoadCloses({1, 2, 3, 4, 5, 10});
    ExpectAll({
        {"VOLKF", {X, X, X, X, X, std::sin(9.0)}},
        {"VOLKG", {X, X, X, X, X, std::atan(9.0)}},
        {"VOLKH", {X, X, X, X, X, std::sin(0.9)}},
        {"VOLKI", {X, X, X, X, X, std::atan(0.9)}},
    });
    LoadCloses({10, 9, 8, 7, 6, 5});
    ExpectAll({{"VOLKG", {X, X, X, X, X, X}}});
}

TEST_F(ExtensionTest, CountsPivotsAndSpreads)
{
    std::vector<double> rising;
    for (int i = 1; i <= 15; ++i)
        rising.push_back(i);
    LoadCloses(rising);
    std::vector<double> share(15, X);
    share[14] = 100;
    ExpectAll({{"VOLKO", share}});

    LoadBars({Bar{1, 9, 12, 8, 10, 1, 1}, Bar{2, 9, 12, 8, 10, 1, 1}});
    ExpectAll({
        {"VOLKT", {12, 12}},
        {"VOLKU", {X, 14}},
        {"VOLKV", {8, 8}},
        {"VOLKW", {X, 6}},
        {"VOLKAI", {73.0 / 7, 73.0 / 7}},
    });

    LoadBars({Bar{1, 10, 10.5, 10, 10, 1, 1}, Bar{2, 11, 11.5, 11, 11, 1, 1}, Bar{3, 12, 12.5, 12, 12, 1, 1}});
    ExpectAll({{"VOLKY(1,1)", {X, 1.5, 1.25}}});
}

TEST_F(ExtensionTest, StochasticLines)
{
    LoadCloses({10, 12, 11, 15, 14, 13, 16, 18, 17, 20, 19, 21});
    const std::vector<double> rsv = Series("VOLKAS(9,9,9,1)");
    EXPECT_NEAR(rsv[0], (10.0 - 8) / (11 - 8) * 100, 1e-9) << "the window at bar 0 is bar 0";
    EXPECT_TRUE(SeriesNear(Series("VOLKAS(9,9,9,3)"), Series("VOLKJ(9,9,9)")));
    EXPECT_TRUE(SeriesNear(Series("VOLKAS(9,9,9,4)"), Series("VOLKK(9,9,9)")));
    // With N3 = N2 the smoothing takes the new value whole.
    EXPECT_TRUE(SeriesNear(Series("VOLKB(9,9,9)"), rsv));
    EXPECT_TRUE(SeriesNear(Series("VOLKAS(9,9,9,5)"), std::vector<double>(12, X)));

    const std::vector<double> j = Series("VOLKK(9,9,9)");
    const std::vector<double> l = Series("VOLKL(9,9,9,5)");
    ASSERT_EQ(l.size(), j.size());
    EXPECT_EQ(l[0], X);
    for (size_t i = 1; i < j.size(); ++i) {
        if (j[i] != X && j[i - 1] != X) {
            EXPECT_NEAR(l[i], (j[i] + j[i - 1]) / 2, 1e-9) << "bar " << i;
        }
    }
}

TEST_F(ExtensionTest, StochasticKAndDLinesStepOverBarsWithoutPrices)
{
    // Windows of one bar (N1 = 1), K smoothing the raw line over 4 bars and
    // D smoothing K over 2, each seeded with its first value; a bar without
    // prices has no raw value and leaves both states where they were.
    LoadBars({Bar{1, 9, 12, 8, 10}, Bar{2, 9, 13, 9, 12}, Bar{3, X, X, X, X}, Bar{4, 9, 14, 10, 11},
              Bar{5, 9, 15, 11, 15}, Bar{6, X, X, X, X}, Bar{7, X, X, X, X}, Bar{8, 9, 16, 12, 13}});
    const std::vector<double> raw = {50, 75, X, 25, 100, X, X, 25};
    std::vector<double> d(raw.size(), X), j(raw.size(), X);
    double kState = X, dState = X;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == X)
            continue;
        const bool seeded = kState != X;
        kState = seeded ? (3 * kState + raw[i]) / 4 : raw[i];
        dState = seeded ? (dState + kState) / 2 : kState;
        d[i] = dState;
        j[i] = 3 * kState - 2 * dState;
    }
    ExpectAll({{"VOLKAS(3,9,5,1)", raw}, {"VOLKJ(3,9,5)", d}, {"VOLKK(3,9,5)", j}});
}

TEST_F(ExtensionTest, StrengthAndSmoothedLines)
{
    LoadCloses({10, 11, 10, 10});
    ExpectAll({{"VOLKAD(3)", {X, 100, 0, X}}});

    LoadCloses({10, 20, 30});
    const double e1 = (13 * 10 + 2 * 20) * 0.06666666666666667;
    const double e2 = (13 * e1 + 2 * 30) * 0.06666666666666667;
    ExpectAll({
        {"VOLKAN(1,0)", {X, e1, e2}},
        {"VOLKAN(3,0)", {X, X, e1}},
        {"VOLKAN(2,1)", {X, X, (e2 - e1) / e1 * 100}},
        {"VOLKAN(2,2)", {X, X, (e2 - e1) / e1}},
        {"VOLKAN(4,1)", {X, X, (30 - e1) / e1 * 100}},
        {"VOLKAN(4,0)", {X, X, 30 + (30 - e1) / e1 * 100}},
    });

    LoadCloses({1, 2, 3, 4, 5, 6, 7, 8});
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(FirstValidBar(Series("VOLKAP(" + std::to_string(k) + ")")), k) << "stage " << k;

    // N = 1: the window high and low are the bar's own (H = C + 1, L = C - 2).
    ExpectAll({{"VOLKAU(3)", std::vector<double>(8, 100.0 / 3)}});
    ExpectAll({{"VOLKAT(5)", {X, X, 1, 1, 1, 1, 1, 1}}});
    const Evaluation a = Evaluate("VOLKA(4,3)");
    EXPECT_TRUE(SeriesNear(a.series, {1, 2, 3, 4, 5, 6, 7, 8})) << "N1 = 1 and N2 = 1 give the close itself";
    EXPECT_EQ(a.scalar, 8.0) << "the running average is left in the record's scalar";
    EXPECT_EQ(FirstValidBar(Series("VOLKAY(3,5,5)")), 2);
    LoadCloses({1, 2, 4});
    ExpectAll({{"VOLKA(4,1)", {1, 3, 5}}});  // N2 = 0: 2 * T - the previous output
    LoadCloses({1, 2, 1, 2, 1});
    ExpectAll({{"VOLKAT(5)", {X, X, 0, 0, 0}}});
}

TEST_F(ExtensionTest, AveragesOfPricesAndTheirExtremes)
{
    LoadHighs({1, 5, 3, 2});
    ExpectAll({{"VOLKAL(5,5)", {X, 3, 4, 4}}, {"VOLKAM(5,5)", {X, 3, 3, 2.5}}});

    std::vector<double> closes;
    for (int i = 1; i <= 95; ++i)
        closes.push_back(i);
    LoadCloses(closes);
    std::vector<double> ma89(95, X);
    for (int i = 90; i < 95; ++i)
        ma89[i] = i - 43;
    ExpectAll({{"VOLKAV(5)", ma89}});
    EXPECT_EQ(FirstValidBar(Series("VOLKAV(4)")), 17);

    // A long walk of two-decimal prices with an invalid close: the 89-bar
    // means of whole windows come from running sums, those holding the
    // invalid close from the valid members over 89, the invalid bar none.
    closes.clear();
    double price = 20.0;
    for (int i = 0; i < 1500; ++i) {
        price += ((i * 7919) % 61 - 30) / 100.0;
        closes.push_back(i == 700 ? X : std::round(price * 100.0) / 100.0);
    }
    LoadCloses(closes);
    std::vector<double> means(closes.size(), X);
    for (size_t i = 90; i < closes.size(); ++i) {
        if (closes[i] == X)
            continue;
        double sum = 0.0;
        for (size_t k = i - 88; k <= i; ++k)
            sum += closes[k] == X ? 0.0 : closes[k];
        means[i] = sum / 89;
    }
    ExpectAll({{"VOLKAV(5)", means}});

    LoadCloses({100, 101});
    ExpectAll({
        {"VOLKAW(3)", {X, std::atan((101.0 / 100 - 1) * 100) * 57.29564553093965}},
        {"VOLKAX(3)", {0, 0}},
        {"VOLKZ(3)", {X, std::atan(1.0) * 31.416}},
    });

    LoadCloses({1, 2, 3, 4, 5, 6, 7});
    ExpectAll({{"VOLKAF", std::vector<double>(7, X)}});

    std::vector<Bar> bars;
    const double volumes[] = {100, 200, 0, 300};
    for (double v : volumes)
        bars.push_back(Bar{20050725, 10, 10, 10, 10, v, v * 10});
    LoadBars(bars);
    // A constant trade price of 10: the 7-bar amount in units of it is the volume.
    ExpectAll({{"VOLKAJ", {100, 300, X, 600}}});
}

TEST_F(ExtensionTest, BarSignals)
{
    LoadCloses({1, 2, 3, 2, 3, 3});
    ExpectAll({{"VOLKAH(1)", {X, X, 1, 0, 0, 0}}, {"VOLKAH(2)", {X, X, 0, 0, 0, 0}}});

    LoadBars({Bar{1, 10, 12, 9, 12, 1, 1}, Bar{2, 12, 12, 10, 11, 1, 1}});
    ExpectAll({{"VOLKAQ(2)", {X, 12}}, {"VOLKAQ(1)", {X, 0}}, {"VOLKAQ(3)", {X, X}}});

    // Amount per volume, a rising close, the close average above the low and
    // the volume below its average: all four hold at bar 4.
    std::vector<Bar> bars;
    for (int i = 0; i < 5; ++i)
        bars.push_back(Bar{20050725, 10, 12, 5, i == 4 ? 11.0 : 10.0, i == 4 ? 90.0 : 100.0, 100});
    LoadBars(bars);
    ExpectAll({{"VOLKAC", {X, X, X, X, 1}}});
    bars[4].low = 9.5;
    LoadBars(bars);
    ExpectAll({{"VOLKAC", {X, X, X, X, 0}}});

    LoadHighs({1, 2, 3, 9, 3, 2, 1, 1});
    ExpectAll({{"VOLKAZ(5,2,1)", {0, 0, 0, 1, 0, 0, 0, 0}}});
    LoadHighs({1, 2, 3, 9});
    ExpectAll({{"VOLKAZ(5,2,1)", {0, 0, 0, 0}}});  // the peak needs two bars after it
    LoadCloses({1, X, 3});
    ExpectAll({{"VOLKAZ(1,4,0)", {1, X, 1}}});
}

}  // namespace
