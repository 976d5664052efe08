// Indicator objects bound to formulas of the formula table: the lines and
// styles taken from the compiled formula, the values evaluated over the
// figure's bars, the range, and the failures that leave the object unbound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/formula/EngineTables.h"
#include "tests/support/Pictures.h"

namespace {

// Bars with closes 10, 11, ... 19 in stored units.
std::vector<KLineRecord> RisingBars(int count)
{
    std::vector<KLineRecord> bars(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        KLineRecord& b = bars[static_cast<size_t>(i)];
        b = KLineRecord{};
        b.m_nDate = 20240101 + i;
        // With ten bars the closes run from 10 to 19, the lows from 8 to 17 and the highs from 11
        // to 20. The expected numbers in the tests are worked out from these.
        b.m_nClose = 10 + i;
        b.m_nOpen = b.m_nClose - 1;
        b.m_nHigh = b.m_nClose + 1;
        b.m_nLow = b.m_nClose - 2;
        b.m_nVolume = 100;
    }
    return bars;
}

// Flattens a line to plain numbers, so that one comparison covers the whole series, including the
// bars without a value.
std::vector<double> Values(const TechOutputLine& line)
{
    std::vector<double> out;
    for (const CalcValue& v : line.series)
        out.push_back(v.value);
    return out;
}

// Marks a bar without a value in the expected lists. They are compared with ==, so the mark has to
// be a number that equals itself.
constexpr double X = kInvalidValue;

// Gives each test its own formula table with the builtin functions and five formulas. Tests add
// further formulas through AddFormula, then bind an object by name and type, size it with
// SetDataCount and call Calculate.
class TechFormulaBindingTest : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        // The tables come first, because AddFormula stores into m_formulas and the sources call
        // builtin functions such as MA.
        InstallEngineTables([](CSymbolMap*& table) { RegisterBuiltinFunctions(&table); });
        // A colon makes a statement an output line, and := makes it a variable. The words after
        // the comma are styles, so LNB is a stick line with a dotted pen.
        AddFormula("TESTMA", 1, "LNA:MA(CLOSE,3),COLORRED;TMPV:=CLOSE*2;LNB:TMPV,STICK,DOT;");
        // The call breaks off after the comma, so this source can't be compiled.
        AddFormula("BROKEN", 1, "LNA:MA(CLOSE,;");
        AddFormula("NOLINES", 1, "TMPV:=CLOSE;");
        AddFormula("LEVELS", 1, "LNC:CLOSE;REFLINE:20,50,80;");
        AddFormula("MA5", 1, "LNM:MA(CLOSE,5),COLORRED;");
    }
    void TearDown() override { RemoveEngineTables(); }

    CExpression* AddFormula(const std::string& name, uint8_t type, const std::string& source,
                            const std::vector<std::pair<const char*, double>>& params = {})
    {
        auto* formula = new CExpression;
        for (const auto& [paramName, value] : params) {
            // release() gives up the number, so the formula holds it from here on. In the same way
            // the entry takes the formula and the table takes the entry.
            auto n = std::make_unique<CNumericValue>();
            n->SetValue(value);
            formula->AddParameter(paramName, n.release());
        }
        formula->SetName(CString(name));
        formula->SetType(type);
        formula->SetSource(CString(source));
        auto* entry = new CExpValue;
        entry->SetData(formula);
        // The key is asked for only after name and type are set, as a binding looks a formula up
        // by both.
        m_formulas->AddFormula(formula->GetKey(), entry);
        // Returned so that a test can still change the formula after it is in the table, as the
        // one with OVER does with SetFlags.
        return formula;
    }
};

TEST_F(TechFormulaBindingTest, LinesAndStylesComeFromTheCompiledFormula)
{
    CTechAnalysisObj obj;
    ASSERT_TRUE(obj.BindFormula("testma", 1)) << "names are looked up without case";
    EXPECT_TRUE(obj.IsBound());
    EXPECT_EQ(obj.m_typeFlags, TECH_INDICATOR);
    ASSERT_EQ(obj.LineCount(), 3u) << "one line per statement, the variable included";

    // ASSERT, because both pointers are dereferenced below. The variable TMPV takes index 1, which
    // puts LNB at index 2.
    ASSERT_TRUE(obj.GetLine(0) && obj.GetLine(2));
    const TechOutputLine& a = *obj.GetLine(0);
    EXPECT_STREQ(a.name.GetString(), "LNA");
    EXPECT_TRUE(a.IsDrawn());
    // A COLORREF keeps red in its lowest byte, so pure red is 0x0000FF.
    EXPECT_EQ(a.color, 0x0000FFu) << "COLORRED";
    EXPECT_EQ(a.colorId, -1) << "an own colour";

    EXPECT_FALSE(obj.GetLine(1)->IsDrawn()) << "a variable is not drawn";

    const TechOutputLine& b = *obj.GetLine(2);
    EXPECT_TRUE(b.IsDrawn());
    EXPECT_EQ(b.flags & 0x1u, 0x1u) << "STICK";
    EXPECT_EQ(b.penStyle, 2) << "DOT";
    EXPECT_NE(b.colorId, -1) << "no colour given: the first default line colour";
}

TEST_F(TechFormulaBindingTest, CalculateEvaluatesTheFormulaOverTheBars)
{
    const auto bars = RisingBars(10);
    CTechAnalysisObj obj;
    ASSERT_TRUE(obj.BindFormula("TESTMA", 1));
    obj.SetDataCount(10);
    // Starts at a value other than 0, so the check below proves that Calculate wrote the status.
    int status = 7;
    obj.Calculate(bars.data(), 0, 10, &status);
    EXPECT_EQ(status, 0);
    // An average over three bars has no value for the first two. Bar 2 gives (10 + 11 + 12) / 3 =
    // 11 and bar 9 gives (17 + 18 + 19) / 3 = 18.
    EXPECT_EQ(Values(*obj.GetLine(0)), (std::vector<double>{X, X, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(Values(*obj.GetLine(2)), (std::vector<double>{20, 22, 24, 26, 28, 30, 32, 34, 36, 38}));

    obj.CalcValueRange(0, 10, TRUE);
    double lo = 0, hi = 0;
    obj.GetValueRange(&lo, &hi);
    // The range runs from the lowest LNA value, 11, to the highest LNB value, 38. The two bars
    // without a value do not enter it.
    EXPECT_EQ(lo, 11.0);
    EXPECT_EQ(hi, 38.0);
    // Counts the drawn lines only: the object has three lines, but the variable is left out.
    EXPECT_EQ(obj.m_lineCounter, 2);

    // A later part of the data only changes those bars.
    auto changed = bars;
    changed[9].m_nClose = 100;
    // The end is exclusive, so only bar 9 is worked out again. Its close of 100 doubles to 200,
    // while bar 8 keeps 36.
    obj.Calculate(changed.data(), 9, 10, nullptr);
    EXPECT_EQ(obj.GetLine(2)->series[8].value, 36.0);
    EXPECT_EQ(obj.GetLine(2)->series[9].value, 200.0);
}

TEST_F(TechFormulaBindingTest, AReferenceLineGivesLevelsInsteadOfALine)
{
    const auto bars = RisingBars(10);
    CTechAnalysisObj obj;
    ASSERT_TRUE(obj.BindFormula("LEVELS", 1));
    // The reference line keeps a slot among the lines although it isn't drawn.
    ASSERT_EQ(obj.LineCount(), 2u);
    EXPECT_FALSE(obj.GetLine(1)->IsDrawn());
    EXPECT_EQ(obj.ReferenceLevels(), (std::vector<double>{20, 50, 80}));
    obj.SetDataCount(10);
    obj.Calculate(bars.data(), 0, 10, nullptr);
    obj.CalcValueRange(0, 10, TRUE);
    double lo = 0, hi = 0;
    obj.GetValueRange(&lo, &hi);
    // The range joins the closes, 10 to 19, with the levels, 20 to 80.
    EXPECT_EQ(lo, 10.0) << "the closes reach below the lowest level";
    EXPECT_EQ(hi, 80.0) << "the highest level above the closes";
}

TEST_F(TechFormulaBindingTest, ABoundAverageIsPaintedAtItsValues)
{
    namespace tt = tidemark::testing;
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(300);
    RECT r{0, 0, 800, 240};
    CDrawTechKLine figure(&r, "MA5", 4);
    figure.SetShowBars(false);
    figure.SetBars(bars.data(), 300);
    CTechAnalysisObj obj;
    obj.m_pOwner = &figure;
    ASSERT_TRUE(obj.BindFormula("MA5", 1));
    obj.SetDataCount(300);
    obj.Calculate(bars.data(), 0, 300, nullptr);
    const int first = figure.FirstBar();
    const int count = figure.GetEndIndex() - first;
    // More than ten bars are needed for the probing loop as well: it starts ten bars in, and its
    // step count / 6 would be 0 below six bars and never end.
    ASSERT_GT(count, 10);
    obj.CalcValueRange(first, first + count, TRUE);
    double lo = 0, hi = 0;
    obj.GetValueRange(&lo, &hi);
    // The object is not attached to the figure here, so the test passes its range on to the axis
    // by hand.
    figure.GetEngine()->SetValueScale(lo, hi, -1.0, -1.0, 1, 0, -1);
    figure.m_valueMin = CalcValue(lo);
    figure.m_valueMax = CalcValue(hi);

    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(800, 240, data->ColorOf(4));
    obj.Paint(CDC::FromHandle(scratch.dc()), first, count);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("bound_formula_ma5.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The red line passes through (or right beside) each probed bar's average.
    int hits = 0;
    for (int i = first + 10; i < first + count; i += count / 6) {
        // The average is worked out again from the closes of five bars, so the check doesn't
        // depend on the values stored in the line.
        double sum = 0;
        for (int k = i - 4; k <= i; ++k)
            sum += bars[static_cast<size_t>(k)].m_nClose;
        const int x = static_cast<int>(figure.GetBarCentreX(i));
        // In its own scale the formula reads the prices themselves.
        const int y = figure.ValueToY(sum / 5 / 1000.0);
        bool red = false;
        // One pixel above or below is accepted, because the line's position is rounded to whole
        // pixels.
        for (int dy = -1; dy <= 1; ++dy)
            red = red || px.at(x, y + dy) == RGB(255, 0, 0);
        EXPECT_TRUE(red) << "bar " << i << " at " << x << "," << y;
        hits += red;
    }
    EXPECT_GE(hits, 5);
}

TEST_F(TechFormulaBindingTest, ParametersGiveTheTitleTextAndTheLookback)
{
    // The formula uses only SHORT and LONG, yet MID appears in the title text too, in the order
    // the parameters were added.
    AddFormula("PMACD", 1, "DIFF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);", {{"SHORT", 12}, {"LONG", 26}, {"MID", 9}});
    AddFormula("PHALF", 1, "LNH:CLOSE*K;", {{"K", 0.5}, {"N", 10}});
    AddFormula("PYEAR", 1, "LNY:MA(CLOSE,N);", {{"N", 500}, {"M", 60}});
    // The lookback is the largest parameter: 26 out of 12, 26 and 9. Without parameters the title
    // text is empty, with no brackets, and the lookback is 0.
    const struct {
        const char* name;
        const char* text;
        int maxParam;
    } cases[] = {{"PMACD", "(12,26,9)", 26}, {"PHALF", "(0.5,10)", 10}, {"TESTMA", "", 0}};
    for (const auto& c : cases) {
        CTechAnalysisObj obj;
        ASSERT_TRUE(obj.BindFormula(c.name, 1)) << c.name;
        EXPECT_STREQ(obj.m_title.m_strParamText.GetString(), c.text) << c.name;
        EXPECT_EQ(obj.GetMaxParam(), c.maxParam) << c.name;
    }

    // 70 bars shown in 70 slots: the extra bars are the longest lookback
    // below 360 of the pane's indicators.
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(100);
    RECT r{0, 0, 768, 300};
    CDrawTechKLine figure(&r, "K", 10);
    figure.SetBars(bars.data(), 100);
    // The bars kept beyond the slots without any indicator. The checks below add to this number,
    // so they hold for whatever margin the figure itself uses.
    const int base = figure.VisibleBars() - figure.GetBarSlotCount();
    EXPECT_EQ(figure.RequiredExtraBars({}), base);
    // The longest lookback counts and not the sum, so 26 and 10 add 26. An unknown name adds
    // nothing.
    EXPECT_EQ(figure.RequiredExtraBars({"PMACD", "PHALF", "MISSING"}), base + 26);
    // The limit is applied to each parameter and not to the whole formula: with 500 left out, the
    // 60 of the same formula still counts.
    EXPECT_EQ(figure.RequiredExtraBars({"PYEAR"}), base + 60) << "500 is past the lookback and left out";
}

TEST_F(TechFormulaBindingTest, ALineNamedAfterAParameterShowsItsValueInTheTitle)
{
    AddFormula("PMA", 1, "MAN:MA(CLOSE,N);MAP:MA(CLOSE,P);NAN:CLOSE;", {{"N", 5}, {"P", 12.5}, {"M", 3}});
    CTechAnalysisObj obj;
    ASSERT_TRUE(obj.BindFormula("PMA", 1));
    // Only the first place where a parameter's name occurs is looked at, and it must be the end of
    // the line's name. In MAN the first N is the last letter and becomes 5; NAN also ends in N but
    // starts with one, so it stays as it is. A name that is just the parameter turns into the
    // value alone.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {{"MAN", "MA5"},     // the tail is the parameter
                 {"MAP", "MA12.5"},  // trimmed "%f"
                 {"MAM", "MAM"},     // its first M is not the tail
                 {"NAN", "NAN"},     // its first N is not the tail
                 {"CLOSE", "CLOSE"}, {"N", "5"}};
    for (const auto& c : cases)
        EXPECT_STREQ(obj.TitleNameOf(c.line).GetString(), c.shown) << c.line;

    CTechAnalysisObj unbound;
    EXPECT_STREQ(unbound.TitleNameOf("MAN").GetString(), "MAN") << "no formula, no parameters";
}

TEST_F(TechFormulaBindingTest, AGroupSharesTheAxisOfTheFormulasInTheMainScale)
{
    // The flag puts this formula in the price chart's scale, which decides below whether it shares
    // the axis.
    AddFormula("OVER", 1, "LNO:CLOSE*3;")->SetFlags(kFormulaMainChart);
    const auto bars = RisingBars(10);
    RECT r{0, 0, 600, 300};
    CDrawTechKLine figure(&r, "K", 10);
    figure.SetBars(bars.data(), 10);

    CTechAnalysisKLine price;
    price.m_pOwner = &figure;
    price.SetDataCount(10);
    price.CalcValueRange(0, 10, TRUE);  // lows 8..17, highs 11..20, 5 % margins
    double priceLo = 0, priceHi = 0;
    price.GetValueRange(&priceLo, &priceHi);

    auto bound = [&](const char* name) {
        auto obj = std::make_unique<CTechAnalysisObj>();
        // With an owner, TESTMA reads prices divided by 1000, so its first average is 0.011 and
        // not the 11 of the test without a figure. OVER stays in the stored units of the bars: 10
        // x 3 = 30 up to 19 x 3 = 57.
        obj->m_pOwner = &figure;
        EXPECT_TRUE(obj->BindFormula(name, 1));
        obj->SetDataCount(10);
        obj->Calculate(bars.data(), 0, 10, nullptr);
        obj->CalcValueRange(0, 10, TRUE);
        return obj;
    };
    auto over = bound("OVER");    // 30..57, in the price chart's scale
    auto own = bound("TESTMA");   // 0.011..0.038: a scale of its own, over the prices themselves
    const std::vector<const CTechAnalysisObj*> group{&price, over.get(), own.get()};

    // The overlay starts at 30 and doesn't lower the minimum. TESTMA is in the group as well, but
    // with a scale of its own; if it counted, the minimum here would be 0.011.
    EXPECT_EQ(price.GetMinValue(group), priceLo);
    EXPECT_EQ(price.GetMaxValue(group), 57.0) << "the overlay reaches higher than the bars";
    EXPECT_EQ(over->GetMaxValue(group), 57.0);
    EXPECT_DOUBLE_EQ(own->GetMinValue(group), 0.011) << "its own range";
    EXPECT_DOUBLE_EQ(own->GetMaxValue(group), 0.038);
    // Without the overlay in the group the maximum falls back to the price chart's own top, margin
    // included.
    EXPECT_EQ(price.GetMaxValue({&price}), priceHi) << "alone: its own range";
    CTechAnalysisObj empty;
    EXPECT_EQ(empty.GetMaxValue({}), 0.0) << "no range";
}

TEST_F(TechFormulaBindingTest, AnAttachedIndicatorFollowsTheBarsAndIsDrawnWithTheFigure)
{
    namespace tt = tidemark::testing;
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(300);
    RECT r{0, 0, 800, 240};
    CDrawTechKLine figure(&r, "MA5", 4);
    figure.SetShowBars(false);
    auto obj = std::make_unique<CTechAnalysisObj>();
    ASSERT_TRUE(obj->BindFormula("MA5", 1));
    // The figure takes the object over, so it is reached through GetIndicator from here on.
    // Attaching before SetBars lets the new bars size and calculate it without a call to
    // Calculate.
    figure.AttachIndicator(std::move(obj));
    figure.SetBars(bars.data(), 300);
    CTechAnalysisObj& indicator = *figure.GetIndicator();
    EXPECT_EQ(indicator.m_pOwner, &figure);
    ASSERT_EQ(indicator.GetLine(0)->series.size(), 300u) << "sized with the bars";

    const int first = figure.FirstBar();
    const int end = figure.GetEndIndex();
    // The start values lie far outside the prices, so the first valid average replaces both. Bars
    // without an average are skipped.
    double lo = 1e18, hi = -1e18;
    for (int i = first; i < end; ++i)
        if (indicator.GetLine(0)->series[static_cast<size_t>(i)].IsValid()) {
            lo = std::min(lo, indicator.GetLine(0)->series[static_cast<size_t>(i)].value);
            hi = std::max(hi, indicator.GetLine(0)->series[static_cast<size_t>(i)].value);
        }
    // Compared with <= and >=, because the axis may be wider than the lines.
    EXPECT_LE(figure.m_valueMin.value, lo) << "the axis holds the indicator's lines";
    EXPECT_GE(figure.m_valueMax.value, hi);

    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(800, 240, data->ColorOf(4));
    // Draw alone has to paint the indicator; Paint is not called on the object.
    figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("attached_indicator.png"));
    const tt::PixelGrid px = scratch.Pixels();
    int hits = 0, probes = 0;
    for (int i = first + 10; i < end; i += (end - first) / 6) {
        const double v = indicator.GetLine(0)->series[static_cast<size_t>(i)].value;
        const int x = static_cast<int>(figure.GetBarCentreX(i));
        const int y = figure.ValueToY(v);
        bool red = false;
        for (int dy = -1; dy <= 1; ++dy)
            red = red || px.at(x, y + dy) == RGB(255, 0, 0);
        hits += red;
        ++probes;
    }
    // Each probe must hit, whatever the number of probes the step gives.
    EXPECT_EQ(hits, probes);

    // Attaching null takes the indicator away. The reference taken above must not be used after
    // this line.
    figure.AttachIndicator(nullptr);
    EXPECT_EQ(figure.GetIndicator(), nullptr);
}

TEST_F(TechFormulaBindingTest, BadRangesChangeNothing)
{
    const auto bars = RisingBars(10);
    CTechAnalysisObj obj;
    ASSERT_TRUE(obj.BindFormula("TESTMA", 1));
    obj.SetDataCount(10);
    // One range ends past the ten bars, one starts below 0 and one is empty. The series keeps the
    // marks it had after SetDataCount, so a refused range leaves no partial result.
    for (auto [from, to] : {std::pair{0, 11}, std::pair{-1, 5}, std::pair{5, 5}}) {
        obj.Calculate(bars.data(), from, to, nullptr);
        EXPECT_EQ(Values(*obj.GetLine(2)), std::vector<double>(10, X)) << from << ".." << to;
    }
    obj.Calculate(nullptr, 0, 10, nullptr);
    EXPECT_EQ(Values(*obj.GetLine(2)), std::vector<double>(10, X));
}

TEST_F(TechFormulaBindingTest, RefusedBindings)
{
    CTechAnalysisObj obj;
    EXPECT_FALSE(obj.BindFormula("", 1));
    EXPECT_FALSE(obj.BindFormula("TESTMA", 3)) << "not a formula type";
    // This source compiles but holds only a variable, so the binding is refused outright, and no
    // line may be left behind in the object.
    EXPECT_FALSE(obj.BindFormula("NOLINES", 1)) << "nothing to draw";
    EXPECT_EQ(obj.LineCount(), 0u);

    CTechAnalysisObj bound;
    ASSERT_TRUE(bound.BindFormula("TESTMA", 1));
    // OTHER isn't in the table either. An unbound object would accept such a name and wait for it,
    // so the refusal comes from the name already bound.
    EXPECT_FALSE(bound.BindFormula("OTHER", 1)) << "another formula needs a new object";
    EXPECT_FALSE(bound.BindFormula("TESTMA", 2)) << "the same name of another type";
    EXPECT_TRUE(bound.BindFormula("TESTMA", 1)) << "binding again refreshes";
    // Binding again replaces the lines: three remain, not six.
    EXPECT_EQ(bound.LineCount(), 3u);
}

TEST_F(TechFormulaBindingTest, AMissingOrBrokenFormulaLeavesTheObjectUnboundAndHarmless)
{
    const auto bars = RisingBars(10);
    for (const char* name : {"MISSING", "BROKEN"}) {
        CTechAnalysisObj obj;
        // BindFormula returns true although nothing was bound: the name is accepted, and IsBound
        // and the title flag tell the real state. A caller that checks only the return value would
        // miss this.
        EXPECT_TRUE(obj.BindFormula(name, 1)) << name;
        EXPECT_FALSE(obj.IsBound()) << name;
        EXPECT_NE(obj.m_title.m_wFlags & CTechAnalysisObj::kTitleUnbound, 0) << name;
        obj.SetDataCount(10);
        // Calculate and CalcValueRange may be called on an unbound object; they leave it without
        // lines and report 0.
        obj.Calculate(bars.data(), 0, 10, nullptr);
        EXPECT_EQ(obj.LineCount(), 0u) << name;
        EXPECT_EQ(obj.CalcValueRange(0, 10, TRUE), 0) << name;
    }
}

TEST_F(TechFormulaBindingTest, AFormulaAddedLaterBindsOnTheNextCalculation)
{
    const auto bars = RisingBars(5);
    CTechAnalysisObj obj;
    // The formula doesn't exist yet, but the object keeps its name and type, so Calculate can look
    // it up again.
    ASSERT_TRUE(obj.BindFormula("LATE", 1));
    EXPECT_FALSE(obj.IsBound());
    AddFormula("LATE", 1, "LNL:CLOSE+1;");
    // Set while the object still has no lines. The line made during Calculate must nevertheless
    // get all five values, the closes 10 to 14 plus 1.
    obj.SetDataCount(5);
    obj.Calculate(bars.data(), 0, 5, nullptr);
    ASSERT_TRUE(obj.IsBound());
    EXPECT_EQ(Values(*obj.GetLine(0)), (std::vector<double>{11, 12, 13, 14, 15}));
}

}  // namespace
