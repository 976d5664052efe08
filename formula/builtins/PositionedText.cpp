// Texts placed on the chart rather than at a price: DRAWTEXTABS (tenths of
// the pane), DRAWTEXTREL, DRAWTEXTEX (a text composed around a number) and
// SETWEBURL (a link). With a series as x the texts sit at prices instead.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/DrawingKit.h"

namespace builtin {

namespace {

// Attaches texts and links to the bars where a condition holds, with one routine serving four
// builtins. The enum value passed in decides the argument count, the drawing kind, the position
// scale and how the text is built. A series as x gives each bar its price; a plain number gives
// one fixed position shared by the bars. The condition or x has to be a series, as that sets the
// output length.
enum class Placed { Absolute, Relative, Composed, WebLink };

// A number with at most two decimals, rounded at the thousandths digit: 2.5
// gives "2.50", 3.04 "3.04", 7 "7", 1.996 "2".
CString HundredthsText(double number)
{
    CString text;
    if (number < 0.0)
        text = "-";
    const double e = std::fabs(number);
    double whole = std::trunc(e);
    // Keeps three decimals, then rounds half up to two: 2.375 gives 375, plus 5 is 380, so 38.
    int64_t hundredths = static_cast<int64_t>(std::floor((5.0 + std::floor(1000.0 * (e - whole))) / 10.0));
    // Rounding can reach a full unit, as with 1.996, which must carry into the whole part instead
    // of printing as 100 hundredths.
    if (hundredths >= 100) {
        whole += 1.0;
        hundredths = 0;
    }
    // Large enough for the largest finite double, which prints 309 digits in this format.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    text += buffer;
    if (hundredths != 0) {
        // Below ten a zero is put in front, or 3.04 would read as 3.4.
        std::snprintf(buffer, sizeof buffer, hundredths < 10 ? ".0%lld" : ".%lld", static_cast<long long>(hundredths));
        text += buffer;
    }
    return text;
}

// Lets the parts of a text be joined without null tests: an argument that is not a quoted text
// adds nothing.
CString LiteralOrEmpty(const ExprNode* node)
{
    const CString* text = LiteralText(node);
    return text ? *text : CString();
}

CalcValue PlacedText(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, Placed placed)
{
    const int32_t arguments = placed == Placed::WebLink ? 7 : placed == Placed::Composed ? 6 : 4;
    DrawingCall call(formula, args, result, status, {2, arguments, arguments, false});
    if (call.Refusal())
        return *call.Refusal();
    const CalcValue* lows = call.Source()->GetSeries(kFieldLow);
    if (!lows)
        return X;
    const int32_t bars = call.Source()->GetBarCount();
    // The anchor is the low of the third bar from the end, so a shorter series has none.
    const bool hasAnchor = bars >= 3;
    const double anchor = hasAnchor ? lows[bars - 3].value : X;

    Operand& cond = call[0];
    Operand& x = call[1];
    Operand& y = call[2];
    if (!cond.IsSeries() && !x.IsSeries())
        return X;
    // A number as condition holds (or not) at every bar.
    if (!cond.IsSeries() && !cond.Broadcast(x.Count()))
        return X;

    if (x.IsSeries()) {
        // x acts as a price and the third argument is the text.
        if (!call.Start(result, std::max(cond.Count(), x.Count())))
            return X;
        const uint8_t kind = placed == Placed::Relative  ? kDrawTextRelative
                             : placed == Placed::WebLink ? kDrawWebLink
                                                         : kDrawText;
        const CString* text = LiteralText(call.Node(2));
        CalcValue* out = result->series;
        // Each bar gets its price, but only bars where the condition holds get a drawing.
        for (int64_t i = 0; i < result->count; ++i) {
            out[i].value = x.At(i);
            if (IsTrue(cond.At(i)))
                AttachDrawing(out[i], kind, text);
        }
        return kSeriesMarker;
    }

    int64_t count = std::max(x.Count(), cond.Count());
    // From here x is a number and the condition a series; the composed text also lets its number
    // argument stretch the output.
    if (placed == Placed::Composed)
        count = std::max(call[4].Count(), cond.Count());
    if (!call.Start(result, count))
        return X;

    uint8_t kind = kDrawTextAbsolute;
    double scale = 0.1;
    // Absent for a text argument that is not a quoted text.
    const CString* text = LiteralText(call.Node(3));
    CString composed;
    switch (placed) {
    case Placed::Absolute:
        break;
    case Placed::Relative:
        kind = kDrawTextRelative;
        scale = 1.0;
        break;
    case Placed::Composed: {
        kind = kDrawTextComposed;
        const Operand& number = call[4];
        // A series contributes only its last value, so the same text appears on all marked bars.
        double value = number.IsSeries() ? number.Series()[number.Count() - 1].value : number.Value();
        // Replaced before formatting, so an invalid or infinite number shows as 0.
        if (!Valid(value) || !std::isfinite(value))
            value = 0.0;
        composed = LiteralOrEmpty(call.Node(3)) + HundredthsText(value) + LiteralOrEmpty(call.Node(5));
        // The string is declared outside the switch so that this pointer still holds in the loop
        // below.
        text = &composed;
        break;
    }
    case Placed::WebLink:
        kind = kDrawWebLink;
        scale = 1.0;
        // Both separators are written even when a part is empty, which keeps the parts in their
        // places. The sixth argument is left out here and goes into the drawing's value instead.
        composed = LiteralOrEmpty(call.Node(3)) + "@" + LiteralOrEmpty(call.Node(4)) + "@" +
                   LiteralOrEmpty(call.Node(6));
        text = &composed;
        break;
    }
    CalcValue* out = result->series;
    const int64_t last = result->count - 1;
    for (int64_t i = 0; i < result->count; ++i) {
        if (!IsTrue(cond.At(i)))
            continue;
        // Only the second and last bars take the anchor price, and only if the condition holds
        // there.
        if ((i == 1 || i == last) && hasAnchor)
            out[i].value = anchor;
        CalcExtra* r = AttachDrawing(out[i], kind, text);
        if (!r)
            continue;
        // Positions are stored as bytes: in tenths, an x of 500 becomes 50, while the relative and
        // link forms store x unscaled.
        r->param2 = AsByte(x.Value() * scale);
        r->param3 = AsByte(y.Value() * scale);
        if (placed == Placed::WebLink)
            r->value = call[5].Value() * 10.0;
    }
    return kSeriesMarker;
}

}  // namespace

TM_BUILTIN(FnDrawTextAbs) { return PlacedText(formula, args, result, status, Placed::Absolute); }
TM_BUILTIN(FnDrawTextRel) { return PlacedText(formula, args, result, status, Placed::Relative); }
TM_BUILTIN(FnDrawTextEx) { return PlacedText(formula, args, result, status, Placed::Composed); }
TM_BUILTIN(FnSetWebUrl) { return PlacedText(formula, args, result, status, Placed::WebLink); }

}  // namespace builtin
