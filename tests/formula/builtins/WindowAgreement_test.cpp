// The moving-window routines against their definitions evaluated directly
// here, member by member, over a table of windows (1, 2, 5, the whole
// length, longer than the bars, 0, and lengths varying by bar, some reaching
// before bar 0) on series with invalid members: every element must agree to
// 1e-9 relative (absolute below 1), and invalid where the definition leaves
// it invalid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

using Values = std::vector<double>;

bool V(double v) { return v != X; }

int64_t Trunc(double v) { return static_cast<int64_t>(v); }

int64_t FirstValid(const Values& s)
{
    return std::find_if(s.begin(), s.end(), V) - s.begin();
}

double At(const Values& s, int64_t k) { return k >= 0 && k < static_cast<int64_t>(s.size()) ? s[k] : X; }

::testing::AssertionResult Agree(const Values& actual, const Values& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " elements, expected " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        const double a = actual[i];
        const double e = expected[i];
        bool same = false;
        if (a == X || e == X || std::isinf(e))
            same = a == e;
        else if (std::isnan(e))
            same = std::isnan(a);
        else
            same = std::fabs(a - e) <= 1e-9 * std::max(std::fabs(e), 1.0);
        if (!same)
            return ::testing::AssertionFailure() << "bar " << i << " is " << a << ", expected " << e;
    }
    return ::testing::AssertionSuccess();
}

// The length argument of one case: a number, or a series given by a formula.
struct Length {
    std::string text;
    bool isSeries = false;
    double value = 0.0;
    Values series;
    double At(int64_t i) const { return isSeries ? ::At(series, i) : value; }
};

// ---- the definitions, written out plainly ----

// Sum of the valid members of [a, b]; false when none is valid.
bool SumOf(const Values& x, int64_t a, int64_t b, double& sum)
{
    sum = 0.0;
    bool any = false;
    for (int64_t k = std::max<int64_t>(a, 0); k <= b; ++k) {
        if (V(At(x, k))) {
            sum += At(x, k);
            any = true;
        }
    }
    return any;
}

Values DirectSum(const Values& x, const Length& n)
{
    Values out(x.size(), X);
    const auto count = static_cast<int64_t>(x.size());
    double sum = 0.0;
    if (n.isSeries) {
        for (int64_t i = FirstValid(n.series); i < count; ++i) {
            const int64_t m = Trunc(n.At(i));
            int64_t a = 0;
            if (V(n.At(i)) && m >= 1) {
                a = i - m + 1;
                if (a < 0)
                    continue;
            }
            if (SumOf(x, a, i, sum))
                out[i] = sum;
        }
        return out;
    }
    const int64_t f = FirstValid(x);
    if (n.value == 1.0) {
        for (int64_t i = f; i < count; ++i)
            out[i] = x[i];
        return out;
    }
    const double k = std::max(n.value, 1.0) - 1.0;
    for (int64_t i = Trunc(f + k); i < count; ++i) {
        if (SumOf(x, k > 0 ? Trunc(i - k) : 0, i, sum))
            out[i] = sum;
    }
    return out;
}

Values DirectMa(const Values& x, const Length& n)
{
    Values out(x.size(), X);
    const auto count = static_cast<int64_t>(x.size());
    double sum = 0.0;
    if (n.isSeries) {
        for (int64_t i = FirstValid(n.series); i < count; ++i) {
            int64_t m = Trunc(n.At(i));
            if (!V(n.At(i)) || m <= 1)
                m = 1;
            if (m == 1)
                out[i] = x[i];
            else if (i - m + 1 >= 0 && SumOf(x, i - m + 1, i, sum))
                out[i] = sum / m;
        }
        return out;
    }
    const int64_t w = std::max<int64_t>(Trunc(n.value), 1);
    for (int64_t i = FirstValid(x) + w - 1; i < count; ++i) {
        if (w == 1)
            out[i] = x[i];
        else if (SumOf(x, i - w + 1, i, sum))
            out[i] = sum / w;
    }
    return out;
}

// HHV compares members as they are from -2147483648 on; LLV passes over
// invalid members.
Values DirectExtreme(const Values& x, const Length& n, bool highest)
{
    Values out(x.size(), X);
    const auto count = static_cast<int64_t>(x.size());
    for (int64_t i = n.isSeries ? 0 : FirstValid(x); i < count; ++i) {
        const double length = n.At(i);
        if (!V(length))
            continue;
        const int64_t a = (length <= 0 || length > i) ? 0 : Trunc(i - length + 1);
        double best = highest ? -2147483648.0 : X;
        for (int64_t k = a; k <= i; ++k) {
            const double v = x[k];
            if (highest ? v > best : (V(v) && v < best))
                best = v;
        }
        out[i] = (highest && best == -2147483648.0) ? X : best;
    }
    return out;
}

Values DirectExtremeBars(const Values& x, const Length& n, bool highest)
{
    Values out(x.size(), X);
    const auto count = static_cast<int64_t>(x.size());
    for (int64_t i = n.isSeries ? 0 : FirstValid(x); i < count; ++i) {
        const double length = n.At(i);
        if (!V(length))
            continue;
        const int64_t a = length <= 0 ? 0 : Trunc(i - length + 1);
        if (a < 0)
            continue;
        double extreme = highest ? -2147483648.0 : X;
        bool found = false;
        int64_t d = 0;
        for (int64_t k = a; k <= i; ++k) {
            if (V(x[k]) && (highest ? x[k] > extreme : x[k] < extreme)) {
                extreme = x[k];
                d = 0;
                found = true;
            } else if (found) {
                ++d;
            }
        }
        if (found)
            out[i] = static_cast<double>(d);
    }
    return out;
}

enum class Stat { Std, StdP, Var, VarP, DevSq, AveDev };

// N is a number here; N <= 0 gives no series at all.
Values DirectStatistic(const Values& x, double nValue, Stat kind)
{
    const int64_t n = Trunc(nValue);
    if (n <= 0)
        return {};
    Values out(x.size(), X);
    const double nd = static_cast<double>(n);
    const auto count = static_cast<int64_t>(x.size());
    const int64_t start = (kind == Stat::Std ? FirstValid(x) : 0) + n - 1;
    for (int64_t i = start; i < count; ++i) {
        double s1 = 0.0, s2 = 0.0;
        for (int64_t k = i - n + 1; k <= i; ++k) {
            if (V(x[k])) {
                s1 += x[k];
                s2 += x[k] * x[k];
            }
        }
        const double spread = std::max(nd * s2 - s1 * s1, 0.0);
        const bool sums = s1 != 0.0 && s2 != 0.0;
        const double m = s1 * (1.0 / nd);
        switch (kind) {
        case Stat::Std: if (sums) out[i] = std::sqrt(spread / (nd * (nd - 1))); break;
        case Stat::StdP: if (sums) out[i] = std::sqrt(spread / (nd * nd)); break;
        case Stat::Var: if (sums) out[i] = spread / (nd * (nd - 1)); break;
        case Stat::VarP: if (sums) out[i] = spread / (nd * nd); break;
        case Stat::DevSq:
            if (m != 0.0) {
                double d = 0.0;
                for (int64_t k = i - n + 1; k <= i; ++k)
                    d += V(x[k]) ? (x[k] - m) * (x[k] - m) : 0.0;
                out[i] = d;
            }
            break;
        case Stat::AveDev:
            if (V(x[i]) && s1 != 0.0) {
                double d = 0.0;
                for (int64_t k = i - n + 1; k <= i; ++k)
                    d += V(x[k]) ? std::fabs(x[k] - m) : 0.0;
                if (d != 0.0)
                    out[i] = d * (1.0 / nd);
            }
            break;
        }
    }
    return out;
}

// Least squares over the valid members of [j, i], the bar index as abscissa.
bool Line(const Values& y, int64_t j, int64_t i, double m, bool forecast, double& value)
{
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    bool any = false;
    for (int64_t k = std::max<int64_t>(j, 0); k <= i; ++k) {
        if (!V(y[k]))
            continue;
        sx += k;
        sy += y[k];
        sxy += k * y[k];
        sxx += static_cast<double>(k) * k;
        any = true;
    }
    const double b = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    value = forecast ? sy / m - b * (sx / m) + b * i : b;
    return any;
}

// A constant period of 1 or less gives no line (the series form's rule).
Values DirectRegression(const Values& x, const Length& n, bool forecast)
{
    Values out(x.size(), X);
    const auto count = static_cast<int64_t>(x.size());
    double value = 0.0;
    if (n.isSeries) {
        for (int64_t i = FirstValid(n.series); i < count; ++i) {
            const int64_t s = Trunc(n.At(i));
            if (V(n.At(i)) && s > 1 && i - s + 1 >= 0 && Line(x, i - s + 1, i, s, forecast, value))
                out[i] = value;
        }
        return out;
    }
    if (!(n.value > 1.0))
        return out;
    const double back = n.value - 1.0;
    for (int64_t i = Trunc(FirstValid(x) + back); i < count; ++i) {
        if (Line(x, Trunc(i - back), i, back + 1.0, forecast, value))
            out[i] = value;
    }
    return out;
}

// Members valid and not 0 in the window of each bar; a length of 1 or
// less counts from bar 0.
Values DirectCount(const Values& x, const Length& n)
{
    Values out(x.size(), X);
    const auto count = static_cast<int64_t>(x.size());
    if (n.isSeries) {
        for (int64_t i = FirstValid(n.series); i < count; ++i) {
            const int64_t m = Trunc(n.At(i));
            int64_t a = 0;
            if (V(n.At(i)) && m > 0) {
                a = i - m;
                if (a < 0) {
                    out[i] = 0;
                    continue;
                }
            }
            out[i] = static_cast<double>(std::count_if(x.begin() + a, x.begin() + i + 1, [](double v) { return V(v) && v != 0.0; }));
        }
        return out;
    }
    const double t = std::max(n.value, 1.0);
    for (int64_t i = Trunc(FirstValid(x) + t - 1.0); i < count; ++i) {
        const int64_t a = t > 1.0 ? std::max<int64_t>(Trunc(i - (t - 1.0)), 0) : 0;
        out[i] = static_cast<double>(std::count_if(x.begin() + a, x.begin() + i + 1, [](double v) { return V(v) && v != 0.0; }));
    }
    return out;
}

Values DirectWma(const Values& x, double nValue)
{
    const int64_t n = Trunc(nValue);
    const auto count = static_cast<int64_t>(x.size());
    if (n <= 0 || count < n)
        return {};
    Values out(x.size(), X);
    for (int64_t i = count - 1; i >= FirstValid(x) + n - 1; --i) {
        if (n == 1) {
            out[i] = x[i];
            continue;
        }
        double sum = 0.0, weights = 0.0;
        for (int64_t k = i - n + 1, w = 1; k <= i; ++k, ++w) {
            if (V(x[k])) {
                sum += x[k] * w;
                weights += w;
            }
        }
        if (weights >= 1.0)
            out[i] = sum / weights;
    }
    return out;
}

Values DirectSumBars(const Values& x, const Length& a)
{
    Values out(x.size(), X);
    const auto count = static_cast<int64_t>(x.size());
    for (int64_t i = a.isSeries ? 0 : FirstValid(x); i < count; ++i) {
        const double threshold = a.At(i);
        if (!V(threshold))
            continue;
        double sum = 0.0;
        int64_t bars = 0;
        for (int64_t k = i; k >= 0; --k) {
            if (V(x[k])) {
                sum += x[k];
                ++bars;
            }
            if (sum >= threshold) {
                out[i] = static_cast<double>(bars);
                break;
            }
        }
    }
    return out;
}

Values DirectBackSet(const Values& x, const Length& n)
{
    Values out(x.size(), X);
    const auto count = static_cast<int64_t>(x.size());
    for (int64_t i = 0; i < count; ++i) {
        if (!V(x[i]) || !V(n.At(i)))
            continue;
        if (x[i] == 0.0) {
            out[i] = 0.0;
            continue;
        }
        const int64_t start = i - Trunc(n.At(i)) + 1;
        for (int64_t k = start; start >= 0 && k <= i; ++k) {
            if (V(x[k]))
                out[k] = 1.0;
        }
    }
    return out;
}

// LONGCROSS(A, B, N): A below B on each of the N bars before, above at the
// bar; a number or a series on either side.
Values DirectLongCross(const Length& a, const Length& b, double nValue, int64_t count)
{
    Values out(static_cast<size_t>(count), X);
    const int64_t length = std::max<int64_t>(Trunc(nValue), 1);
    const int64_t firstA = a.isSeries ? FirstValid(a.series) : 0;
    const int64_t firstB = b.isSeries ? FirstValid(b.series) : 0;
    const int64_t from = std::max(firstA, firstB) + length;
    const auto valid = [&](int64_t k) { return (!a.isSeries || V(a.At(k))) && (!b.isSeries || V(b.At(k))); };
    for (int64_t i = from; i < count; ++i) {
        if (!valid(i - 1) || !valid(i))
            continue;
        bool below = true;
        for (int64_t k = i - length; k < i; ++k)
            below = below && (a.isSeries && b.isSeries ? valid(k) : true) && a.At(k) < b.At(k);
        out[i] = below && a.At(i) > b.At(i) ? 1.0 : 0.0;
    }
    return out;
}

// VOLKX with half periods N1, N2: the least-squares line through N2 bars
// (through every bar from the first with N2 = 1) of the closes' exponential
// average, seeded with the first valid close, read at the bar; N2 is the
// point count.
Values DirectVolkX(const Values& close, int64_t n1, int64_t n2)
{
    const auto count = static_cast<int64_t>(close.size());
    Values e(close.size(), X);
    bool seeded = false;
    double state = 0.0;
    for (int64_t i = 0; i < count; ++i) {
        if (!V(close[i]))
            continue;
        state = seeded ? ((n1 - 1.0) * state + 2.0 * close[i]) / (n1 + 1.0) : close[i];
        seeded = true;
        e[i] = state;
    }
    Values out(close.size(), X);
    const double m = static_cast<double>(n2);
    for (int64_t i = FirstValid(e) + n2 - 1; i < count; ++i) {
        if (!V(e[i]))
            continue;
        double sy = 0.0, sx = 0.0, sxy = 0.0, sxx = 0.0;
        for (int64_t j = n2 == 1 ? 0 : i - n2 + 1; j <= i; ++j) {
            if (V(e[j])) {
                sy += e[j];
                sx += j;
                sxy += j * e[j];
                sxx += static_cast<double>(j) * j;
            }
        }
        const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
        out[i] = i * slope + (sy / m - slope * sx / m);
    }
    return out;
}

class WindowAgreementTest : public BuiltinTest {
protected:
    static constexpr int kBars = 120;

    void SetUp() override
    {
        BuiltinTest::SetUp();
        // Prices with three decimals, invalid now and then and at the start.
        std::vector<double> closes;
        uint32_t seed = 2718281u;
        for (int i = 0; i < kBars; ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t r = seed >> 8;
            closes.push_back((i < 2 || r % 11 == 0) ? X : 10.0 + static_cast<double>(r % 30000) / 1000.0);
        }
        LoadCloses(closes);
    }

    // The windows every function is tried with.
    std::vector<Length> Lengths()
    {
        std::vector<Length> lengths;
        for (double v : {1.0, 2.0, 5.0, static_cast<double>(kBars), kBars + 7.0, 0.0, 2.5})
            lengths.push_back({Number(v), false, v, {}});
        // Varying by bar, invalid where C is; then reaching before bar 0.
        for (const char* text : {"MOD(INTPART(C),6)", "MOD(INTPART(C),6)*30"})
            lengths.push_back({text, true, 0.0, Series(text)});
        return lengths;
    }

    static std::string Number(double v)
    {
        std::string text = std::to_string(v);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }

    // Every (X, length) pair of the table through the routine and through
    // the definition.
    void ExpectAgreement(const std::string& name, const std::vector<std::string>& xs,
                         const std::function<Values(const Values&, const Length&)>& direct,
                         const std::vector<Length>& lengths)
    {
        for (const std::string& xText : xs) {
            const Values x = Series(xText);
            ASSERT_EQ(x.size(), static_cast<size_t>(kBars)) << xText;
            for (const Length& n : lengths) {
                const std::string text = name + "(" + xText + "," + n.text + ")";
                EXPECT_TRUE(Agree(Series(text), direct(x, n))) << text;
            }
        }
    }
};

TEST_F(WindowAgreementTest, SumsAndAverages)
{
    ExpectAgreement("SUM", {"C", "C-25"}, DirectSum, Lengths());
    ExpectAgreement("MA", {"C", "C-25"}, DirectMa, Lengths());
}

TEST_F(WindowAgreementTest, Extremes)
{
    using namespace std::placeholders;
    ExpectAgreement("HHV", {"C"}, std::bind(DirectExtreme, _1, _2, true), Lengths());
    ExpectAgreement("LLV", {"C"}, std::bind(DirectExtreme, _1, _2, false), Lengths());
    ExpectAgreement("HHVBARS", {"C", "INTPART(C/4)"}, std::bind(DirectExtremeBars, _1, _2, true), Lengths());
    ExpectAgreement("LLVBARS", {"C", "INTPART(C/4)"}, std::bind(DirectExtremeBars, _1, _2, false), Lengths());
}

TEST_F(WindowAgreementTest, Statistics)
{
    std::vector<Length> numbers;
    for (const Length& n : Lengths()) {
        if (!n.isSeries)
            numbers.push_back(n);
    }
    const struct {
        const char* name;
        Stat kind;
    } statistics[] = {{"STD", Stat::Std},     {"STDP", Stat::StdP},   {"VAR", Stat::Var},
                      {"VARP", Stat::VarP},   {"DEVSQ", Stat::DevSq}, {"AVEDEV", Stat::AveDev}};
    for (const auto& s : statistics) {
        const Stat kind = s.kind;
        ExpectAgreement(s.name, {"C", "C-25"},
                        [kind](const Values& x, const Length& n) { return DirectStatistic(x, n.value, kind); },
                        numbers);
    }
}

TEST_F(WindowAgreementTest, RegressionLines)
{
    using namespace std::placeholders;
    ExpectAgreement("SLOPE", {"C"}, std::bind(DirectRegression, _1, _2, false), Lengths());
    ExpectAgreement("FORCAST", {"C"}, std::bind(DirectRegression, _1, _2, true), Lengths());
}

TEST_F(WindowAgreementTest, CountOfTrueMembers)
{
    // A condition with invalid members, and one whose first members are invalid.
    ExpectAgreement("COUNT", {"C>O", "REF(C,3)>20"}, DirectCount, Lengths());
}

TEST_F(WindowAgreementTest, WeightedAverage)
{
    std::vector<Length> numbers;
    for (const Length& n : Lengths()) {
        if (!n.isSeries)
            numbers.push_back(n);
    }
    ExpectAgreement("WMA", {"C", "C-25"}, [](const Values& x, const Length& n) { return DirectWma(x, n.value); },
                    numbers);
}

TEST_F(WindowAgreementTest, BarsToReachASum)
{
    // Thresholds rather than windows: reached at once, after a few bars,
    // only with most of the series, never; varying by bar. Over a series
    // with negative members the sum going back is not monotone.
    std::vector<Length> thresholds;
    for (double v : {-5.0, 0.0, 30.0, 100.0, 2000.0, 1e9})
        thresholds.push_back({Number(v), false, v, {}});
    thresholds.push_back({"C*3", true, 0.0, Series("C*3")});
    thresholds.push_back({"C-30", true, 0.0, Series("C-30")});
    ExpectAgreement("SUMBARS", {"C", "C-25", "V", "C-REF(C,1)"}, DirectSumBars, thresholds);
    // Members that are not finite or too large to add exactly, among
    // negative ones: an infinity reached, NaN and minus infinity never, a
    // large finite member walked past.
    ExpectAgreement("SUMBARS",
                    {"C-25+(C>38)*POW(10,200)", "C-25-(C>38)*POW(10,200)", "IF(C>38,POW(10,400),C-25)",
                     "IF(C>38,0-POW(10,400),C-25)", "IF(C>38,POW(10,400)-POW(10,400),C-25)"},
                    DirectSumBars, thresholds);
}

TEST_F(WindowAgreementTest, LongCrosses)
{
    const auto count = static_cast<int64_t>(kBars);
    const Length close{"C", true, 0.0, Series("C")};
    const Length average{"MA(C,5)", true, 0.0, Series("MA(C,5)")};
    const Length level{"25", false, 25.0, {}};
    const struct {
        const Length& a;
        const Length& b;
    } pairs[] = {{close, average}, {average, close}, {close, level}, {level, close}};
    for (const auto& [a, b] : pairs) {
        for (double n : {0.0, 1.0, 2.0, 3.0, 30.0, static_cast<double>(kBars), kBars + 7.0}) {
            const std::string text = "LONGCROSS(" + a.text + "," + b.text + "," + Number(n) + ")";
            EXPECT_TRUE(Agree(Series(text), DirectLongCross(a, b, n, count))) << text;
        }
    }
}

TEST_F(WindowAgreementTest, VolumeRegressionLine)
{
    // The periods given are halved: P becomes (P - 1) / 2.
    const Values close = Series("C");
    const auto given = [](int half) { return std::to_string(2 * half + 1); };
    for (int n1 : {1, 5}) {
        for (int n2 : {1, 2, 5, 30, kBars, kBars + 7}) {
            const std::string text = "VOLKX(" + given(n1) + "," + given(n2) + ")";
            EXPECT_TRUE(Agree(Series(text), DirectVolkX(close, n1, n2))) << text;
        }
    }
}

TEST_F(WindowAgreementTest, MarkedWindows)
{
    ExpectAgreement("BACKSET", {"C>30", "C>12"}, DirectBackSet, Lengths());
}

TEST_F(WindowAgreementTest, WildMembersAreSummedAsTheDefinitionReads)
{
    // A member too large for exact sums (here 1e200 among prices) takes
    // the windows that hold it back to the member-by-member sums; the
    // others keep theirs.
    // Negative ones and infinities too (the quick sums tell them from the
    // bits of the number).
    for (const std::string x : {"C+(C>38)*POW(10,200)", "C-(C>38)*POW(10,200)", "C+(C>38)*POW(10,400)"}) {
        ExpectAgreement("SUM", {x}, DirectSum, Lengths());
        ExpectAgreement("MA", {x}, DirectMa, Lengths());
    }
}

}  // namespace

namespace {

// Long runs of clean prices, where the window sums (and sums of squares)
// run as plain running sums under an error bound: members a trillion times the others pass
// through the windows, and every sum after them must still agree with the
// fresh sum of its members (a running sum alone would keep the big member's
// rounding error long after it left). Windows short and long, over stretches
// of clean bars much longer than the fixture above.
class LongWindowAgreementTest : public BuiltinTest {
protected:
    static constexpr int kBars = 3000;

    void SetUp() override
    {
        BuiltinTest::SetUp();
        std::vector<double> closes;
        uint32_t seed = 31415u;
        for (int i = 0; i < kBars; ++i) {
            seed = seed * 1103515245u + 12345u;
            closes.push_back(10.0 + static_cast<double>((seed >> 8) % 30000) / 1000.0);
        }
        // The only closes outside 10 .. 40: where the big members go.
        closes[1300] = 45.0;
        closes[2100] = 5.0;
        LoadCloses(closes);
    }
};

TEST_F(LongWindowAgreementTest, RunningSumsStayWithinTheirBound)
{
    // Prices far above their spread, and a series whose window sums pass
    // through 0 (no value there), for the sums taken from a centre. An
    // infinite member and one not a number in the middle of long clean runs
    // must leave only the windows holding them to the member-by-member sums.
    // Members so small that their squares vanish leave no value, as the
    // definition's sums of squares are 0; a little larger, they have one.
    for (const std::string xText : {"C", "C+(C>40)*4*POW(10,13)-(C<6)*7.5*POW(10,12)", "C+200", "C-25",
                                    "IF(C>40,POW(10,400),C)", "IF(C<6,POW(10,400)-POW(10,400),C)",
                                    "C*POW(10,0-170)", "C*POW(10,0-140)"}) {
        const Values x = Series(xText);
        ASSERT_EQ(x.size(), static_cast<size_t>(kBars));
        for (double w : {2.0, 5.0, 20.0, 300.0, 1000.0, 2500.0}) {
            const Length n{std::to_string(static_cast<int>(w)), false, w, {}};
            EXPECT_TRUE(Agree(Series("MA(" + xText + "," + n.text + ")"), DirectMa(x, n))) << xText << " MA " << w;
            EXPECT_TRUE(Agree(Series("SUM(" + xText + "," + n.text + ")"), DirectSum(x, n))) << xText << " SUM " << w;
            for (const auto& [name, kind] : {std::pair{"STD", Stat::Std}, std::pair{"VARP", Stat::VarP}}) {
                EXPECT_TRUE(Agree(Series(std::string(name) + "(" + xText + "," + n.text + ")"),
                                  DirectStatistic(x, w, kind)))
                    << xText << " " << name << " " << w;
            }
        }
    }
}

// Two-decimal prices as stocks trade them, a random walk of up to 30 cents
// a bar between 9 and 34: the squares of the prices are thousands of times
// the windows' spread, where the running sums of squares lose most digits
// unless taken from a centre. Every window length must still agree.
class PriceWalkAgreementTest : public BuiltinTest {
protected:
    static constexpr int kBars = 4000;

    void SetUp() override
    {
        BuiltinTest::SetUp();
        std::vector<double> closes;
        uint32_t seed = 271828u;
        int price = 2000;
        for (int i = 0; i < kBars; ++i) {
            seed = seed * 1664525u + 1013904223u;
            price += static_cast<int>((seed >> 16) % 61) - 30;
            price = price < 900 ? 1800 - price : (price > 3400 ? 6800 - price : price);
            closes.push_back(price / 100.0);
        }
        LoadCloses(closes);
    }
};

TEST_F(PriceWalkAgreementTest, MomentsOfEveryWindowLengthAgree)
{
    const Values x = Series("C");
    ASSERT_EQ(x.size(), static_cast<size_t>(kBars));
    for (double w : {2.0, 3.0, 5.0, 10.0, 20.0, 60.0, 255.0, 256.0, 1000.0}) {
        const std::string n = std::to_string(static_cast<int>(w));
        for (const auto& [name, kind] : {std::pair{"STD", Stat::Std}, std::pair{"STDP", Stat::StdP},
                                         std::pair{"VAR", Stat::Var}, std::pair{"VARP", Stat::VarP}}) {
            EXPECT_TRUE(Agree(Series(std::string(name) + "(C," + n + ")"), DirectStatistic(x, w, kind)))
                << name << " " << n;
        }
    }
}

}  // namespace

namespace {

class ManyCandidatesTest : public BuiltinTest {};

TEST_F(ManyCandidatesTest, ExtremesOfLongWindowsOverSteadyRuns)
{
    // Falling closes: every bar stays a candidate for the highest until it
    // leaves the window, so the queue of candidates holds whole windows.
    std::vector<double> closes;
    for (int i = 0; i < 2500; ++i)
        closes.push_back(3000.0 - i * 0.5 + (i % 7 == 0 ? 0.25 : 0.0));
    LoadCloses(closes);
    for (const std::string xText : {"C", "0-C"}) {
        const Values x = Series(xText);
        for (double w : {300.0, 1000.0, 2500.0}) {
            const Length n{std::to_string(static_cast<int>(w)), false, w, {}};
            EXPECT_TRUE(Agree(Series("HHV(" + xText + "," + n.text + ")"), DirectExtreme(x, n, true))) << xText << " " << w;
            EXPECT_TRUE(Agree(Series("LLV(" + xText + "," + n.text + ")"), DirectExtreme(x, n, false))) << xText << " " << w;
        }
    }
}

}  // namespace
