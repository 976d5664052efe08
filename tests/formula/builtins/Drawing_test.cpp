// Drawing functions: the element values and the drawing records they leave,
// and the style and colour constants.

#include <gtest/gtest.h>

#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

// Compiles one-line formulas that call drawing functions and checks what they leave behind. A test
// loads a few closes, or keeps the bars the base class set up, and passes the text to Evaluate,
// which hands back the value, the series and one record per element. The series tells where
// something is drawn and at what price, while the records hold the kind, small parameters, value
// and text of the drawing. Invalid input is the number X, so expected series spell it out where a
// bar has no price.
class DrawingTest : public BuiltinTest {
protected:
    // Kinds of the records, 0 where an element has none.
    static std::vector<int> Kinds(const Evaluation& e)
    {
        std::vector<int> kinds;
        for (const Record& r : e.records)
            kinds.push_back(r.present ? r.kind : 0);
        return kinds;
    }
};

TEST_F(DrawingTest, ConstantsAndColours)
{
    struct Constant {
        const char* name;
        double value;
    };
    // The combined and wrapped values can be checked by hand: NOTDRAWLINETEXT is 65536 + 131072 =
    // 196608, and RGB keeps a component modulo 256, so a red of 300 becomes 300 - 256 = 44. Red is
    // the lowest byte, which makes RGB(1,2,3) 1 + 512 + 196608 = 197121.
    const Constant cases[] = {
        {"STICK", 1},           {"COLORSTICK", 2},        {"VOLSTICK", 4},       {"LINESTICK", 8},
        {"CROSSDOT", 16},       {"CIRCLEDOT", 32},        {"POINTDOT", 64},      {"DRAW3D", 512},
        {"LINEDRAW3D", 32768},  {"NOTDRAWLINE", 65536},   {"NOTDRAWTEXT", 131072}, {"NOTDRAWLINETEXT", 196608},
        {"NOTDRAW", 1048576},   {"NOTTABLE", 524288},     {"NOTMAXMIN", 1073741824},
        {"COLORRED", 255},      {"COLORGREEN", 65280},    {"COLORBLUE", 16711680}, {"COLORBLACK", 0},
        {"COLORWHITE", 16777215}, {"COLORGRAY", 12632256}, {"COLORYELLOW", 65535}, {"COLORCYAN", 12615680},
        {"COLORMAGENTA", 16744703}, {"COLORBROWN", 128},   {"SOLID", 0},          {"DASH", 1},
        {"DOT", 2},             {"DASHDOT", 3},           {"DASHDOTDOT", 4},     {"RGB(300,0,0)", 44},
        {"RGB(255,255,255)", 16777215}, {"RGB(1,2,3)", 1 + 2 * 256 + 3 * 65536},
    };
    for (const Constant& c : cases)
        EXPECT_EQ(Evaluate(c.name).value, c.value) << c.name;
}

TEST_F(DrawingTest, DrawLineJoinsEachStartToTheNextEnd)
{
    // Condition 1 on bars 1 to 3, condition 2 on bar 6.
    LoadCloses({1, 2, 3, 4, 5, 6, 7, 8});
    // The three starts share one end, the bar whose close is 7. Its price is 7 * 10 = 70, so bars
    // 1, 2 and 3 store 70 with distances 5, 4 and 3.
    const Evaluation e = Evaluate("DRAWLINE(C>1 AND C<5,C,C=7,C*10,1)");
    EXPECT_NE(e.flags & kResultDrawing, 0u);
    EXPECT_TRUE(SeriesNear(e.series, {X, 2, 3, 4, X, X, X, X}));
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(e.records[i].kind, 2);
        EXPECT_EQ(e.records[i].p1, 6 - i) << "distance to the end bar";
        EXPECT_EQ(e.records[i].p3, 1);
        EXPECT_EQ(e.records[i].value, 70.0);
    }
    EXPECT_FALSE(e.records[0].present);
}

TEST_F(DrawingTest, LongSegmentsKeepTheirDistanceModulo256)
{
    // The filler close of 1 meets neither condition, so there is a single segment from bar 0 to
    // bar 300. Its distance does not fit in a byte and comes back as 300 - 256 = 44.
    std::vector<double> closes(302, 1.0);
    closes[0] = 2.0;
    closes[300] = 3.0;
    LoadCloses(closes);
    const Evaluation line = Evaluate("DRAWLINE(C=2,C,C=3,C,0)");
    EXPECT_EQ(line.records[0].p1, 300 % 256);
    const Evaluation hori = Evaluate("HORILINE(C=2,C,C=3,0)");
    EXPECT_EQ(hori.records[0].kind, 24);
    EXPECT_EQ(hori.records[0].p1, 44);
}

TEST_F(DrawingTest, HoriLineStopsWhenNoEndFollows)
{
    LoadCloses({1, 5, 2, 5, 3});
    // The starts are bars 1 and 3 and the only end is bar 2. Bar 1 gets a record with distance 1;
    // bar 3 keeps its price in the series but gets no record, and bar 4 is already invalid.
    const Evaluation e = Evaluate("HORILINE(C=5,C,C=2,0)");
    EXPECT_TRUE(SeriesNear(e.series, {1, 5, 2, 5, X})) << "after the last start without an end nothing is kept";
    EXPECT_EQ(Kinds(e), (std::vector<int>{0, 24, 0, 0, 0}));
    EXPECT_EQ(e.records[1].p1, 1);
    EXPECT_EQ(e.records[1].value, 5.0);
}

TEST_F(DrawingTest, PointFamily)
{
    LoadCloses({1, 2, X, 4});
    // The third argument comes back as p1 and the fourth as the record's value. A false condition
    // and an invalid one both leave no record, and only the series tells them apart, by 0 against
    // X.
    const Evaluation icon = Evaluate("DRAWICON(C>1,10,1,7)");
    EXPECT_TRUE(SeriesNear(icon.series, {0, 10, X, 10})) << "0.0 where false, invalid where the condition is";
    EXPECT_EQ(Kinds(icon), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(icon.records[1].p1, 1);
    EXPECT_EQ(icon.records[1].value, 7.0);

    // The condition is the number 0, yet text is drawn wherever the price is valid; only bar 2,
    // which has no close, stays without a record.
    const Evaluation text = Evaluate("DRAWTEXT(0,C,'买入',3)");
    EXPECT_TRUE(SeriesNear(text.series, {1, 2, X, 4}));
    EXPECT_EQ(Kinds(text), (std::vector<int>{3, 3, 0, 3})) << "a number condition is not tested";
    EXPECT_EQ(text.records[0].text, "买入");
    EXPECT_EQ(text.records[0].value, 3.0);

    // The number is formatted into the record's text, under the same kind 3 as DRAWTEXT. With two
    // decimals, 2/3 gives 0.67 at bar 1 and 4/3 gives 1.33 at bar 3.
    const Evaluation number = Evaluate("DRAWNUMBER(C>1,C,C/3,2,9)");
    EXPECT_EQ(Kinds(number), (std::vector<int>{0, 3, 0, 3}));
    EXPECT_EQ(number.records[1].text, "0.67");
    EXPECT_EQ(number.records[3].text, "1.33");
    EXPECT_EQ(number.records[3].value, 9.0);
    EXPECT_EQ(Evaluate("DRAWNUMBER(C>1,C,C,-3,0)").records[1].text, "2") << "negative decimals print none";
}

TEST_F(DrawingTest, ArithmeticOnADrawingGivesPlainElements)
{
    // The operator writes into the drawing's own array; its attachments go.
    // So do those of a tree of operators, whose last one writes into it.
    LoadCloses({1, 2, X, 4});
    // The texts put the drawing left of an operator, right of one, under a unary minus and inside
    // nested operators, since the operand whose array is reused differs between these forms.
    for (const char* text : {"DRAWTEXT(0,C,'买入',3)*2", "10-DRAWTEXT(0,C,'买入',3)", "-DRAWTEXT(0,C,'买入',3)",
                             "DRAWTEXT(0,C,'买入',3)*2+1", "(DRAWTEXT(0,C,'买入',3)+C)*(C-1)"}) {
        const Evaluation e = Evaluate(text);
        EXPECT_EQ(Kinds(e), (std::vector<int>{0, 0, 0, 0})) << text;
        EXPECT_EQ(e.series.size(), 4u) << text;
    }
    // DRAWTEXT's series is its price C, so the results are plain arithmetic on the closes. In the
    // last formula a close of 4 gives (4 + 4) * (4 - 1) = 24, and the invalid close stays invalid
    // throughout.
    EXPECT_TRUE(SeriesNear(Series("DRAWTEXT(0,C,'买入',3)*2"), {2, 4, X, 8}));
    EXPECT_TRUE(SeriesNear(Series("10-DRAWTEXT(0,C,'买入',3)"), {9, 8, X, 6}));
    EXPECT_TRUE(SeriesNear(Series("DRAWTEXT(0,C,'买入',3)*2+1"), {3, 5, X, 9}));
    EXPECT_TRUE(SeriesNear(Series("(DRAWTEXT(0,C,'买入',3)+C)*(C-1)"), {0, 4, X, 24}));
}

TEST_F(DrawingTest, WindowLinesWrittenOverADrawingGivePlainElements)
{
    // A drawing's array, once released, is the next one of its length the
    // engine hands out: the window lines written into it give its
    // attachments back, on the quick sums and on the exact ones alike, and
    // so does REF's copy, pair by pair and one by one.
    const std::vector<double> closes[] = {{1, 2, 3, 4, 6, 5}, {1, 2, X, 4, 6, 5}};
    for (const auto& bars : closes) {
        LoadCloses(bars);
        for (const char* text : {"SLOPE(C,2)", "FORCAST(C,3)", "WMA(C,2)", "REF(C,1)", "REF(C,-3)"}) {
            // The order matters: the reference comes first, then a drawing is evaluated and
            // released, then the same formula runs again. The assertion in between proves the
            // drawing did leave records; without it the check for empty kinds could pass for no
            // reason.
            const std::vector<double> fresh = Series(text);
            ASSERT_NE(Kinds(Evaluate("DRAWTEXT(0,C,'买入',3)")), std::vector<int>(bars.size(), 0));
            const Evaluation e = Evaluate(text);
            EXPECT_EQ(Kinds(e), std::vector<int>(bars.size(), 0)) << text;
            EXPECT_TRUE(SeriesNear(e.series, fresh)) << text;
        }
    }
}

TEST_F(DrawingTest, StickLineAlternatesTwoNumbers)
{
    // The two levels are split between series and record, and they swap from bar to bar: even bars
    // have 20 in the series and 10 in the record, odd bars the reverse. Either way a bar holds
    // both ends of its stick.
    const Evaluation e = Evaluate("STICKLINE(C>0,10,20,0.8,1)");
    EXPECT_TRUE(SeriesNear(e.series, {20, 10, 20, 10, 20}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e.records[i].kind, 5);
        EXPECT_EQ(e.records[i].value, i % 2 ? 20.0 : 10.0);
        EXPECT_EQ(e.records[i].p1, 8) << "width * 10";
        EXPECT_EQ(e.records[i].p2, 1);
    }
    // The first price goes to the series and the second to the record, so bar 3 with close 4 holds
    // 4 and 5. Bars failing the condition are invalid in the series, not 0.
    const Evaluation region = Evaluate("FILLRGN(C>2,C,C+1)");
    EXPECT_TRUE(SeriesNear(region.series, {X, X, 3, 4, 5}));
    EXPECT_EQ(region.records[3].kind, 16);
    EXPECT_EQ(region.records[3].value, 5.0);
}

TEST_F(DrawingTest, PolylineVertlineAndPartline)
{
    LoadCloses({1, X, 3, 4});
    const Evaluation poly = Evaluate("POLYLINE(C>2,C)");
    EXPECT_TRUE(SeriesNear(poly.series, {X, X, 3, 4}));
    EXPECT_EQ(Kinds(poly), (std::vector<int>{0, 0, 4, 4}));

    // The halved closes are 0.5, X, 1.5 and 2. A value that truncates to 0 becomes 0, and so does
    // the invalid bar, where DRAWICON would have kept X; 1.5 passes and keeps its fraction.
    const Evaluation vert = Evaluate("VERTLINE(C/2)");
    EXPECT_TRUE(SeriesNear(vert.series, {0, 0, 1.5, 2})) << "0.5 is not truncated true";
    EXPECT_EQ(Kinds(vert), (std::vector<int>{0, 0, 23, 23}));
    EXPECT_NE(vert.flags & kResultVertLine, 0u);

    // Here p1 describes the link to the bar before: 2 when there is none, 0 when its price is
    // invalid, 1 when it is valid. In the last case the record's value is that earlier price, 3 at
    // bar 3.
    const Evaluation part = Evaluate("PARTLINE(C>0,C)");
    EXPECT_EQ(Kinds(part), (std::vector<int>{21, 0, 21, 21}));
    EXPECT_EQ(part.records[0].p1, 2) << "the first bar";
    EXPECT_EQ(part.records[2].p1, 0) << "the previous price is invalid";
    EXPECT_EQ(part.records[3].p1, 1);
    EXPECT_EQ(part.records[3].value, 3.0);
}

TEST_F(DrawingTest, DrawBandAndBackground)
{
    LoadCloses({1, 2, 3, 4, 5, 6, 7, 8});
    // 2147483647 is the invalid value itself, so the IF punches a hole in the second line at bar
    // 5. A band needs both lines on this bar and the one before, hence one hole clears p1 on bars
    // 5 and 6. The text holds both colours in hex, then both values: 255 reads 0x0000FF.
    const Evaluation band = Evaluate("DRAWBAND(C,255,IF(C=6,2147483647,C+1),65280)");
    EXPECT_EQ(band.records[0].present, false);
    EXPECT_EQ(band.records[1].p1, 1);
    EXPECT_EQ(band.records[1].text, "0x0000FF 0x00FF00 2.000000 3.000000");
    EXPECT_EQ(band.records[1].value, 1.0);
    EXPECT_EQ(band.records[5].kind, 22);
    EXPECT_EQ(band.records[5].p1, 0) << "value 2 invalid at bar 5";
    EXPECT_EQ(band.records[6].p1, 0) << "and at bar 5 as the previous bar";
    EXPECT_FALSE(band.records[6].hasText);
    EXPECT_EQ(band.records[7].p1, 1);

    // The colour is split into p1, p2 and p3 as red, green and blue, and the last argument becomes
    // the record's value.
    const Evaluation gbk = Evaluate("DRAWGBK(C>6,C,RGB(1,2,3),4)");
    EXPECT_EQ(gbk.value, X) << "the series is the drawing";
    EXPECT_TRUE(SeriesNear(gbk.series, {X, X, X, X, X, X, 7, 8}));
    EXPECT_EQ(gbk.records[7].kind, 14);
    EXPECT_EQ(gbk.records[7].p1, 1);
    EXPECT_EQ(gbk.records[7].p2, 2);
    EXPECT_EQ(gbk.records[7].p3, 3);
    EXPECT_EQ(gbk.records[7].value, 4.0);
    EXPECT_TRUE(SeriesNear(Evaluate("DRAWGBK(C>6,1,255,0)").series, {X, X, X, X, X, X, 1, 1}))
        << "a number as price colours at that level";
}

TEST_F(DrawingTest, PositionedTexts)
{
    LoadCloses({1, 2, 3, 4, 5});
    // With a number as x the position is fixed on the window, and the coordinates are stored in
    // tenths: 100 and 200 become 10 and 20. The record sits on bar 0 even though the series is
    // invalid there.
    const Evaluation abs = Evaluate("DRAWTEXTABS(C>0,100,200,'总结')");
    EXPECT_TRUE(SeriesNear(abs.series, {X, 1, X, X, 1})) << "the low three bars before the last, at bar 1 and the last";
    EXPECT_EQ(abs.records[0].kind, 25);
    EXPECT_EQ(abs.records[0].p2, 10);
    EXPECT_EQ(abs.records[0].p3, 20);
    EXPECT_EQ(abs.records[0].text, "总结");

    // Unlike DRAWTEXTABS, the coordinates are kept undivided, so p2 stays 100.
    const Evaluation rel = Evaluate("DRAWTEXTREL(C>4,100,200,'x')");
    EXPECT_EQ(rel.records[4].kind, 26);
    EXPECT_EQ(rel.records[4].p2, 100);
    EXPECT_FALSE(rel.records[0].present);

    // The pieces are joined as text, number, suffix. The number is the last close over 4, 5 / 4 =
    // 1.25.
    const Evaluation ex = Evaluate("DRAWTEXTEX(C>4,10,20,'涨幅',C/4,'%')");
    EXPECT_EQ(ex.records[4].kind, 27);
    EXPECT_EQ(ex.records[4].text, "涨幅1.25%") << "the number's last element";

    // The texts are joined with @ into one string, and the number between them is stored times
    // ten, 3 becoming 30.
    const Evaluation web = Evaluate("SETWEBURL(C>4,1,2,'a','b',3,'c')");
    EXPECT_EQ(web.records[4].kind, 28);
    EXPECT_EQ(web.records[4].text, "a@b@c");
    EXPECT_EQ(web.records[4].value, 30.0);

    const Evaluation atPrice = Evaluate("DRAWTEXTABS(C>3,C,'高',0)");
    EXPECT_TRUE(SeriesNear(atPrice.series, {1, 2, 3, 4, 5})) << "a series as x is a price";
    EXPECT_EQ(atPrice.records[3].kind, 3);
    EXPECT_EQ(atPrice.records[3].text, "高");

    const Evaluation always = Evaluate("DRAWTEXTABS(1,C,'t',0)");
    EXPECT_EQ(Kinds(always), (std::vector<int>{3, 3, 3, 3, 3})) << "a number as condition holds at every bar";
}

TEST_F(DrawingTest, ComposedNumbers)
{
    struct Case {
        double number;
        const char* text;
    };
    // Numbers are rounded to two decimals, and the decimals are dropped when they come out as
    // zeros: 1.996 rounds to 2.00 and prints 2, and -0.001 keeps its sign as -0. The double
    // nearest to 1.005 lies just below it, so it rounds down to 1.
    const Case cases[] = {{2.5, "2.50"},   {3.04, "3.04"},  {7, "7"},         {-0.001, "-0"},
                          {1.996, "2"},    {12.345, "12.35"}, {0.1, "0.10"},  {1.005, "1"}};
    for (const Case& c : cases) {
        // Adding C*0 turns the number into a series without changing it. The parentheses keep the
        // minus of -0.001 apart from the plus. to_string writes six decimals, so a new case must
        // not need more.
        const std::string text = "DRAWTEXTEX(C>4,0,0,'',C*0+(" + std::to_string(c.number) + "),'')";
        EXPECT_EQ(Evaluate(text).records[4].text, c.text) << c.number;
    }
}

TEST_F(DrawingTest, RefusedCalls)
{
    // A refused call reports the invalid value rather than a compile error. What is refused
    // depends on the function: DRAWTEXT accepts a number as condition, STICKLINE does not.
    EXPECT_EQ(Evaluate("DRAWLINE(C>1,C,1,C,0)").value, X) << "condition 2 must be a series";
    EXPECT_EQ(Evaluate("STICKLINE(1,C,C,1,0)").value, X) << "the condition must be a series";
    EXPECT_EQ(Evaluate("DRAWICON(1,2,1,0)").value, X) << "two numbers draw nothing";
}

}  // namespace
